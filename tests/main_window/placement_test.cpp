// SPDX-License-Identifier: GPL-3.0-or-later
// The placement menu of the Tile check box and what "Change Kestrelle" makes
// of its choice: WIN.INI's [Desktop] WallpaperStyle beside TileWallPaper,
// the picture written for the desktop to scale, the request the desktop
// gets; a WIN.INI without the entry left without one; a picture that cannot
// be scaled refused with nothing changed; and the menu's item for today's
// picture formats.

#include "app/program.h"
#include "app/restore.h"
#include "main_window/form3.h"
#include "platform/picture/picture.h"
#include "preview/form2.h"
#include "tests/main_window/main_window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>

#include <fstream>
#include <functional>
#include <sstream>

namespace kestrelle::testing {
namespace {

namespace fs = std::filesystem;

struct MenuEntry {
    std::string text;
    bool checked;
};

class PlacementTest : public MainWindowTest {
protected:
    // What the menu showed (separators as "-"), once it has been opened and
    // `use` has been given it while it is open.
    std::vector<MenuEntry> shown;

    // Opens the placement menu as the right button on the Tile check box
    // does, hands it to `use`, and returns once it has closed; false when no
    // menu opened.
    bool withMenu(const std::function<void(QMenu&)>& use) {
        return whileOpen(use, [] {
            QWidget* box = form3().TileChecked.widget();
            QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(4, 4), box->mapToGlobal(QPoint(4, 4)));
            QApplication::sendEvent(box, &click);
        });
    }

    bool whileOpen(const std::function<void(QMenu&)>& use, const std::function<void()>& open) {
        shown.clear();
        bool opened = false;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            opened = true;
            for (QAction* action : menu->actions()) {
                if (!action->isVisible()) continue;
                shown.push_back({action->isSeparator() ? "-" : action->text().toStdString(), action->isChecked()});
            }
            use(*menu);
        });
        open();
        QCoreApplication::processEvents();
        return opened;
    }

    // Chooses an item by its underlined letter, as from the keyboard.
    bool choose(Qt::Key letter) {
        return withMenu([letter](QMenu& menu) { QTest::keyClick(&menu, letter); });
    }

    static void clickChange() {
        form3().Command1.press();
        QCoreApplication::processEvents();
    }

    std::filesystem::path installed() const { return windows_ / "RIZOZIRE.BMP"; }

    static std::string contentsOf(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static QSize sizeOf(const fs::path& file) {
        auto loaded = picture::loadFile(file);
        return loaded ? loaded->image().size() : QSize();
    }

    std::string checkedEntry() const {
        for (const auto& entry : shown)
            if (entry.checked) return entry.text;
        return "";
    }
};

TEST_F(PlacementTest, TheMenuOffersThePlacementsWithTheCurrentOneChecked) {
    writeBitmap("pics/a.bmp", pattern(23, 17));
    startProgram();

    ASSERT_TRUE(withMenu([](QMenu& menu) { menu.close(); }));
    const std::vector<std::string> oneMonitor = {
        "&Centre", "&Tile", "F&it", "&Fill", "&Stretch", "-", "Today's picture fo&rmats (PNG, JPEG, WebP, GIF, TIFF)"};
    std::vector<std::string> texts;
    for (const auto& entry : shown) texts.push_back(entry.text);
    EXPECT_EQ(texts, oneMonitor);
    EXPECT_EQ(checkedEntry(), "&Tile");  // the check box starts checked

    // With two monitors the menu offers one picture across them.
    host_->monitorRects = {QRect(0, 0, 1024, 768), QRect(1024, 0, 1280, 1024)};
    ASSERT_TRUE(withMenu([](QMenu& menu) { menu.close(); }));
    ASSERT_EQ(shown.size(), 8u);
    EXPECT_EQ(shown[5].text, "S&pan");

    // The keyboard's way in, from either window: Shift+F10 (the menu key
    // too, which the offscreen platform does not deliver as X does; the
    // end-to-end case presses it).
    for (QWidget* window : {form3().window(), form2().window()}) {
        QApplication::setActiveWindow(window);
        const bool opened = whileOpen([](QMenu& menu) { menu.close(); },
                                      [&] { QTest::keyClick(window, Qt::Key_F10, Qt::ShiftModifier); });
        EXPECT_TRUE(opened) << window->windowTitle().toStdString();
    }

    // Chosen: the check box follows, and the menu marks the choice.
    ASSERT_TRUE(choose(Qt::Key_I));
    EXPECT_EQ(program().Scaling, WallpaperScaling::Fit);
    EXPECT_EQ(form3().TileChecked.Value(), 0);
    ASSERT_TRUE(withMenu([](QMenu& menu) { menu.close(); }));
    EXPECT_EQ(checkedEntry(), "F&it");
    ASSERT_TRUE(choose(Qt::Key_T));
    EXPECT_EQ(program().Scaling, WallpaperScaling::None);
    EXPECT_EQ(form3().TileChecked.Value(), 1);
    // Esc closes the menu and changes nothing.
    ASSERT_TRUE(withMenu([](QMenu& menu) { QTest::keyClick(&menu, Qt::Key_Escape); }));
    EXPECT_EQ(form3().TileChecked.Value(), 1);
    EXPECT_EQ(program().Scaling, WallpaperScaling::None);
}

struct InstallRow {
    const char* name;
    std::vector<Qt::Key> letters;  // the items chosen, in turn
    bool twoMonitors;
    const char* style;  // WallpaperStyle after the install, "<missing>" when none
    const char* tile;
    WallpaperScaling scaling;
    bool tiled;
    QSize written;  // the size of RIZOZIRE.BMP for a 2400 x 1600 picture
    friend void PrintTo(const InstallRow& row, std::ostream* out) { *out << row.name; }
};

class PlacementInstallTest : public PlacementTest, public ::testing::WithParamInterface<InstallRow> {};

// Monitors of 1024 x 768 (and 1280 x 1024 beside it): a 2400 x 1600
// picture is written no larger than the largest monitor shows it, at its
// natural size when the classic placement shows it so.
TEST_P(PlacementInstallTest, IsRecordedInWinIniAndHandedToTheDesktop) {
    const InstallRow& row = GetParam();
    if (row.twoMonitors) host_->monitorRects = {QRect(0, 0, 1024, 768), QRect(1024, 0, 1280, 1024)};
    writeBitmap("pics/photo.bmp", pattern(2400, 1600));
    ASSERT_TRUE(writeProfileString("colors", "Background", "0 128 128").ok());
    startProgram();
    for (Qt::Key letter : row.letters) ASSERT_TRUE(choose(letter));
    // The classic placements keep the Resizable frame's viewer picture.
    forms::runHandler([] { form3().ResizableChecked.setValue(0); });

    clickChange();

    ASSERT_TRUE(host_->messageBoxes.empty()) << host_->messageBoxes[0].text;
    EXPECT_EQ(winIniValue("Desktop", "WallpaperStyle"), row.style);
    EXPECT_EQ(winIniValue("Desktop", "TileWallPaper"), row.tile);
    EXPECT_EQ(winIniValue("Desktop", "Wallpaper"), "w:\\RIZOZIRE.BMP");
    ASSERT_EQ(host_->wallpapers.size(), 1u);
    EXPECT_EQ(host_->wallpapers[0].scaling, row.scaling);
    EXPECT_EQ(host_->wallpapers[0].tiled, row.tiled);
    EXPECT_EQ(host_->wallpapers[0].color, qRgb(0, 128, 128));
    EXPECT_EQ(sizeOf(installed()), row.written);

    // kestrelle --restore sets the same again.
    host_->wallpapers.clear();
    ASSERT_TRUE(restoreWallpaper().ok());
    ASSERT_EQ(host_->wallpapers.size(), 1u);
    EXPECT_EQ(host_->wallpapers[0].scaling, row.scaling);
}

INSTANTIATE_TEST_SUITE_P(
    Placement, PlacementInstallTest,
    ::testing::Values(
        InstallRow{"Fit", {Qt::Key_I}, false, "6", "0", WallpaperScaling::Fit, false, {1024, 683}},
        InstallRow{"Fill", {Qt::Key_F}, false, "10", "0", WallpaperScaling::Fill, false, {1152, 768}},
        InstallRow{"Stretch", {Qt::Key_S}, false, "2", "0", WallpaperScaling::Stretch, false, {1152, 768}},
        // The rectangle round both monitors is 2304 x 1024.
        InstallRow{"Span", {Qt::Key_P}, true, "22", "0", WallpaperScaling::Span, false, {2304, 1536}},
        // The largest monitor decides.
        InstallRow{"FillOnTwoMonitors", {Qt::Key_F}, true, "10", "0", WallpaperScaling::Fill, false, {1536, 1024}},
        // Fill chosen and left again before an install: nothing to record.
        InstallRow{"CentreAfterFill", {Qt::Key_F, Qt::Key_C}, false, "<missing>", "0", WallpaperScaling::None, false,
                   {2400, 1600}},
        // Never installed, never written: Centre and Tile from the menu are
        // the classic choice, and WIN.INI gets no WallpaperStyle.
        InstallRow{"TileFromTheMenu", {Qt::Key_I, Qt::Key_T}, false, "<missing>", "1", WallpaperScaling::None, true,
                   {2400, 1600}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(PlacementTest, ARecordedPlacementIsReplacedByTheClassicOneWhenChosen) {
    writeBitmap("pics/a.bmp", pattern(23, 17));
    ASSERT_TRUE(writeProfileString("Desktop", "WallpaperStyle", "10").ok());
    startProgram();
    // The program starts with the placement WIN.INI records.
    EXPECT_EQ(program().Scaling, WallpaperScaling::Fill);
    EXPECT_EQ(form3().TileChecked.Value(), 0);
    ASSERT_TRUE(withMenu([](QMenu& menu) { menu.close(); }));
    EXPECT_EQ(checkedEntry(), "&Fill");

    forms::runHandler([] { form3().TileChecked.setValue(1); });
    clickChange();

    EXPECT_EQ(winIniValue("Desktop", "WallpaperStyle"), "0");
    EXPECT_EQ(winIniValue("Desktop", "TileWallPaper"), "1");
    ASSERT_EQ(host_->wallpapers.size(), 1u);
    EXPECT_EQ(host_->wallpapers[0].scaling, WallpaperScaling::None);
    EXPECT_TRUE(host_->wallpapers[0].tiled);
}

TEST_F(PlacementTest, AValueNoPlacementHasIsTheClassicPlacementAndStays) {
    writeBitmap("pics/a.bmp", pattern(23, 17));
    const std::string before = "[Desktop]\r\nWallpaperStyle=3\r\n";
    fs::create_directories(windows_);
    std::ofstream(winIni(), std::ios::binary) << before;
    startProgram();
    EXPECT_EQ(program().Scaling, WallpaperScaling::None);
    EXPECT_EQ(form3().TileChecked.Value(), 1);

    clickChange();

    // Written as the classic placement, so that the desktop reads it so.
    EXPECT_EQ(winIniValue("Desktop", "WallpaperStyle"), "0");
    ASSERT_EQ(host_->wallpapers.size(), 1u);
    EXPECT_TRUE(host_->wallpapers[0].tiled);
    EXPECT_EQ(host_->wallpapers[0].scaling, WallpaperScaling::None);
}

TEST_F(PlacementTest, APictureThatCannotBeScaledIsRefusedWithNothingChanged) {
    // 1 x 10000 filled on a 1024 x 768 monitor is 1024 x 10240000 pixels.
    writeBitmap("pics/thread.bmp", QImage(1, 10000, QImage::Format_RGB32));
    fs::create_directories(windows_);
    const std::string oldIni = "[Desktop]\r\nTileWallPaper=1\r\nWallpaper=w:\\RIZOZIRE.BMP\r\n";
    std::ofstream(winIni(), std::ios::binary) << oldIni;
    ASSERT_TRUE(picture::writeBitmapFile(pattern(5, 3), installed()).ok());
    const std::string oldBitmap = contentsOf(installed());
    startProgram();
    ASSERT_TRUE(choose(Qt::Key_F));
    host_->messageBoxes.clear();

    clickChange();

    ASSERT_EQ(host_->messageBoxes.size(), 1u);
    const std::string& text = host_->messageBoxes[0].text;
    EXPECT_NE(text.find("Can't set the desktop wallpaper: the 1 x 10000 picture filled to the 1024 x 768 screen "
                        "would be 1024 x 10240000 pixels, more than a picture may have (256 Mi pixels)."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("The wallpaper bitmap and WIN.INI are as they were."), std::string::npos) << text;
    EXPECT_TRUE(host_->wallpapers.empty());
    EXPECT_EQ(contentsOf(winIni()), oldIni);
    EXPECT_EQ(contentsOf(installed()), oldBitmap);
}

TEST_F(PlacementTest, TodaysPictureFormatsAreAddedAndRemovedAndListedAtOnce) {
    writeBitmap("pics/a.bmp", pattern(23, 17));
    const QImage photo = pattern(31, 19);
    ASSERT_TRUE(photo.save(QString::fromStdString((driveC_ / "pics" / "b.png").string())));
    ASSERT_TRUE(photo.save(QString::fromStdString((driveC_ / "pics" / "c.JPG").string()), "JPEG"));
    fs::create_directories(windows_);
    const std::string otherLines = "[colors]\r\nBackground=1 2 3\r\n";
    std::ofstream(winIni(), std::ios::binary) << otherLines;
    startProgram();
    ASSERT_EQ(fileList(), (std::vector<std::string>{"a.bmp"}));

    ASSERT_TRUE(choose(Qt::Key_R));
    EXPECT_EQ(winIniValue("Kestrelle", "ExtraPictures"), "*.png;*.jpg;*.jpeg;*.webp;*.gif;*.tif;*.tiff");
    EXPECT_EQ(fileList(), (std::vector<std::string>{"a.bmp", "b.png", "c.jpg"}));
    // The loader reads them now, without a restart.
    clickRow(qobject_cast<QListView*>(form3().File1.widget()), 1);
    EXPECT_TRUE(host_->messageBoxes.empty());
    EXPECT_EQ(form3().Picture1.Picture().size(), QSize(31, 19));
    ASSERT_TRUE(withMenu([](QMenu& menu) { menu.close(); }));
    EXPECT_TRUE(shown.back().checked);

    // Off again: WIN.INI as it was before.
    ASSERT_TRUE(choose(Qt::Key_R));
    EXPECT_EQ(contentsOf(winIni()), otherLines);
    EXPECT_EQ(fileList(), (std::vector<std::string>{"a.bmp"}));
}

}  // namespace
}  // namespace kestrelle::testing
