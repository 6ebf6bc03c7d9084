// SPDX-License-Identifier: GPL-3.0-or-later
// The Wayland compositors without a wallpaper setting of their own: swaybg
// started detached and replaced, and Hyprland's hyprpaper.

#include "platform/wallpaper/hyprland_adapter.h"
#include "platform/wallpaper/swaybg_adapter.h"
#include "tests/wallpaper/recording_tools.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace kestrelle::wallpaper {
namespace {

using testing::RecordingRunner;
using namespace std::chrono_literals;

// Each test gets its own temporary directory, deleted with the Folder. dir has to stay the first
// member, because runtime and bitmap are built from its path during initialisation.
struct Folder {
    QTemporaryDir dir;
    std::string runtime = dir.filePath("runtime").toStdString();
    std::string bitmap = dir.filePath("RIZOZIRE.BMP").toStdString();
    Folder() {
        // The directory has to exist before anything is written into it: an output file stream
        // creates a file but not its parent folder.
        std::filesystem::create_directory(runtime);
        // Three by two pixels is smaller than the 8 x 6 monitor used below, so a centred picture
        // leaves a border in which the background colour can be checked.
        QImage picture(3, 2, QImage::Format_RGB32);
        picture.fill(qRgb(9, 9, 9));
        picture.save(QString::fromStdString(bitmap), "BMP");
    }
    // Reads the process id back from the file in the runtime directory. A missing file or one
    // without a number gives 0.
    long long recordedPid() const {
        long long pid = 0;
        std::ifstream(runtime + "/kestrelle-swaybg.pid") >> pid;
        return pid;
    }
};

TEST(SwaybgAdapter, StartsSwaybgAndReplacesOnlyTheOneItStartedBefore) {
    Folder folder;
    auto runner = std::make_shared<RecordingRunner>();
    // The user's own swaybg, from the compositor's configuration.
    runner->running[42] = {"swaybg", "-i", "/home/u/own.png"};
    // The layout probe is empty here, so the arguments checked below carry the bitmap's own path
    // and not that of a composed picture.
    SwaybgAdapter adapter("labwc", runner, folder.runtime, {}, 0ms);

    ASSERT_TRUE(adapter.apply({folder.bitmap, false, qRgb(1, 2, 3)}).ok());
    ASSERT_EQ(runner->started.size(), 1u);
    EXPECT_EQ(runner->started[0].program, "swaybg");
    EXPECT_EQ(runner->started[0].arguments,
              (std::vector<std::string>{"-o", "*", "-i", folder.bitmap, "-m", "center", "-c", "#010203"}));
    // Read now because the next apply overwrites the file, and the old id is needed to check which
    // process was terminated.
    const long long first = folder.recordedPid();
    EXPECT_TRUE(runner->terminated.empty());

    auto status = adapter.apply({folder.bitmap, true, qRgb(1, 2, 3)});
    ASSERT_TRUE(status.ok()) << status.error().message;
    ASSERT_EQ(runner->started.size(), 2u);
    EXPECT_EQ(runner->started[1].arguments[5], "tile");
    EXPECT_EQ(runner->terminated, std::vector<long long>{first});
    EXPECT_NE(folder.recordedPid(), first);
    EXPECT_EQ(runner->running.count(42), 1u);

    // The recorded process id now belongs to another program: left alone.
    runner->running[folder.recordedPid()] = {"/usr/bin/vim", "notes"};
    // Forgets the termination from the second apply, so the check below covers the third one
    // alone.
    runner->terminated.clear();
    ASSERT_TRUE(adapter.apply({folder.bitmap, true, 0}).ok());
    EXPECT_TRUE(runner->terminated.empty());
}

TEST(SwaybgAdapter, ACentredPictureIsComposedForTheMonitorAndStillReplacesOurOwn) {
    Folder folder;
    auto runner = std::make_shared<RecordingRunner>();
    const ScreenLayout layout{{8, 6}, {{QRect(0, 0, 8, 6), "DP-1"}}, 1, {}};
    SwaybgAdapter adapter("wayfire", runner, folder.runtime, [&] { return Result<ScreenLayout>(layout); }, 0ms);
    ASSERT_TRUE(adapter.apply({folder.bitmap, false, qRgb(1, 2, 3)}).ok());
    // The same request again: the swaybg now running was started with a composed picture and not
    // the user's bitmap, and it must still be recognised and replaced.
    ASSERT_TRUE(adapter.apply({folder.bitmap, false, qRgb(1, 2, 3)}).ok());
    ASSERT_EQ(runner->started.size(), 2u);
    // Index 3 is the path after "-i", following "-o", "*" and "-i" at 0 to 2. It differs between
    // the two starts although the requests are equal.
    const std::string shown = runner->started[1].arguments[3];
    EXPECT_NE(shown, runner->started[0].arguments[3]);
    QImage picture(QString::fromStdString(shown));
    ASSERT_EQ(picture.size(), QSize(8, 6)) << shown;
    EXPECT_EQ(picture.pixel(0, 0), qRgb(1, 2, 3));
    // Centred, the 3 x 2 bitmap starts at x (8 - 3) / 2 = 2 and y (6 - 2) / 2 = 2, so this is its
    // first pixel, while 0,0 lies in the border.
    EXPECT_EQ(picture.pixel(2, 2), qRgb(9, 9, 9));
    EXPECT_EQ(runner->terminated.size(), 1u);
}

// swaybg is given one picture for every output: a span across two monitors
// cannot be shown, and nothing is started; on one it is swaybg's fill.
TEST(SwaybgAdapter, ASpanAcrossMonitorsIsRefusedAndOnOneIsAFill) {
    Folder folder;
    auto runner = std::make_shared<RecordingRunner>();
    // Not const, since the probe captures it by reference: changing the list later changes what
    // the same adapter sees at its next apply.
    ScreenLayout layout{{2304, 1024}, {{QRect(0, 0, 1024, 768), "DP-1"}, {QRect(1024, 0, 1280, 1024), "DP-2"}}, 1, {}};
    SwaybgAdapter adapter("labwc", runner, folder.runtime, [&] { return Result<ScreenLayout>(layout); }, 0ms);
    WallpaperRequest span{folder.bitmap, false, 0};
    span.scaling = WallpaperScaling::Span;

    auto status = adapter.apply(span);
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.error().message.find("cannot be spanned across the 2 monitors of labwc"), std::string::npos)
        << status.error().message;
    EXPECT_TRUE(runner->started.empty());

    // Leaves DP-1 alone in the list while the overall size stays 2304 x 1024, and the same request
    // is now accepted.
    layout.monitors.pop_back();
    ASSERT_TRUE(adapter.apply(span).ok());
    ASSERT_EQ(runner->started.size(), 1u);
    EXPECT_EQ(runner->started[0].arguments,
              (std::vector<std::string>{"-o", "*", "-i", folder.bitmap, "-m", "fill", "-c", "#000000"}));
}

TEST(SwaybgAdapter, ASwaybgThatEndsAtOnceOrCannotStartIsAFailure) {
    Folder folder;
    auto runner = std::make_shared<RecordingRunner>();
    runner->startsDead = true;
    std::ofstream(folder.runtime + "/kestrelle-swaybg.log") << "Compositor does not support zwlr_layer_shell_v1\n";
    auto status = SwaybgAdapter("river", runner, folder.runtime, {}, 0ms).apply({folder.bitmap, false, 0});
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.error().message.find("swaybg ended at once, so river does not show the wallpaper"),
              std::string::npos)
        << status.error().message;

    // startsDead is still set, but now the start itself fails, and the runner's own reason has to
    // reach the caller's message.
    runner->startResult = makeError("swaybg could not be started (execvp: No such file or directory)");
    status = SwaybgAdapter("river", runner, folder.runtime, {}, 0ms).apply({folder.bitmap, false, 0});
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.error().message.find("No such file or directory"), std::string::npos) << status.error().message;
}

TEST(HyprlandAdapter, UsesHyprpaperWithTheComposedPictureOrElseSwaybg) {
    Folder folder;
    const ScreenLayout layout{{8, 6}, {{QRect(0, 0, 8, 6), "DP-1"}}, 1, {}};
    for (bool hyprpaper : {true, false}) {
        SCOPED_TRACE(hyprpaper ? "hyprpaper runs" : "no hyprpaper");
        auto runner = std::make_shared<RecordingRunner>();
        std::string active;
        // Plays hyprpaper's side of the conversation. It holds active and the loop variable by
        // reference, so the runner must not be asked for answers after this round ends.
        runner->answer = [&](const RecordingRunner::Call& call) -> Result<CommandOutput> {
            const std::string& verb = call.arguments.at(1);
            // The leading 0 is the same as in the successful answers below, so only the text tells
            // the adapter that no hyprpaper is listening.
            if (!hyprpaper) return CommandOutput{0, "Couldn't connect to /tmp/hypr/.hyprpaper.sock. (3)", ""};
            // Drops the one character before the path, so ",/tmp/a.bmp" is kept as "/tmp/a.bmp"
            // and can be reported by listactive and loaded as an image.
            if (verb == "wallpaper") active = call.arguments.at(2).substr(1);
            if (verb == "listactive") return CommandOutput{0, "DP-1 = " + active + "\n", ""};
            if (verb == "listloaded") return CommandOutput{0, "\n", ""};
            return CommandOutput{0, "ok\n", ""};
        };
        // The fallback shares the runner, so a swaybg start shows up in the same record as the
        // hyprpaper calls.
        HyprlandAdapter adapter(runner, [&] { return Result<ScreenLayout>(layout); },
                                std::make_unique<SwaybgAdapter>("Hyprland", runner, folder.runtime, ScreenProbe{}, 0ms));
        auto status = adapter.apply({folder.bitmap, false, qRgb(7, 7, 7)});
        ASSERT_TRUE(status.ok()) << status.error().message;
        if (!hyprpaper) {
            EXPECT_EQ(runner->started.size(), 1u);
            continue;
        }
        EXPECT_TRUE(runner->started.empty());
        std::vector<std::string> verbs;
        for (const auto& call : runner->calls) verbs.push_back(call.arguments.at(1));
        // The order matters: hyprpaper shows only a picture that was preloaded, and listactive can
        // confirm it only after the wallpaper call.
        EXPECT_EQ(verbs, (std::vector<std::string>{"listloaded", "preload", "wallpaper", "listactive", "unload"}));
        // The screen-sized picture, the colour around the centred bitmap.
        QImage shown(QString::fromStdString(active));
        ASSERT_EQ(shown.size(), QSize(8, 6)) << active;
        EXPECT_EQ(shown.pixel(0, 0), qRgb(7, 7, 7));
        // The bitmap covers x 2 to 4 and y 2 to 3 of the 8 x 6 picture, so this pixel is inside
        // it.
        EXPECT_EQ(shown.pixel(3, 2), qRgb(9, 9, 9));
    }
}

}  // namespace
}  // namespace kestrelle::wallpaper
