// SPDX-License-Identifier: GPL-3.0-or-later
// The XFCE adapter over a double of xfconfd on D-Bus that keeps what it is
// given, as xfconfd does.

#include "platform/wallpaper/xfce_adapter.h"
#include "tests/wallpaper/recording_tools.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrelle::wallpaper {
namespace {

using testing::RecordingBus;

// Checks how the XFCE adapter chooses the backdrop folders it writes and how it stores a wallpaper
// in them over D-Bus. Two tests call the folder functions directly, with lists of names and screen
// layouts. The others run the whole adapter with a Xfconfd double behind a RecordingBus and a
// lambda that supplies the layout, so neither a desktop nor an X server is needed. The double
// keeps the properties it receives and answers reads from them, which lets the adapter's reading
// back succeed or fail as each test wants.
const std::string kScreen = "/backdrop/screen0/";

TEST(XfceAdapter, FindsOnlyMonitorWorkspaceFolders) {
    const std::vector<std::string> names = {
        "/backdrop/screen0/monitorHDMI-A-1/workspace3/last-image",
        "/backdrop/screen0/monitorHDMI-A-1/workspace3/rgba1",
        "/backdrop/screen0/monitor/workspace0/last-image",   // no monitor name
        "/backdrop/screen0/monitor0/workspaceX/last-image",  // not a workspace number
        "/backdrop/screen0/monitor0/workspace0",             // a property, not a folder
        "/backdrop/screen0/monitor0/workspace0/",            // a folder without a property
        "/backdrop/screen1/monitor0/workspace0/last-image",  // another screen
        "/backdrop/screen0/monitor0/workspace12/image-style",
    };
    // Each folder appears once, although two properties were found in the HDMI one, and keeps its
    // closing slash so that a property name can be appended. The order is that of first
    // appearance, not alphabetical, which would put monitor0 first. Output names may contain
    // dashes and workspace numbers may have several digits.
    EXPECT_EQ(xfceBackdropFolders(names), (std::vector<std::string>{kScreen + "monitorHDMI-A-1/workspace3/",
                                                                    kScreen + "monitor0/workspace12/"}));
}

TEST(XfceAdapter, WritesTheFoldersOfEveryOutputAndWorkspace) {
    struct Row {
        const char* label;
        std::vector<std::string> existing;
        ScreenLayout layout;
        std::vector<std::string> expected;
    };
    const auto f = [](const std::string& rest) { return kScreen + rest; };
    // Existing folders come first and in their own order; then each output adds the workspaces it
    // lacks. In the third row the layout has one workspace, but workspace2 exists, so the output
    // needs 0 to 2 and gets 0 and 1 appended. monitor0 matches no output and gains nothing. In the
    // last row there are no outputs, so the workspace count of 4 adds nothing.
    const std::vector<Row> rows = {
        {"fresh channel on Xvfb: the output's own name, not monitor0", {},
         {{1024, 768}, {{QRect(0, 0, 1024, 768), "screen"}}, 1, {}}, {f("monitorscreen/workspace0/")}},
        {"four workspaces on two outputs", {},
         {{3840, 1080}, {{QRect(0, 0, 1920, 1080), "eDP-1"}, {QRect(1920, 0, 1920, 1080), "HDMI-A-1"}}, 2, {}},
         {f("monitoreDP-1/workspace0/"), f("monitoreDP-1/workspace1/"), f("monitorHDMI-A-1/workspace0/"),
          f("monitorHDMI-A-1/workspace1/")}},
        {"an existing folder keeps its place; its output gets as many workspaces as it had",
         {f("monitor0/workspace0/"), f("monitorscreen/workspace2/")},
         {{1024, 768}, {{QRect(0, 0, 1024, 768), "screen"}}, 1, {}},
         {f("monitor0/workspace0/"), f("monitorscreen/workspace2/"), f("monitorscreen/workspace0/"),
          f("monitorscreen/workspace1/")}},
        {"no RandR: only what exists", {f("monitorVGA-1/workspace0/")}, {{640, 480}, {}, 4, {}},
         {f("monitorVGA-1/workspace0/")}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(xfceFoldersToWrite(row.existing, row.layout), row.expected);
    }
}

// xfconfd: GetAllProperties answers what SetProperty stored.
struct Xfconfd {
    // Shared with the adapter, which holds the bus for its own calls. The recorded calls can still
    // be read here afterwards.
    std::shared_ptr<RecordingBus> bus = std::make_shared<RecordingBus>();
    QVariantMap properties;
    bool keeps = true;  // false: accepts the calls and keeps nothing
    bool xfdesktop = true;  // xfdesktop, which draws the backdrop, runs

    Xfconfd() {
        // The function captures this, so the object must stay where it was built and outlive every
        // call made on its bus. A copy would answer from the original's properties.
        bus->answer = [this](const DBusCall& call) -> Result<QVariantList> {
            // Handled before the channel check, because the first argument of this call is a bus
            // name and not the channel, and it would be turned away there.
            if (call.method == "NameHasOwner" && call.arguments.value(0).toString() == "org.xfce.xfdesktop")
                return QVariantList{xfdesktop};
            // Any other service or channel gets an error, so an adapter that addresses the wrong
            // one fails its test and does not pass unnoticed.
            if (call.service != "org.xfce.Xfconf" || call.arguments.value(0).toString() != "xfce4-desktop") {
                return makeError("unexpected call");
            }
            if (call.method == "GetAllProperties") return QVariantList{properties};
            if (call.method == "SetProperty") {
                // The arguments are the channel, the property and the value. The value is stored
                // just as it was sent, still in its D-Bus variant, so a later read returns the
                // same thing.
                if (keeps) properties[call.arguments.value(1).toString()] = call.arguments.value(2);
                return QVariantList{};
            }
            return makeError("unexpected method " + call.method);
        };
    }
    QVariant value(const std::string& name) const {
        // Takes the value out of its D-Bus variant. A property that was never set gives an invalid
        // QVariant, which reads as an empty string or 0, so a comparison with 0 alone does not
        // prove that it was written.
        return properties.value(QString::fromStdString(name)).value<QDBusVariant>().variant();
    }
};

TEST(XfceAdapter, SetsEachFolderOverDBusAndReadsTheChannelBack) {
    QTemporaryDir dir;
    // The apostrophe, the spaces and the non-ASCII letter must reach the property unchanged,
    // without quoting or escaping.
    const std::string file = dir.filePath("it's a \u00e4.bmp").toStdString();
    QImage(2, 2, QImage::Format_RGB32).save(QString::fromStdString(file), "BMP");
    const ScreenLayout layout{{1024, 768}, {{QRect(0, 0, 1024, 768), "screen"}}, 1, {}};

    for (bool tiled : {false, true}) {
        SCOPED_TRACE(tiled ? "tiled" : "centred");
        // A new double for each pass starts with an empty channel and an empty call list, so the
        // count below belongs to one apply. With no existing folders, the only target is the one
        // derived from the layout.
        Xfconfd xfconfd;
        XfceAdapter adapter(xfconfd.bus, [&] { return Result<ScreenLayout>(layout); });
        auto status = adapter.apply({file, tiled, qRgb(0x33, 0x66, 0xFF)});
        ASSERT_TRUE(status.ok()) << status.error().message;

        // One read, four settings, one read back, and whether xfdesktop runs.
        ASSERT_EQ(xfconfd.bus->calls.size(), 7u);
        EXPECT_EQ(xfconfd.bus->calls.front().method, "GetAllProperties");
        EXPECT_EQ(xfconfd.bus->calls[5].method, "GetAllProperties");
        EXPECT_EQ(xfconfd.bus->calls.back().method, "NameHasOwner");
        const std::string folder = kScreen + "monitorscreen/workspace0/";
        EXPECT_EQ(xfconfd.value(folder + "last-image").toString().toStdString(), file);
        // Style 1 stands for centred and 2 for tiled, the only setting checked here that differs
        // between the two passes.
        EXPECT_EQ(xfconfd.value(folder + "image-style").toInt(), tiled ? 2 : 1);
        EXPECT_EQ(xfconfd.value(folder + "color-style").toInt(), 0);
        // rgba1 goes as an array of variants (its four doubles are read
        // back from the real xfconfd in tests/desktops/).
        const QVariant rgba = xfconfd.value(folder + "rgba1");
        ASSERT_TRUE(rgba.canConvert<QDBusArgument>());
        // The signature "av" is an array of variants. The type matters as much as the numbers,
        // because it is part of what is sent over D-Bus.
        EXPECT_EQ(rgba.value<QDBusArgument>().currentSignature(), "av");
    }
}

TEST(XfceAdapter, SettingsNotKeptOrRefusedAreFailures) {
    QTemporaryDir dir;
    const std::string file = dir.filePath("w.bmp").toStdString();
    QImage(2, 2, QImage::Format_RGB32).save(QString::fromStdString(file), "BMP");
    const ScreenLayout layout{{1024, 768}, {{QRect(0, 0, 1024, 768), "screen"}}, 1, {}};

    Xfconfd forgetful;
    // Every SetProperty call still reports success, so the loss can be noticed only by reading the
    // channel back. The expected message names last-image, the property that is missing.
    forgetful.keeps = false;
    auto status = XfceAdapter(forgetful.bus, [&] { return Result<ScreenLayout>(layout); }).apply({file, true, 0});
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.error().message.find("XFCE did not keep the wallpaper: " + kScreen +
                                          "monitorscreen/workspace0/last-image"),
              std::string::npos)
        << status.error().message;

    auto noBus = std::make_shared<RecordingBus>();
    // Every call fails here, beginning with the first read. The bus's own explanation has to come
    // through in the adapter's message.
    noBus->answer = [](const DBusCall&) -> Result<QVariantList> {
        return makeError("There is no D-Bus session bus to reach the desktop");
    };
    status = XfceAdapter(noBus, [&] { return Result<ScreenLayout>(layout); }).apply({file, true, 0});
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.error().message.find("no D-Bus session bus"), std::string::npos) << status.error().message;

    // Nothing to write to: no folder and no monitor.
    Xfconfd empty;
    // The channel is empty and the layout is an error, so there is no folder to write to. This has
    // to be reported as a failure, since an apply that writes nothing would otherwise look like a
    // success.
    status = XfceAdapter(empty.bus, [] { return Result<ScreenLayout>(makeError("no X")); }).apply({file, true, 0});
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.error().message.find("no backdrop"), std::string::npos) << status.error().message;
}

// Without xfdesktop nothing draws the backdrop: xfconf keeps it all the
// same, and the answer says it shows when the desktop starts.
TEST(XfceAdapter, WithoutXfdesktopTheBackdropIsKeptForWhenTheDesktopStarts) {
    QTemporaryDir dir;
    const std::string file = dir.filePath("w.bmp").toStdString();
    QImage(2, 2, QImage::Format_RGB32).save(QString::fromStdString(file), "BMP");
    const ScreenLayout layout{{1024, 768}, {{QRect(0, 0, 1024, 768), "screen"}}, 1, {}};

    Xfconfd xfconfd;
    // Only the answer to NameHasOwner changes; the settings are accepted and kept as usual.
    xfconfd.xfdesktop = false;
    auto status = XfceAdapter(xfconfd.bus, [&] { return Result<ScreenLayout>(layout); }).apply({file, true, 0});
    ASSERT_FALSE(status.ok());
    // The status is not ok although everything was stored. The kind Deferred is what tells a
    // caller that the wallpaper is kept and will show later, in contrast to the failures above.
    EXPECT_EQ(status.error().kind, ErrorKind::Deferred);
    EXPECT_EQ(status.error().message,
              "The XFCE desktop (xfdesktop) is not running, so the screen does not show the new wallpaper yet; XFCE "
              "keeps it and shows it when the desktop starts. The picture is saved as " + file + ".");
    // Confirms the promise made in the message: the picture's path really is in the channel, ready
    // for the desktop to read when it starts.
    EXPECT_EQ(xfconfd.value(kScreen + "monitorscreen/workspace0/last-image").toString().toStdString(), file);
}

}  // namespace
}  // namespace kestrelle::wallpaper
