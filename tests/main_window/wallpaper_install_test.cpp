// "Change Kestrelle": the viewer's picture written as RIZOZIRE.BMP in the
// Windows directory, the tiling choice and the file recorded in WIN.INI,
// then handed to the desktop; and what the user sees when a step fails.

#include "app/program.h"
#include "main_window/form3.h"
#include "platform/forms/runtime.h"
#include "platform/kernel/profile.h"
#include "platform/picture/picture.h"
#include "preview/form2.h"
#include "tests/main_window/main_window_fixture.h"

#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace kestrelle::testing {
namespace {

// The recording host, which also notes what WIN.INI said and which pointer
// showed at the moment the desktop was asked to change.
class ProbeHost : public RecordingHost {
public:
    struct Moment { std::string tile, wallpaper; int pointer; };
    std::vector<Moment> atWallpaper;

    Status setDesktopWallpaper(const WallpaperRequest& request) override {
        atWallpaper.push_back({profileString("Desktop", "TileWallPaper", "<missing>"),
                               profileString("Desktop", "Wallpaper", "<missing>"),
                               forms::Screen().MousePointer()});
        return RecordingHost::setDesktopWallpaper(request);
    }
};

class InstallTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        auto probe = std::make_unique<ProbeHost>();
        probe->settings = host_->settings;
        probe->workingDir = host_->workingDir;
        probe_ = probe.get();
        host_ = probe_;
        swapHost(std::move(probe));  // the fixture's own double goes
        resetDriveMap();
    }

    // Starts the program over c:\pics holding these pictures.
    void startWith(std::initializer_list<std::pair<const char*, QImage>> pictures) {
        for (const auto& [name, image] : pictures) writeBitmap(std::string("pics/") + name, image);
        startProgram();
    }

    static void clickChange() {
        form3().Command1.press();
        QCoreApplication::processEvents();
    }

    std::filesystem::path installed() const { return windows_ / "RIZOZIRE.BMP"; }

    // The installed file's pixels; a null image when it cannot be read.
    static QImage pixelsOf(const std::filesystem::path& file) {
        auto loaded = picture::loadFile(file);
        if (!loaded) {
            ADD_FAILURE() << file << ": " << loaded.error().message;
            return {};
        }
        return loaded->image().convertToFormat(QImage::Format_RGB32);
    }

    static QImage viewerPixels() {
        return form2().DestinationPic.Image().raster().convertToFormat(QImage::Format_RGB32);
    }

    static std::string contentsOf(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    ProbeHost* probe_ = nullptr;
};

struct TileRow { const char* name; int tile; const char* value; bool tiled; };

class TileChoiceTest : public InstallTest, public ::testing::WithParamInterface<TileRow> {};

TEST_P(TileChoiceTest, IsRecordedBeforeTheDesktopIsAsked) {
    const TileRow& row = GetParam();
    startWith({{"a.bmp", pattern(23, 17)}});
    ASSERT_TRUE(writeProfileString("colors", "Background", "0 128 128").ok());
    forms::runHandler([&] { form3().TileChecked.setValue(row.tile); });

    clickChange();

    EXPECT_TRUE(host_->messageBoxes.empty());
    ASSERT_EQ(host_->wallpapers.size(), 1u);
    EXPECT_EQ(host_->wallpapers[0].file, installed());
    EXPECT_EQ(host_->wallpapers[0].tiled, row.tiled);
    EXPECT_EQ(host_->wallpapers[0].color, qRgb(0, 128, 128));
    // Both entries were in WIN.INI when the desktop was asked, under the
    // hourglass; the pointer is back afterwards.
    ASSERT_EQ(probe_->atWallpaper.size(), 1u);
    EXPECT_EQ(probe_->atWallpaper[0].tile, row.value);
    EXPECT_EQ(probe_->atWallpaper[0].wallpaper, "w:\\RIZOZIRE.BMP");
    EXPECT_EQ(probe_->atWallpaper[0].pointer, forms::kPointerHourglass);
    EXPECT_EQ(forms::Screen().MousePointer(), forms::kPointerDefault);
    EXPECT_EQ(winIniValue("Desktop", "TileWallPaper"), row.value);
    EXPECT_EQ(pixelsOf(installed()), pattern(23, 17));
}

INSTANTIATE_TEST_SUITE_P(Tile, TileChoiceTest,
                         ::testing::Values(TileRow{"Centred", 0, "0", false}, TileRow{"Tiled", 1, "1", true}),
                         [](const auto& row) { return std::string(row.param.name); });

// The user drags the picture's corner out to (40, 30) in the box and lets go
// there (a metafile takes the size of the last move, a bitmap the release). With the
// Resizable frame on, that point lies at (39, 29) of the framed box's drawing
// area, so the box becomes 39 × 29 outside and shows 37 × 27 pixels.
struct StretchRow { const char* name; const char* corpusFile; int resizable; QSize shown; };

class StretchedInstallTest : public InstallTest, public ::testing::WithParamInterface<StretchRow> {};

TEST_P(StretchedInstallTest, InstallsWhatTheViewerShows) {
    const StretchRow& row = GetParam();
    QSize natural(23, 17);
    if (row.corpusFile) {
        std::filesystem::create_directories(driveC_ / "pics");
        std::filesystem::copy_file(std::filesystem::path(KESTRELLE_CORPUS_DIR) / row.corpusFile,
                                   driveC_ / "pics" / "a.wmf");
        startWith({});
        natural = form3().Picture1.Picture().size();
    } else {
        startWith({{"a.bmp", pattern(23, 17)}});
    }
    forms::runHandler([&] { form3().ResizableChecked.setValue(row.resizable); });
    QWidget* box = form2().DestinationPic.widget();
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(box, QPoint(25, 20));
    QTest::mouseMove(box, QPoint(40, 30));
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(40, 30));
    QCoreApplication::processEvents();
    ASSERT_EQ(viewerPixels().size(), row.shown);

    clickChange();

    EXPECT_TRUE(host_->messageBoxes.empty());
    const QImage written = pixelsOf(installed());
    EXPECT_EQ(written.size(), row.shown);
    EXPECT_EQ(written, viewerPixels());
    // The natural-size picture stays in Picture1 only.
    EXPECT_EQ(form3().Picture1.Picture().size(), natural);
}

INSTANTIATE_TEST_SUITE_P(Frame, StretchedInstallTest,
                         ::testing::Values(StretchRow{"ResizableFrame", nullptr, 1, {37, 27}},
                                           StretchRow{"NoFrame", nullptr, 0, {40, 30}},
                                           StretchRow{"MetafileResizableFrame", "wmf/libwmf/arrow01.wmf", 1, {37, 27}},
                                           StretchRow{"MetafileNoFrame", "wmf/libwmf/arrow01.wmf", 0, {40, 30}}),
                         [](const auto& row) { return std::string(row.param.name); });

// Icons and metafiles are shown over the box's background; what is
// installed is what the viewer shows, not the file's own pixels.
struct KindRow { const char* name; const char* corpusFile; const char* fileName; int resizable; };

class PictureKindInstallTest : public InstallTest, public ::testing::WithParamInterface<KindRow> {};

TEST_P(PictureKindInstallTest, InstallsWhatTheViewerShows) {
    const KindRow& row = GetParam();
    std::filesystem::create_directories(driveC_ / "pics");
    std::filesystem::copy_file(std::filesystem::path(KESTRELLE_CORPUS_DIR) / row.corpusFile,
                               driveC_ / "pics" / row.fileName);
    startWith({});
    forms::runHandler([&] { form3().ResizableChecked.setValue(row.resizable); });
    ASSERT_TRUE(host_->messageBoxes.empty()) << host_->messageBoxes[0].text;
    const QImage shown = viewerPixels();
    ASSERT_FALSE(shown.isNull());

    clickChange();

    EXPECT_TRUE(host_->messageBoxes.empty());
    EXPECT_EQ(pixelsOf(installed()), shown);
}

INSTANTIATE_TEST_SUITE_P(
    Kind, PictureKindInstallTest,
    ::testing::Values(KindRow{"IconFramed", "ico/batik/favicon.ico", "a.ico", 1},
                      KindRow{"IconUnframed", "ico/batik/favicon.ico", "a.ico", 0},
                      KindRow{"MetafileFramed", "wmf/libwmf/arrow01.wmf", "a.wmf", 1},
                      KindRow{"MetafileUnframed", "wmf/libwmf/arrow01.wmf", "a.wmf", 0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(InstallTest, ASecondInstallReplacesTheSameFile) {
    startWith({{"a.bmp", pattern(23, 17)}, {"b.bmp", pattern(11, 29)}});
    clickChange();
    ASSERT_EQ(pixelsOf(installed()), pattern(23, 17));

    forms::runHandler([] { form3().File1.setListIndex(1); });
    clickChange();

    EXPECT_TRUE(host_->messageBoxes.empty());
    EXPECT_EQ(pixelsOf(installed()), pattern(11, 29));
    ASSERT_EQ(host_->wallpapers.size(), 2u);
    EXPECT_EQ(host_->wallpapers[0].file, host_->wallpapers[1].file);
    EXPECT_EQ(winIniValue("Desktop", "Wallpaper"), "w:\\RIZOZIRE.BMP");
    // Nothing is left beside it from the replacement.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(windows_))
        names.insert(entry.path().filename().string());
    names.erase(".WIN.INI.lock");
    EXPECT_EQ(names, (std::set<std::string>{"RIZOZIRE.BMP", "WIN.INI"}));
}

TEST_F(InstallTest, AWindowsDirectoryLongerThanTheClassicBufferIsStillUsed) {
    auto deep = driveC_;
    for (int i = 0; i < 8; ++i) deep /= std::string(20, static_cast<char>('a' + i));
    host_->settings["KESTRELLE_WINDIR"] = deep.string();
    resetDriveMap();
    startWith({{"a.bmp", pattern(23, 17)}});

    clickChange();

    EXPECT_TRUE(host_->messageBoxes.empty()) << host_->messageBoxes[0].text;
    ASSERT_EQ(host_->wallpapers.size(), 1u);
    EXPECT_EQ(host_->wallpapers[0].file, deep / "RIZOZIRE.BMP");
    EXPECT_EQ(pixelsOf(deep / "RIZOZIRE.BMP"), pattern(23, 17));
    const std::string recorded = iniString(deep / "WIN.INI", "Desktop", "Wallpaper", "");
    EXPECT_GT(recorded.size(), 145u);
    EXPECT_EQ(recorded.substr(recorded.size() - 13), "\\RIZOZIRE.BMP");
}

TEST_F(InstallTest, AWindowsDirectoryAtADrivesRootGivesOneSeparator) {
    host_->settings["KESTRELLE_WINDIR"] = driveC_.string();
    resetDriveMap();
    startWith({{"a.bmp", pattern(23, 17)}});

    clickChange();

    EXPECT_TRUE(host_->messageBoxes.empty());
    EXPECT_EQ(iniString(driveC_ / "WIN.INI", "Desktop", "Wallpaper", ""), "c:\\RIZOZIRE.BMP");
    ASSERT_EQ(host_->wallpapers.size(), 1u);
    EXPECT_EQ(host_->wallpapers[0].file, driveC_ / "RIZOZIRE.BMP");
    EXPECT_EQ(pixelsOf(driveC_ / "RIZOZIRE.BMP"), pattern(23, 17));
}

// Running as root, permissions stop nothing: the write is blocked by what
// lies in the way instead.
struct UnwritableRow { const char* name; bool folderInTheWay; };

class UnwritableTest : public InstallTest, public ::testing::WithParamInterface<UnwritableRow> {};

TEST_P(UnwritableTest, IsReportedAndChangesNothing) {
    const UnwritableRow& row = GetParam();
    std::string oldWinIni;
    if (row.folderInTheWay) {
        std::filesystem::create_directories(installed());
        std::ofstream(winIni()) << "[Desktop]\nTileWallPaper=0\nWallpaper=w:\\OLD.BMP\n";
        oldWinIni = contentsOf(winIni());
    } else {
        std::ofstream(root_ / "plain-file") << "x";
        host_->settings["KESTRELLE_WINDIR"] = (root_ / "plain-file" / "windows").string();
        resetDriveMap();
    }
    startWith({{"a.bmp", pattern(23, 17)}});
    forms::runHandler([] { form3().TileChecked.setValue(1); });
    forms::Screen().setMousePointer(2);
    ASSERT_TRUE(host_->messageBoxes.empty());

    clickChange();

    ASSERT_EQ(host_->messageBoxes.size(), 1u);
    const auto& box = host_->messageBoxes[0];
    if (row.folderInTheWay) {
        const std::string lead = "Can't write w:\\RIZOZIRE.BMP: ";
        EXPECT_EQ(box.text.substr(0, lead.size()), lead) << box.text;
        EXPECT_GT(box.text.size(), lead.size()) << "no reason given";
    } else {
        EXPECT_EQ(box.text, "There is no Windows directory to keep the wallpaper in: the folder " +
                                (root_ / "plain-file" / "windows").string() +
                                " cannot be created (Not a directory). The wallpaper was not changed.");
    }
    EXPECT_EQ(box.caption, kApplicationTitle);
    EXPECT_EQ(box.buttons, MessageButtons::Ok);
    EXPECT_EQ(box.icon, MessageIcon::None);
    EXPECT_TRUE(host_->wallpapers.empty());
    EXPECT_EQ(forms::Screen().MousePointer(), 2);
    if (row.folderInTheWay) {
        EXPECT_EQ(contentsOf(winIni()), oldWinIni);
        EXPECT_TRUE(std::filesystem::is_directory(installed()));
        // No half-written bitmap is left beside it.
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(windows_))
            names.insert(entry.path().filename().string());
        names.erase(".WIN.INI.lock");
        EXPECT_EQ(names, (std::set<std::string>{"RIZOZIRE.BMP", "WIN.INI"}));
    } else {
        EXPECT_FALSE(std::filesystem::exists(root_ / "plain-file" / "windows"));
    }
}

INSTANTIATE_TEST_SUITE_P(Bitmap, UnwritableTest,
                         ::testing::Values(UnwritableRow{"FolderInTheBitmapsPlace", true},
                                           UnwritableRow{"WindowsDirectoryUnderAFile", false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(InstallTest, ADesktopThatRefusesIsReportedAndWinIniKeepsWhatWasWritten) {
    startWith({{"a.bmp", pattern(23, 17)}});
    forms::runHandler([] { form3().TileChecked.setValue(1); });
    host_->wallpaperResult = makeError("the desktop is busy");

    clickChange();

    ASSERT_EQ(host_->messageBoxes.size(), 1u);
    EXPECT_NE(host_->messageBoxes[0].text.find("the desktop is busy"), std::string::npos)
        << host_->messageBoxes[0].text;
    EXPECT_EQ(host_->messageBoxes[0].caption, kApplicationTitle);
    EXPECT_EQ(winIniValue("Desktop", "TileWallPaper"), "1");
    EXPECT_EQ(winIniValue("Desktop", "Wallpaper"), "w:\\RIZOZIRE.BMP");
    EXPECT_EQ(pixelsOf(installed()), pattern(23, 17));
    EXPECT_EQ(forms::Screen().MousePointer(), forms::kPointerDefault);
}

TEST_F(InstallTest, WithNoPictureWhatTheViewerBoxHoldsIsInstalled) {
    startWith({});
    ASSERT_EQ(form3().File1.ListCount(), 0);

    clickChange();

    EXPECT_TRUE(host_->messageBoxes.empty());
    ASSERT_EQ(host_->wallpapers.size(), 1u);
    const QImage written = pixelsOf(installed());
    EXPECT_FALSE(written.isNull());
    EXPECT_EQ(written, viewerPixels());
}

// One reading of WIN.INI's Background: the desktop gets the colour the
// viewer shows.
struct ColourRow {
    const char* name;
    const char* background;
    QRgb colour;
};

class OneColourTest : public InstallTest, public ::testing::WithParamInterface<ColourRow> {};

TEST_P(OneColourTest, TheDesktopGetsTheColourTheViewerShows) {
    const ColourRow& row = GetParam();
    writeText("../windows/WIN.INI", std::string("[colors]\r\nBackground=") + row.background + "\r\n");
    startWith({{"a.bmp", pattern(23, 17)}});

    clickChange();

    ASSERT_EQ(host_->wallpapers.size(), 1u) << host_->messageBoxes.size();
    EXPECT_EQ(form2().BackColor() | 0xFF000000u, row.colour | 0xFF000000u) << std::hex << form2().BackColor();
    EXPECT_EQ(host_->wallpapers[0].color | 0xFF000000u, row.colour | 0xFF000000u)
        << std::hex << host_->wallpapers[0].color;
}

INSTANTIATE_TEST_SUITE_P(
    Background, OneColourTest,
    ::testing::Values(ColourRow{"ThreeNumbers", "0 128 128", qRgb(0, 128, 128)},
                      ColourRow{"RunsOfBlanks", "  7   8 9", qRgb(7, 0, 89)},
                      ColourRow{"Exponent", "1e2 0 0", qRgb(100, 0, 0)},
                      ColourRow{"FourthNumberJoinsBlue", "10 20 3 4", qRgb(10, 20, 34)},
                      ColourRow{"OneNumber", "128", qRgb(128, 0, 0)},
                      ColourRow{"OutOfRange", "300 -5 70000", qRgb(255, 0, 255)},
                      ColourRow{"Commas", "12,34,56", qRgb(12, 0, 0)}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace kestrelle::testing
