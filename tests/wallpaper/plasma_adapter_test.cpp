// SPDX-License-Identifier: GPL-3.0-or-later
// The Plasma adapter, through a bus double that records the D-Bus call and
// answers as the Plasma shell's script would print.

#include "platform/wallpaper/plasma_adapter.h"
#include "platform/wallpaper/text_forms.h"
#include "tests/wallpaper/recording_tools.h"

#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace kestrelle::wallpaper {
namespace {

// What the script prints when Plasma keeps everything: one line per desktop.
std::string keptEverything(const std::string& uri, int fillMode, const char* color, int desktops) {
    // Each line has four tab-separated fields: the image read back, the fill mode, the colour, and
    // the image that was asked for on that desktop. Here the first and last are the same uri,
    // which is what a desktop that took the write looks like. With `desktops` at 0 the result is
    // an empty string.
    std::string printed;
    for (int i = 0; i < desktops; ++i) {
        printed += uri + "\t" + std::to_string(fillMode) + "\t" + color + "\t" + uri + "\n";
    }
    return printed;
}

TEST(PlasmaAdapter, TheScriptEmptiesTheImageFirstAndReportsEachDesktop) {
    // The red channel is 0 and green is 0x80, so the expected "#0080FF" also shows that each
    // channel is padded to two digits.
    PlasmaWallpaper wallpaper{"file:///w/R.BMP", {}, 6, qRgb(0, 0x80, 0xFF)};
    const std::string script = plasmaWallpaperScript(wallpaper);
    // Plasma sees no change when the same name is written again: the empty
    // Image comes before the real one, in the same script.
    const auto empty = script.find("d.writeConfig(\"Image\", \"\");");
    const auto real = script.find("d.writeConfig(\"Image\", chosen);");
    // Both positions must be real before they are compared: npos is the largest value, so a
    // missing second write would otherwise satisfy the less-than check.
    ASSERT_NE(empty, std::string::npos) << script;
    ASSERT_NE(real, std::string::npos) << script;
    EXPECT_LT(empty, real);
    EXPECT_NE(script.find("var image = \"file:///w/R.BMP\";"), std::string::npos) << script;
    EXPECT_NE(script.find("d.writeConfig(\"FillMode\", 6);"), std::string::npos) << script;
    EXPECT_NE(script.find("d.writeConfig(\"Color\", \"#0080FF\");"), std::string::npos) << script;
    // The searched text stops after the first field, so the rest of the print statement can change
    // without breaking this check.
    EXPECT_NE(script.find("print(d.readConfig(\"Image\")"), std::string::npos) << script;
}

TEST(PlasmaAdapter, ReadBackComparesEveryDesktop) {
    const PlasmaWallpaper wallpaper{"file:///w/R.BMP", {}, 6, qRgb(0, 0x80, 0xFF)};
    struct Row {
        const char* label;
        std::string printed;
        bool ok;
    };
    // Colours are compared by value, not by spelling: "#0080ff" and "0,128,255" both stand for 0,
    // 0x80, 0xFF. One bad line among good ones fails the whole read-back, and so does output with
    // no desktop line in it.
    const std::vector<Row> rows = {
        {"two desktops, as asked", keptEverything("file:///w/R.BMP", 6, "#0080ff", 2), true},
        {"colour printed as r,g,b", "file:///w/R.BMP\t6\t0,128,255\tfile:///w/R.BMP\n", true},
        {"the second desktop kept the old image",
         "file:///w/R.BMP\t6\t#0080ff\tfile:///w/R.BMP\nfile:///old.png\t6\t#0080ff\tfile:///w/R.BMP\n", false},
        {"another fill mode", "file:///w/R.BMP\t2\t#0080ff\tfile:///w/R.BMP\n", false},
        {"another colour", "file:///w/R.BMP\t6\t#000000\tfile:///w/R.BMP\n", false},
        {"no desktop at all", "", false},
        {"something else printed", "ReferenceError: desktops is not defined\n", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        auto status = checkPlasmaReadBack(row.printed, wallpaper);
        EXPECT_EQ(status.ok(), row.ok) << (status.ok() ? "" : status.error().message);
    }
}

TEST(PlasmaAdapter, CentredUsesTheBitmapTiledAComposedPicturePerMonitorSize) {
    QTemporaryDir dir;
    // The accent, the space and the double quotes must survive the way into a file URI and then
    // into a script string. The bus double below cuts the URI at the next quote, so the name's own
    // quotes have to arrive encoded.
    const std::string path = dir.filePath("Caf\u00e9 \"noir\".bmp").toStdString();
    // The six pixels all differ, so a copy that is shifted by even one pixel shows up in the
    // comparison below.
    QImage picture(3, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) picture.setPixel(x, y, qRgb(1 + x, 2 + y, 3));
    picture.save(QString::fromStdString(path), "BMP");
    // The two monitors differ in size, 8x6 and 12x5, so the tiled form needs two separate
    // pictures.
    const ScreenLayout layout{{20, 6}, {{QRect(0, 0, 8, 6), "A"}, {QRect(8, 0, 12, 5), "B"}}, 1, {}};

    for (bool tiled : {false, true}) {
        SCOPED_TRACE(tiled ? "tiled" : "centred");
        auto bus = std::make_shared<testing::RecordingBus>();
        std::string script;
        bus->answer = [&](const DBusCall& call) -> Result<QVariantList> {
            // This answers the question whether the shell is on the bus. Any other call is taken
            // as the script, carried in its first argument.
            if (call.method == "NameHasOwner") return QVariantList{true};
            script = call.arguments.value(0).toString().toStdString();
            // Plasma keeps what the script wrote; each desktop prints it.
            const auto chosen = script.substr(script.find("var image = \"") + 13);
            // The 13 above is the length of the searched text up to and including the opening
            // quote, so `chosen` starts at the URI's first character. The 24 below does the same
            // for the fill mode.
            const std::string uri = chosen.substr(0, chosen.find('"'));
            const auto mode = script.substr(script.find("writeConfig(\"FillMode\", ") + 24);
            // stoi stops at the first character that is no digit, so "3);" reads as 3. The colour
            // is qRgb(10, 11, 12) in hex, matching the request below.
            return QVariantList{QString::fromStdString(keptEverything(uri, std::stoi(mode), "#0a0b0c", 1))};
        };
        PlasmaAdapter adapter(bus, [&] { return Result<ScreenLayout>(layout); });
        auto status = adapter.apply({path, tiled, qRgb(10, 11, 12)});
        if (tiled) {
            ASSERT_TRUE(status.ok()) << status.error().message;
            // One tile per monitor size for Plasma's own tiling (fill mode
            // 3), which centres a copy on the monitor: whole tiles of the
            // picture, no larger than the monitor, and tiled so from the
            // middle they start at the monitor's corner.
            for (const QSize monitor : {QSize(8, 6), QSize(12, 5)}) {
                // The script looks tiles up by monitor size, for example bySize["8x6"], so
                // monitors of equal size share an entry.
                const std::string key = "bySize[\"" + std::to_string(monitor.width()) + "x" +
                                        std::to_string(monitor.height()) + "\"] = \"";
                const auto at = script.find(key);
                ASSERT_NE(at, std::string::npos) << script;
                const std::string uri = script.substr(at + key.size(), script.find('"', at + key.size()) - at - key.size());
                // toLocalFile undoes the URI's encoding. The tile is loaded from disk, so the
                // adapter must have written it by the time apply returns. The null check also
                // protects the modulo arithmetic below from a width of zero.
                QImage tile(QUrl(QString::fromStdString(uri)).toLocalFile());
                ASSERT_FALSE(tile.isNull()) << uri;
                EXPECT_EQ(tile.width() % 3, 0);
                EXPECT_EQ(tile.height() % 2, 0);
                EXPECT_LE(tile.width(), monitor.width());
                EXPECT_LE(tile.height(), monitor.height());
                // This is the corner of the centred copy. A tile 6 wide on the monitor 8 wide
                // starts at (8 - 6) / 2 = 1.
                const QPoint origin((monitor.width() - tile.width()) / 2, (monitor.height() - tile.height()) / 2);
                // The loops run two tiles past the monitor's edge, so the seams between copies are
                // compared too.
                for (int y = 0; y < monitor.height() + 2 * tile.height(); ++y) {
                    for (int x = 0; x < monitor.width() + 2 * tile.width(); ++x) {
                        // The remainder of a negative number is negative in C++, hence the added
                        // width and second modulo. With origin 1 and width 6, x = 0 gives -1, then
                        // 5, so the tile's last column must hold the picture's column 0.
                        const QRgb shown = tile.pixel(((x - origin.x()) % tile.width() + tile.width()) % tile.width(),
                                                      ((y - origin.y()) % tile.height() + tile.height()) % tile.height());
                        ASSERT_EQ(shown, picture.pixel(x % 3, y % 2)) << key << " at " << x << "," << y;
                    }
                }
            }
            EXPECT_NE(script.find("d.writeConfig(\"FillMode\", 3);"), std::string::npos);
        } else {
            ASSERT_TRUE(status.ok()) << status.error().message;
            // Centred needs no composed picture: the script names the bitmap itself and has no
            // entries by size.
            EXPECT_NE(script.find("var image = " + javaScriptString(fileUri(path)) + ";"), std::string::npos) << script;
            EXPECT_EQ(script.find("bySize[\""), std::string::npos) << script;
        }
    }
}

TEST(PlasmaAdapter, ABusErrorOrAMissingFileIsReported) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("w.bmp").toStdString();
    QImage(2, 2, QImage::Format_RGB32).save(QString::fromStdString(path), "BMP");

    auto bus = std::make_shared<testing::RecordingBus>();
    // The answer below captures this by reference, so changing it later changes what the same bus
    // says.
    bool shellRuns = true;
    bus->answer = [&](const DBusCall& call) -> Result<QVariantList> {
        if (call.method == "NameHasOwner") return QVariantList{shellRuns};
        return makeError("org.kde.PlasmaShell.evaluateScript on org.kde.plasmashell failed: ServiceUnknown");
    };
    // No layout source is given, because the requests below are all centred and that form gets by
    // without one.
    PlasmaAdapter adapter(bus, {});
    auto status = adapter.apply({path, false, 0});
    ASSERT_FALSE(status.ok());
    // rfind with position 0 can only match at the very start, so a result of 0 means the message
    // begins with this text.
    EXPECT_EQ(status.error().message.rfind("KDE Plasma did not take the wallpaper: ", 0), 0u);
    EXPECT_NE(status.error().message.find("ServiceUnknown"), std::string::npos);

    // No shell: nothing is sent, and the message says why.
    shellRuns = false;
    bus->calls.clear();
    status = adapter.apply({path, false, 0});
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().kind, ErrorKind::Failed);
    EXPECT_EQ(status.error().message,
              "The KDE Plasma desktop (plasmashell) is not running, so it cannot take the wallpaper.");
    // The one call is the question whether the shell runs; a script would have been the second.
    EXPECT_EQ(bus->calls.size(), 1u);

    bus->calls.clear();
    // The shell still counts as absent here, yet not even that question is asked: the missing file
    // is noticed before the bus is used.
    status = adapter.apply({dir.filePath("gone.bmp").toStdString(), false, 0});
    EXPECT_FALSE(status.ok());
    EXPECT_TRUE(bus->calls.empty());
}

}  // namespace
}  // namespace kestrelle::wallpaper
