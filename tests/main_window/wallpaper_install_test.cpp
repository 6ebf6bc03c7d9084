// SPDX-License-Identifier: GPL-3.0-or-later
// "Change Kestrelle": the viewer's picture written as RIZOZIRE.BMP in the
// Windows directory, the tiling choice and the file recorded in WIN.INI,
// then handed to the desktop; and what the user sees when a step fails.

#include "app/program.h"
#include "main_window/form3.h"
#include "platform/common/atomic_file.h"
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

    static std::set<std::string> namesIn(const std::filesystem::path& folder) {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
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
    // The tiling choice was in WIN.INI when the desktop was asked, under the
    // hourglass, and the file is recorded once the desktop took it; the
    // pointer is back afterwards.
    ASSERT_EQ(probe_->atWallpaper.size(), 1u);
    EXPECT_EQ(probe_->atWallpaper[0].tile, row.value);
    EXPECT_EQ(probe_->atWallpaper[0].wallpaper, "<missing>");
    EXPECT_EQ(winIniValue("Desktop", "Wallpaper"), "w:\\RIZOZIRE.BMP");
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

// What stood in the Windows directory before a change: the old bitmap (a
// file, a link to a dotfile of the user's, or nothing) and the old WIN.INI.
enum class OldBitmap { File, Link, None };

// The steps of "Change Kestrelle" that can fail, and what makes them fail.
enum class Fault {
    BitmapWrite,        // the disk fills while the bitmap is written
    BitmapRename,       // the new bitmap cannot be put in place
    FolderForBitmap,    // a folder stands where the bitmap goes
    TileWrite,          // the tiling choice cannot be written to WIN.INI
    Record,             // the desktop took the picture, WIN.INI cannot record it
    DesktopRefuses,     // the desktop refuses the picture
    WinIniFolder,       // WIN.INI cannot be read: a folder in its place
    WinIniLinkOutside,  // WIN.INI is a link to a file outside every drive
    WindowsDirUnderFile,
    NoHome,             // no HOME and no home in the password database
    UndoWinIniFails,    // the desktop refuses, and WIN.INI cannot be put back
};

struct FaultRow {
    const char* name;
    Fault fault;
    OldBitmap old;
    // The message, with {bitmap}, {winini} and {root} for the paths.
    const char* message;
    std::size_t desktopCalls;
    friend void PrintTo(const FaultRow& row, std::ostream* out) { *out << row.name; }
};

constexpr const char* kOldWinIni =
    "[Desktop]\r\nTileWallPaper=0\r\nWallpaper=w:\\OLD.BMP\r\n[colors]\r\nBackground=0 0 128\r\n";

class FaultTest : public InstallTest, public ::testing::WithParamInterface<FaultRow> {
protected:
    void TearDown() override {
        setReplaceFaultForTesting({});
        InstallTest::TearDown();
    }

    std::string expand(std::string text) const {
        const std::pair<std::string, std::string> names[] = {
            {"{bitmap}", "w:\\RIZOZIRE.BMP (" + (windows_ / "RIZOZIRE.BMP").string() + ")"},
            {"{winini}", "w:\\WIN.INI (" + (windows_ / "WIN.INI").string() + ")"},
            {"{root}", root_.string()},
        };
        for (const auto& [key, value] : names)
            for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
                text.replace(at, key.size(), value);
        return text;
    }

    // Fails the nth replacement of WIN.INI (counted from 1) at its rename.
    void failWinIniWrite(int nth) {
        auto count = std::make_shared<int>(0);
        setReplaceFaultForTesting([count, nth](ReplaceStep step, const std::filesystem::path& target) {
            return target.filename() == "WIN.INI" && step == ReplaceStep::Rename && ++*count == nth;
        });
    }
    static void failBitmapAt(ReplaceStep failing) {
        setReplaceFaultForTesting([failing](ReplaceStep step, const std::filesystem::path& target) {
            return target.filename() == "RIZOZIRE.BMP" && step == failing;
        });
    }
};

TEST_P(FaultTest, EveryFailingStepIsReportedAndLeavesBitmapAndWinIniAsTheyWere) {
    const FaultRow& row = GetParam();
    namespace fs = std::filesystem;
    fs::create_directories(windows_);
    fs::create_directories(driveC_);
    std::ofstream(driveC_ / ".profile") << "export PATH";
    if (row.old == OldBitmap::File) {
        ASSERT_TRUE(picture::writeBitmapFile(pattern(5, 3), windows_ / "RIZOZIRE.BMP").ok());
    }
    if (row.old == OldBitmap::Link) fs::create_symlink("../c/.profile", windows_ / "RIZOZIRE.BMP");
    std::ofstream(winIni(), std::ios::binary) << kOldWinIni;

    switch (row.fault) {
    case Fault::FolderForBitmap: fs::create_directories(windows_ / "RIZOZIRE.BMP"); break;
    case Fault::DesktopRefuses:
    case Fault::UndoWinIniFails:
        host_->wallpaperResult = makeError("the desktop did not take " + (windows_ / "RIZOZIRE.BMP").string());
        break;
    case Fault::WinIniFolder:
        fs::remove(winIni());
        fs::create_directories(winIni());
        break;
    case Fault::WinIniLinkOutside:
        fs::remove(winIni());
        fs::create_directories(root_ / "outside");
        std::ofstream(root_ / "outside" / "WIN.INI", std::ios::binary) << kOldWinIni;
        fs::create_symlink(root_ / "outside" / "WIN.INI", winIni());
        break;
    case Fault::WindowsDirUnderFile:
        std::ofstream(root_ / "plain-file") << "x";
        host_->settings["KESTRELLE_WINDIR"] = (root_ / "plain-file" / "windows").string();
        resetDriveMap();
        break;
    case Fault::NoHome:
        host_->settings.erase("KESTRELLE_WINDIR");
        host_->settings.erase("HOME");
        resetDriveMap();
        break;
    default: break;
    }
    const std::string bitmapBefore = contentsOf(windows_ / "RIZOZIRE.BMP");
    const std::set<std::string> namesBefore = namesIn(windows_);
    startWith({{"a.bmp", pattern(23, 17)}});
    forms::runHandler([] { form3().TileChecked.setValue(1); });
    switch (row.fault) {
    case Fault::BitmapWrite: failBitmapAt(ReplaceStep::Write); break;
    case Fault::BitmapRename: failBitmapAt(ReplaceStep::Rename); break;
    case Fault::TileWrite: failWinIniWrite(1); break;
    case Fault::Record: failWinIniWrite(2); break;
    case Fault::UndoWinIniFails: failWinIniWrite(2); break;  // the first is the tiling choice
    default: break;
    }
    forms::Screen().setMousePointer(2);
    host_->messageBoxes.clear();

    clickChange();

    ASSERT_EQ(host_->messageBoxes.size(), 1u);
    const auto& box = host_->messageBoxes[0];
    EXPECT_EQ(box.text, expand(row.message));
    EXPECT_EQ(box.caption, kApplicationTitle);
    EXPECT_EQ(box.buttons, MessageButtons::Ok);
    EXPECT_EQ(box.icon, MessageIcon::None);
    EXPECT_EQ(forms::Screen().MousePointer(), 2);
    EXPECT_EQ(host_->wallpapers.size(), row.desktopCalls);

    // The bitmap as it was: the same bytes, the same link, or still nothing.
    switch (row.old) {
    case OldBitmap::File: EXPECT_EQ(contentsOf(windows_ / "RIZOZIRE.BMP"), bitmapBefore); break;
    case OldBitmap::Link:
        ASSERT_TRUE(fs::is_symlink(fs::symlink_status(windows_ / "RIZOZIRE.BMP")));
        EXPECT_EQ(fs::read_symlink(windows_ / "RIZOZIRE.BMP"), "../c/.profile");
        break;
    case OldBitmap::None:
        EXPECT_EQ(fs::is_directory(windows_ / "RIZOZIRE.BMP"), row.fault == Fault::FolderForBitmap);
        EXPECT_EQ(fs::exists(fs::symlink_status(windows_ / "RIZOZIRE.BMP")), row.fault == Fault::FolderForBitmap);
        break;
    }
    EXPECT_EQ(contentsOf(driveC_ / ".profile"), "export PATH");
    // WIN.INI as it was, except where putting it back is the failure.
    if (row.fault == Fault::WinIniFolder) {
        EXPECT_TRUE(fs::is_directory(winIni()));
    } else if (row.fault == Fault::WinIniLinkOutside) {
        EXPECT_EQ(fs::read_symlink(winIni()), root_ / "outside" / "WIN.INI");
        EXPECT_EQ(contentsOf(root_ / "outside" / "WIN.INI"), kOldWinIni);
    } else if (row.fault == Fault::UndoWinIniFails) {
        EXPECT_EQ(winIniValue("Desktop", "TileWallPaper"), "1");
        EXPECT_EQ(winIniValue("Desktop", "Wallpaper"), "w:\\OLD.BMP");
    } else {
        EXPECT_EQ(contentsOf(winIni()), kOldWinIni);
    }
    EXPECT_EQ(namesIn(windows_), namesBefore) << "something was left in the Windows directory";
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FaultTest,
    ::testing::Values(
        FaultRow{"BitmapWrite", Fault::BitmapWrite, OldBitmap::File,
                 "Can't write the wallpaper bitmap {bitmap}: No space left on device. "
                 "The wallpaper bitmap and WIN.INI are as they were.",
                 0},
        FaultRow{"BitmapRename", Fault::BitmapRename, OldBitmap::Link,
                 "Can't write the wallpaper bitmap {bitmap}: Input/output error. "
                 "The wallpaper bitmap and WIN.INI are as they were.",
                 0},
        FaultRow{"FolderForBitmap", Fault::FolderForBitmap, OldBitmap::None,
                 "Can't write the wallpaper bitmap {bitmap}: Is a directory. "
                 "The wallpaper bitmap and WIN.INI are as they were.",
                 0},
        FaultRow{"TileWrite", Fault::TileWrite, OldBitmap::File,
                 "Can't write the tiling choice to {winini}: Input/output error. "
                 "The wallpaper bitmap and WIN.INI are as they were.",
                 0},
        FaultRow{"Record", Fault::Record, OldBitmap::File,
                 "Can't set the desktop wallpaper: the desktop shows the new wallpaper, but it cannot be recorded "
                 "in {winini}: Input/output error. The wallpaper bitmap and WIN.INI are as they were.",
                 1},
        FaultRow{"DesktopRefuses", Fault::DesktopRefuses, OldBitmap::File,
                 "Can't set the desktop wallpaper: the desktop did not take {root}/windows/RIZOZIRE.BMP. "
                 "The wallpaper bitmap and WIN.INI are as they were.",
                 1},
        FaultRow{"DesktopRefusesOverALink", Fault::DesktopRefuses, OldBitmap::Link,
                 "Can't set the desktop wallpaper: the desktop did not take {root}/windows/RIZOZIRE.BMP. "
                 "The wallpaper bitmap and WIN.INI are as they were.",
                 1},
        FaultRow{"DesktopRefusesTheFirstBitmap", Fault::DesktopRefuses, OldBitmap::None,
                 "Can't set the desktop wallpaper: the desktop did not take {root}/windows/RIZOZIRE.BMP. "
                 "The wallpaper bitmap and WIN.INI are as they were.",
                 1},
        FaultRow{"WinIniFolder", Fault::WinIniFolder, OldBitmap::File,
                 "Can't read {winini}: Is a directory. The wallpaper bitmap and WIN.INI are as they were.", 0},
        FaultRow{"WinIniLinkOutside", Fault::WinIniLinkOutside, OldBitmap::File,
                 "Can't read {winini}: it is a link that leads outside every drive (to {root}/outside/WIN.INI), "
                 "and such a link is not followed. The wallpaper bitmap and WIN.INI are as they were.",
                 0},
        FaultRow{"WindowsDirUnderFile", Fault::WindowsDirUnderFile, OldBitmap::File,
                 "There is no Windows directory to keep the wallpaper in: the folder {root}/plain-file/windows "
                 "cannot be created (Not a directory). The wallpaper was not changed.",
                 0},
        FaultRow{"NoHome", Fault::NoHome, OldBitmap::File,
                 "There is no Windows directory to keep the wallpaper in: HOME is not set and the password "
                 "database gives no home folder for this user. The wallpaper was not changed.",
                 0},
        FaultRow{"UndoWinIniFails", Fault::UndoWinIniFails, OldBitmap::File,
                 "Can't set the desktop wallpaper: the desktop did not take {root}/windows/RIZOZIRE.BMP. "
                 "{winini} could not be put back as it was: Input/output error.",
                 1}),
    [](const auto& param) { return std::string(param.param.name); });

// On a desktop whose wallpaper cannot be set here, nothing was tried; on one
// whose component is not running, its settings keep the new wallpaper for
// when it starts. Either way the new bitmap stays, and WIN.INI records it,
// for the user to pick in the desktop's own settings or to see later, as
// the message says; the message is the desktop's alone, with nothing about
// putting things back. When WIN.INI cannot record it, the message adds that.
TEST_F(InstallTest, ADesktopThatDoesNotShowItNowKeepsTheNewBitmapTheMessageNames) {
    std::filesystem::create_directories(windows_);
    ASSERT_TRUE(picture::writeBitmapFile(pattern(5, 3), installed()).ok());
    const std::vector<Error> answers = {
        makeUnsupported("Kestrelle cannot set the wallpaper on Weston: this desktop is not supported, so its "
                        "wallpaper was not changed. The picture is saved as " + installed().string() +
                        "; choose that file in the desktop's own settings."),
        makeDeferred("The LXQt desktop (pcmanfm-qt --desktop) is not running, so the screen does not show the new "
                     "wallpaper yet; LXQt keeps it and shows it when the desktop starts. The picture is saved as " +
                     installed().string() + "."),
    };
    startWith({{"a.bmp", pattern(23, 17)}});
    for (const Error& answer : answers) {
        for (const bool recordFails : {false, true}) {
            SCOPED_TRACE(answer.message.substr(0, 20) + (recordFails ? ", WIN.INI cannot record it" : ""));
            host_->wallpaperResult = answer;
            std::ofstream(winIni(), std::ios::binary | std::ios::trunc) << kOldWinIni;
            std::filesystem::remove(installed());
            forms::runHandler([] { form3().TileChecked.setValue(1); });
            // The first write of WIN.INI is the tiling choice, the second the record.
            auto writes = std::make_shared<int>(0);
            if (recordFails) {
                setReplaceFaultForTesting([writes](ReplaceStep step, const std::filesystem::path& target) {
                    return target.filename() == "WIN.INI" && step == ReplaceStep::Rename && ++*writes == 2;
                });
            }
            host_->messageBoxes.clear();

            clickChange();
            setReplaceFaultForTesting({});

            ASSERT_EQ(host_->messageBoxes.size(), 1u);
            EXPECT_EQ(host_->messageBoxes[0].text,
                      recordFails ? answer.message + " It cannot be recorded in w:\\WIN.INI (" + winIni().string() +
                                        ") either: Input/output error."
                                  : answer.message);
            EXPECT_EQ(pixelsOf(installed()), viewerPixels()) << "the bitmap the message names is there";
            EXPECT_EQ(winIniValue("Desktop", "TileWallPaper"), "1");
            EXPECT_EQ(winIniValue("Desktop", "Wallpaper"), recordFails ? "w:\\OLD.BMP" : "w:\\RIZOZIRE.BMP");
            EXPECT_EQ(namesIn(windows_), (std::set<std::string>{"RIZOZIRE.BMP", "WIN.INI"}));
        }
    }
}

// Where the login entry cannot be written, the desktop shows the new
// wallpaper all the same: the bitmap and WIN.INI keep the change, and the
// one message, the host's, says that it will not come back at the next
// login; when WIN.INI cannot record the file either, the message adds that.
TEST_F(InstallTest, ALoginEntryThatCannotBeWrittenIsSaidAndTheChangeStands) {
    std::filesystem::create_directories(windows_);
    ASSERT_TRUE(picture::writeBitmapFile(pattern(5, 3), installed()).ok());
    const std::string notAtLogin = "The wallpaper is set, but it will not come back at the next login: can't create "
                                   "the folder " + (root_ / "config" / "autostart").string() + ": Not a directory.";
    host_->wallpaperResult = makeIncomplete(notAtLogin);
    startWith({{"a.bmp", pattern(23, 17)}});
    for (const bool recordFails : {false, true}) {
        SCOPED_TRACE(recordFails ? "WIN.INI cannot record it" : "WIN.INI records it");
        std::ofstream(winIni(), std::ios::binary | std::ios::trunc) << kOldWinIni;
        ASSERT_TRUE(picture::writeBitmapFile(pattern(5, 3), installed()).ok());
        const std::string oldBitmap = contentsOf(installed());
        forms::runHandler([] { form3().TileChecked.setValue(1); });
        auto writes = std::make_shared<int>(0);
        if (recordFails) {
            setReplaceFaultForTesting([writes](ReplaceStep step, const std::filesystem::path& target) {
                return target.filename() == "WIN.INI" && step == ReplaceStep::Rename && ++*writes == 2;
            });
        }
        host_->messageBoxes.clear();

        clickChange();
        setReplaceFaultForTesting({});

        ASSERT_EQ(host_->messageBoxes.size(), 1u);
        EXPECT_EQ(host_->messageBoxes[0].text,
                  recordFails ? notAtLogin + " It cannot be recorded in w:\\WIN.INI (" + winIni().string() +
                                    ") either: Input/output error."
                              : notAtLogin);
        EXPECT_EQ(pixelsOf(installed()), viewerPixels());
        EXPECT_NE(contentsOf(installed()), oldBitmap);
        EXPECT_EQ(winIniValue("Desktop", "TileWallPaper"), "1");
        EXPECT_EQ(winIniValue("Desktop", "Wallpaper"), recordFails ? "w:\\OLD.BMP" : "w:\\RIZOZIRE.BMP");
        EXPECT_EQ(namesIn(windows_), (std::set<std::string>{"RIZOZIRE.BMP", "WIN.INI"}));
    }
}

// The bitmap is the program's own file: a link in its place is replaced,
// and what it led to is never written.
TEST_F(InstallTest, ALinkInTheBitmapsPlaceIsReplacedNeverWrittenThrough) {
    std::filesystem::create_directories(windows_);
    std::ofstream(driveC_ / ".profile") << "export PATH";
    std::filesystem::create_symlink(driveC_ / ".profile", installed());
    startWith({{"a.bmp", pattern(23, 17)}});

    clickChange();

    EXPECT_TRUE(host_->messageBoxes.empty()) << host_->messageBoxes[0].text;
    EXPECT_FALSE(std::filesystem::is_symlink(std::filesystem::symlink_status(installed())));
    EXPECT_EQ(pixelsOf(installed()), pattern(23, 17));
    EXPECT_EQ(contentsOf(driveC_ / ".profile"), "export PATH");
}

// WIN.INI kept with the user's dotfiles: the file there takes the change,
// and the link stays.
TEST_F(InstallTest, AWinIniLinkInsideTheDrivesIsFollowedAndStays) {
    std::filesystem::create_directories(windows_);
    writeText("dotfiles/win.ini", "[colors]\r\nBackground=1 2 3\r\n");
    std::filesystem::create_symlink(driveC_ / "dotfiles" / "win.ini", winIni());
    startWith({{"a.bmp", pattern(23, 17)}});

    clickChange();

    EXPECT_TRUE(host_->messageBoxes.empty()) << host_->messageBoxes[0].text;
    EXPECT_EQ(std::filesystem::read_symlink(winIni()), driveC_ / "dotfiles" / "win.ini");
    EXPECT_EQ(contentsOf(driveC_ / "dotfiles" / "win.ini"),
              "[colors]\r\nBackground=1 2 3\r\n\r\n[Desktop]\r\nTileWallPaper=1\r\nWallpaper=w:\\RIZOZIRE.BMP\r\n");
    ASSERT_EQ(host_->wallpapers.size(), 1u);
    EXPECT_EQ(host_->wallpapers[0].color, qRgb(1, 2, 3));
    EXPECT_EQ(namesIn(driveC_ / "dotfiles"), (std::set<std::string>{"win.ini"}));
}

// Without HOME, the Windows directory is in the home folder the password
// database gives, never in a folder other users share.
TEST_F(InstallTest, WithHomeUnsetTheWindowsDirectoryIsInTheAccountsHome) {
    host_->settings.erase("HOME");
    host_->settings.erase("KESTRELLE_WINDIR");
    host_->accountHome = root_ / "home";
    resetDriveMap();
    startWith({{"a.bmp", pattern(23, 17)}});

    clickChange();

    EXPECT_TRUE(host_->messageBoxes.empty()) << host_->messageBoxes[0].text;
    const auto windows = root_ / "home" / ".local" / "share" / "kestrelle" / "windows";
    ASSERT_EQ(host_->wallpapers.size(), 1u);
    EXPECT_EQ(host_->wallpapers[0].file, windows / "RIZOZIRE.BMP");
    EXPECT_EQ(pixelsOf(windows / "RIZOZIRE.BMP"), pattern(23, 17));
    EXPECT_EQ(iniString(windows / "WIN.INI", "Desktop", "TileWallPaper", ""), "1");
}

struct NoPictureRow {
    const char* name;
    bool badFile;  // the start folder holds only a file that is not a picture
};

class NoPictureTest : public InstallTest, public ::testing::WithParamInterface<NoPictureRow> {};

TEST_P(NoPictureTest, TellsTheUserAndChangesNothing) {
    std::filesystem::create_directories(windows_);
    ASSERT_TRUE(picture::writeBitmapFile(pattern(5, 3), installed()).ok());
    std::ofstream(winIni(), std::ios::binary) << kOldWinIni;
    const std::string bitmapBefore = contentsOf(installed());
    if (GetParam().badFile) writeText("pics/broken.bmp", "not a picture");
    startWith({});
    ASSERT_TRUE(form2().DestinationPic.Picture().empty());
    host_->messageBoxes.clear();

    clickChange();

    ASSERT_EQ(host_->messageBoxes.size(), 1u);
    EXPECT_EQ(host_->messageBoxes[0].text,
              "No picture is chosen. Choose a picture in the file list first; the wallpaper was not changed.");
    EXPECT_TRUE(host_->wallpapers.empty());
    EXPECT_EQ(contentsOf(installed()), bitmapBefore);
    EXPECT_EQ(contentsOf(winIni()), kOldWinIni);
    EXPECT_EQ(forms::Screen().MousePointer(), forms::kPointerDefault);
}

INSTANTIATE_TEST_SUITE_P(Start, NoPictureTest,
                         ::testing::Values(NoPictureRow{"FolderWithoutPictures", false},
                                           NoPictureRow{"FirstFileNotAPicture", true}),
                         [](const auto& param) { return std::string(param.param.name); });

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
