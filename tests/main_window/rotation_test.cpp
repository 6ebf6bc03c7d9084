// SPDX-License-Identifier: GPL-3.0-or-later
// The rotation: which picture each change installs, what RIZOZIRE.BMP then
// holds, and what WIN.INI records, on the windows built but never shown.

#include "main_window/rotation.h"

#include "main_window/form3.h"
#include "platform/files/dos_path.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/windows_directory.h"
#include "tests/support/program_fixture.h"

#include <QFile>
#include <QImage>

#include <functional>
#include <map>
#include <set>

namespace kestrelle::testing {
namespace {

namespace fs = std::filesystem;

class RotationTest : public ProgramTest {
protected:
    // A picture of one colour, so that RIZOZIRE.BMP tells which was installed.
    void picture(const std::string& relative, QRgb colour) {
        QImage image(6, 4, QImage::Format_RGB32);
        image.fill(colour);
        writeBitmap(relative, image);
        colours_[colour] = "c:\\" + dosName(relative);
    }
    static std::string dosName(std::string relative) {
        for (char& c : relative)
            if (c == '/') c = '\\';
        return relative;
    }

    struct Change {
        Result<std::string> result = std::string();
        std::vector<std::string> skipped;
    };
    Change rotate(const std::string& place, RotationOrder order = RotationOrder::Next) {
        Change change;
        host_->wallpapers.clear();
        forms::runHandler([&] {
            change.result = RotateWallpaper({place, order}, [&](const std::string& m) { change.skipped.push_back(m); });
        });
        // A new process for each change, as each kestrelle --next is.
        destroyWindows();
        resetProgramState();
        return change;
    }

    // The picture RIZOZIRE.BMP holds, by its colour; empty when none.
    std::string installed() const {
        const QImage image(QString::fromStdString((windows_ / "RIZOZIRE.BMP").string()));
        if (image.isNull()) return {};
        const auto found = colours_.find(image.pixel(0, 0) | 0xFF000000u);
        return found == colours_.end() ? "another picture" : found->second;
    }

    std::string winIni() const {
        QFile in(QString::fromStdString((windows_ / "WIN.INI").string()));
        if (!in.open(QIODevice::ReadOnly)) return {};
        return in.readAll().toStdString();
    }

    std::map<QRgb, std::string> colours_;
};

// Next goes through the catalogue's order (by name, whatever the folder),
// from the picture after the one last installed, and wraps round; a place
// given by its drive is the drive's whole catalogue.
TEST_F(RotationTest, NextFollowsTheCatalogueOrderAndWraps) {
    picture("pics/b.bmp", qRgb(200, 0, 0));
    picture("pics/z.bmp", qRgb(0, 200, 0));
    picture("pics/deeper/a.bmp", qRgb(0, 0, 200));
    picture("other/m.bmp", qRgb(200, 200, 0));
    struct Row {
        const char* name;
        std::string place;
        std::vector<std::string> shown;
    };
    const Row rows[] = {
        {"a folder and those below it", "c:\\pics",
         {"c:\\pics\\deeper\\a.bmp", "c:\\pics\\b.bmp", "c:\\pics\\z.bmp", "c:\\pics\\deeper\\a.bmp"}},
        {"a folder named in another case, with a slash", "C:/PICS/",
         {"c:\\pics\\b.bmp", "c:\\pics\\z.bmp", "c:\\pics\\deeper\\a.bmp"}},
        {"a drive", "c:",
         {"c:\\pics\\deeper\\a.bmp", "c:\\pics\\b.bmp", "c:\\other\\m.bmp", "c:\\pics\\z.bmp",
          "c:\\pics\\deeper\\a.bmp"}},
        {"a host folder", (driveC_ / "other").string(), {"c:\\other\\m.bmp", "c:\\other\\m.bmp"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove(windows_ / "WIN.INI");
        // This row goes on from a rotation that showed a.bmp last.
        if (std::string(row.name).find("another case") != std::string::npos) {
            ASSERT_TRUE(writeProfileString("Kestrelle", "RotateLast", "c:\\pics\\deeper\\a.bmp").ok());
        }
        for (const std::string& expected : row.shown) {
            const Change change = rotate(row.place);
            ASSERT_TRUE(change.result.ok()) << change.result.error().message;
            EXPECT_EQ(*change.result, expected);
            EXPECT_EQ(installed(), expected);
            ASSERT_EQ(host_->wallpapers.size(), 1u);
            EXPECT_EQ(host_->wallpapers[0].file, windows_ / "RIZOZIRE.BMP");
            EXPECT_TRUE(change.skipped.empty());
            EXPECT_EQ(profileString("Kestrelle", "RotateLast", ""), expected);
            EXPECT_EQ(profileString("Kestrelle", "RotateOrder", ""), "next");
        }
    }
    // The place is recorded as the catalogue names it, and is where the
    // next change without a place takes its pictures from.
    EXPECT_EQ(profileString("Kestrelle", "RotateFrom", ""), "c:\\other");
    ASSERT_TRUE(writeProfileString("Kestrelle", "RotateFrom", "c:\\pics").ok());
    const Change unnamed = rotate("");
    ASSERT_TRUE(unnamed.result.ok()) << unnamed.result.error().message;
    // RotateLast, m.bmp, is not in that catalogue: it goes on where m.bmp
    // would sort.
    EXPECT_EQ(*unnamed.result, "c:\\pics\\z.bmp");
}

// Random shows every picture of the place once before any again, also
// across rounds, and never the same twice in a row.
TEST_F(RotationTest, RandomShowsEachPictureOnceARound) {
    const QRgb colours[] = {qRgb(250, 0, 0), qRgb(0, 250, 0), qRgb(0, 0, 250), qRgb(250, 250, 0), qRgb(0, 250, 250)};
    std::set<std::string> all;
    for (int i = 0; i < 5; ++i) {
        picture("pics/" + std::string(1, char('a' + i)) + ".bmp", colours[i]);
        all.insert("c:\\pics\\" + std::string(1, char('a' + i)) + ".bmp");
    }
    std::string previous;
    std::vector<std::string> firstRound;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        std::set<std::string> shown;
        for (int call = 0; call < 5; ++call) {
            const Change change = rotate("c:\\pics", RotationOrder::Random);
            ASSERT_TRUE(change.result.ok()) << change.result.error().message;
            EXPECT_EQ(installed(), *change.result);
            EXPECT_TRUE(shown.insert(*change.result).second) << *change.result << " shown twice in a round";
            EXPECT_NE(*change.result, previous);
            previous = *change.result;
            if (round == 0) firstRound.push_back(*change.result);
        }
        EXPECT_EQ(shown, all);
        EXPECT_EQ(profileString("Kestrelle", "RotateOrder", ""), "random");
        EXPECT_FALSE(profileString("Kestrelle", "RotateSeed", "").empty());
    }
}

// Pictures that change between changes: one deleted since it was shown,
// one that cannot be loaded, one added during a random round.
TEST_F(RotationTest, PicturesThatComeAndGoAndPicturesThatDoNotLoad) {
    picture("pics/b.bmp", qRgb(200, 0, 0));
    picture("pics/d.bmp", qRgb(0, 200, 0));
    picture("pics/f.bmp", qRgb(0, 0, 200));

    // The last one shown is gone: the next is the one after its place.
    ASSERT_TRUE(rotate("c:\\pics").result.ok());  // b
    ASSERT_TRUE(rotate("c:\\pics").result.ok());  // d
    fs::remove(driveC_ / "pics/d.bmp");
    Change change = rotate("c:\\pics");
    ASSERT_TRUE(change.result.ok()) << change.result.error().message;
    EXPECT_EQ(*change.result, "c:\\pics\\f.bmp");

    // One that is not a picture after f.bmp, and one cut short: both are
    // skipped, each with its reason, and b.bmp comes after them.
    writeText("pics/g.bmp", "not a picture at all");
    writeText("pics/h.bmp", "BM\x36\x00\x00\x00");
    change = rotate("c:\\pics");
    ASSERT_TRUE(change.result.ok()) << change.result.error().message;
    EXPECT_EQ(*change.result, "c:\\pics\\b.bmp");
    EXPECT_EQ(installed(), "c:\\pics\\b.bmp");
    ASSERT_EQ(change.skipped.size(), 2u);
    EXPECT_EQ(change.skipped[0].rfind("c:\\pics\\g.bmp is skipped: ", 0), 0u) << change.skipped[0];
    EXPECT_GT(change.skipped[0].size(), std::string("c:\\pics\\g.bmp is skipped: ").size());
    EXPECT_EQ(change.skipped[1].rfind("c:\\pics\\h.bmp is skipped: ", 0), 0u) << change.skipped[1];
    // The classic message of each failed load reached the user too.
    EXPECT_EQ(host_->messageBoxes.size(), 2u);

    // Nothing that loads: nothing changes.
    fs::create_directories(driveC_ / "broken");
    writeText("broken/x.bmp", "no");
    const std::string before = winIni();
    fs::remove(windows_ / "RIZOZIRE.BMP");
    change = rotate("c:\\broken");
    ASSERT_FALSE(change.result.ok());
    EXPECT_EQ(change.result.error().message, "none of the pictures in c:\\broken or below it can be loaded");
    EXPECT_EQ(change.skipped.size(), 1u);
    EXPECT_EQ(winIni(), before);
    EXPECT_FALSE(fs::exists(windows_ / "RIZOZIRE.BMP"));
    EXPECT_TRUE(host_->wallpapers.empty());
}

TEST_F(RotationTest, PlacesWithNothingToShowAreRefusedAndNothingChanges) {
    picture("pics/b.bmp", qRgb(200, 0, 0));
    fs::create_directories(driveC_ / "empty/deeper");
    writeText("empty/deeper/notes.txt", "not a picture by its name");
    ASSERT_TRUE(writeProfileString("Desktop", "TileWallPaper", "1").ok());
    struct Row {
        const char* name;
        std::string place;
        std::string message;
    };
    const Row rows[] = {
        {"no picture in the tree", "c:\\empty", "there is no picture in c:\\empty or in a folder below it"},
        {"no such folder", "c:\\missing", "the folder c:\\missing cannot be read: "},
        {"no such drive", "q:\\pics", "there is no drive q:"},
        {"not a place", "pics", "pics is neither a drive-letter folder (c:\\pictures) nor a drive (d:)"},
        {"a host folder no drive holds", "/nonexistent/pics", "no drive holds /nonexistent/pics"},
        {"none given or recorded", "",
         "no place to take the pictures from is given or recorded: name a folder (c:\\pictures) or a drive (d:)"},
    };
    const std::string before = winIni();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Change change = rotate(row.place);
        ASSERT_FALSE(change.result.ok());
        EXPECT_EQ(change.result.error().message.substr(0, row.message.size()), row.message)
            << change.result.error().message;
        EXPECT_TRUE(host_->wallpapers.empty());
        EXPECT_EQ(winIni(), before);
        EXPECT_FALSE(fs::exists(windows_ / "RIZOZIRE.BMP"));
    }
}

// The colour and the tiling WIN.INI records go with every picture, and a
// desktop that refuses leaves everything as it was.
TEST_F(RotationTest, InstallsAsChangeKestrelleDoes) {
    picture("pics/b.bmp", qRgb(200, 0, 0));
    picture("pics/d.bmp", qRgb(0, 200, 0));
    ASSERT_TRUE(writeProfileString("colors", "Background", "0 128 128").ok());
    ASSERT_TRUE(writeProfileString("Desktop", "TileWallPaper", "1").ok());
    Change change = rotate("c:\\pics");
    ASSERT_TRUE(change.result.ok()) << change.result.error().message;
    ASSERT_EQ(host_->wallpapers.size(), 1u);
    EXPECT_TRUE(host_->wallpapers[0].tiled);
    EXPECT_EQ(host_->wallpapers[0].color, qRgb(0, 128, 128));
    EXPECT_TRUE(host_->wallpapers[0].keepAtLogin);
    EXPECT_EQ(profileString("Desktop", "TileWallPaper", ""), "1");
    EXPECT_EQ(profileString("Desktop", "Wallpaper", ""), dos::join(windowsDirectory(), "RIZOZIRE.BMP"));

    const std::string before = winIni();
    host_->wallpaperResult = makeError("xfconf-query failed");
    change = rotate("c:\\pics");
    ASSERT_FALSE(change.result.ok());
    EXPECT_EQ(change.result.error().message,
              "Can't set the desktop wallpaper: xfconf-query failed. The wallpaper bitmap and WIN.INI are as they were.");
    EXPECT_EQ(winIni(), before);
    EXPECT_EQ(installed(), "c:\\pics\\b.bmp");
}

// A scaled placement WIN.INI records goes with every picture the rotation
// installs, written no larger than the largest monitor shows it.
TEST_F(RotationTest, CarriesTheRecordedPlacementAlong) {
    QImage photo(2400, 1600, QImage::Format_RGB32);
    photo.fill(qRgb(0, 0, 200));
    writeBitmap("pics/photo.bmp", photo);
    ASSERT_TRUE(writeProfileString("Desktop", "TileWallPaper", "0").ok());
    ASSERT_TRUE(writeProfileString("Desktop", "WallpaperStyle", "10").ok());

    const Change change = rotate("c:\\pics");
    ASSERT_TRUE(change.result.ok()) << change.result.error().message;
    ASSERT_EQ(host_->wallpapers.size(), 1u);
    EXPECT_EQ(host_->wallpapers[0].scaling, WallpaperScaling::Fill);
    EXPECT_FALSE(host_->wallpapers[0].tiled);
    EXPECT_EQ(profileString("Desktop", "WallpaperStyle", ""), "10");
    // Filled on the 1024 x 768 monitor: 1152 x 768.
    EXPECT_EQ(QImage(QString::fromStdString((windows_ / "RIZOZIRE.BMP").string())).size(), QSize(1152, 768));
}

// "Change Kestrelle" leaves WIN.INI as the classic program does, unless the
// user has a rotation: then it goes on from the picture chosen.
TEST_F(RotationTest, ChangeKestrelleMovesARotationOnOnly) {
    picture("pics/b.bmp", qRgb(200, 0, 0));
    picture("pics/d.bmp", qRgb(0, 200, 0));
    picture("more/k.bmp", qRgb(0, 0, 200));
    startProgram();  // previews c:\pics\b.bmp
    form3().Command1.press();
    ASSERT_TRUE(host_->messageBoxes.empty()) << host_->messageBoxes[0].text;
    EXPECT_EQ(winIni().find("[Kestrelle]"), std::string::npos) << winIni();
    destroyWindows();
    resetProgramState();

    ASSERT_TRUE(rotate("c:\\more").result.ok());
    host_->workingDir = driveC_ / "pics";
    startProgram();
    form3().File1.setListIndex(1);  // d.bmp
    form3().Command1.press();
    ASSERT_TRUE(host_->messageBoxes.empty()) << host_->messageBoxes[0].text;
    EXPECT_EQ(profileString("Kestrelle", "RotateFrom", ""), "c:\\pics");
    EXPECT_EQ(profileString("Kestrelle", "RotateLast", ""), "c:\\pics\\d.bmp");
    destroyWindows();
    resetProgramState();
    const Change change = rotate("");
    ASSERT_TRUE(change.result.ok()) << change.result.error().message;
    EXPECT_EQ(*change.result, "c:\\pics\\b.bmp");
}

// A picture that the desktop shows but that will not come back at the next
// login (its login entry could not be written) is a change made: the
// rotation goes on from it and says why it will not come back, and so does
// "Change Kestrelle" with a rotation set up, in its one message.
TEST_F(RotationTest, APictureThatWillNotComeBackAtLoginStillMovesTheRotationOn) {
    picture("pics/b.bmp", qRgb(200, 0, 0));
    picture("pics/d.bmp", qRgb(0, 200, 0));
    const std::string notAtLogin = "The wallpaper is set, but it will not come back at the next login: can't create "
                                   "the folder /x/autostart: Not a directory.";
    host_->wallpaperResult = makeIncomplete(notAtLogin);
    Change change = rotate("c:\\pics");
    ASSERT_FALSE(change.result.ok());
    EXPECT_EQ(change.result.error().kind, ErrorKind::Incomplete);
    EXPECT_EQ(change.result.error().message, notAtLogin);
    EXPECT_EQ(installed(), "c:\\pics\\b.bmp");
    EXPECT_EQ(profileString("Kestrelle", "RotateLast", ""), "c:\\pics\\b.bmp");
    change = rotate("");
    EXPECT_EQ(installed(), "c:\\pics\\d.bmp") << "the rotation stood still";

    host_->workingDir = driveC_ / "pics";
    startProgram();  // previews c:\pics\b.bmp
    host_->messageBoxes.clear();
    form3().Command1.press();
    ASSERT_EQ(host_->messageBoxes.size(), 1u);
    EXPECT_EQ(host_->messageBoxes[0].text, notAtLogin);
    EXPECT_EQ(profileString("Kestrelle", "RotateLast", ""), "c:\\pics\\b.bmp");
}

}  // namespace
}  // namespace kestrelle::testing
