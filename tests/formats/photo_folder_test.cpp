// SPDX-License-Identifier: GPL-3.0-or-later
// A folder of photographs beside a bitmap, as a user's picture folder holds
// them: without WIN.INI's [Kestrelle] ExtraPictures the program is what it
// always was; with it the file list shows the photographs, a click previews
// each as the viewer shows any picture (transparency over the box's grey, as
// an icon's), a damaged one says "Can't load that picture.", and "Change
// Kestrelle" installs what the viewer shows.

#include "app/program.h"
#include "main_window/form3.h"
#include "platform/forms/runtime.h"
#include "platform/kernel/profile.h"
#include "platform/picture/picture.h"
#include "preview/form2.h"
#include "preview/preview.h"
#include "tests/formats/photo_fixtures.h"
#include "tests/main_window/main_window_fixture.h"

#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

namespace kestrelle::testing {
namespace {

using forms::runHandler;

constexpr const char* kEveryFormat = "*.png;*.jpg;*.jpeg;*.webp;*.gif;*.tif;*.tiff";
constexpr QRgb kBoxGrey = qRgb(192, 192, 192);

class PhotoFolderTest : public MainWindowTest {
protected:
    // c:\pics: a.bmp and one picture of each of today's formats.
    void SetUp() override {
        MainWindowTest::SetUp();
        writeBitmap("pics/a.bmp", pattern(20, 10));
        for (const auto& fixture : photos::folderOfPhotos()) photos::writeFile(driveC_ / "pics" / fixture.fileName, fixture.bytes);
    }

    void askForExtraPictures(const std::string& masks) {
        ASSERT_TRUE(writeProfileString("Kestrelle", "ExtraPictures", masks).ok());
    }

    static void clickFile(const std::string& name) {
        const int row = fileRow(name);
        ASSERT_GE(row, 0);
        runHandler([row] { form3().File1.setListIndex(row); });
    }

    static QImage shown() { return form2().DestinationPic.Image().raster().convertToFormat(QImage::Format_RGB32); }

    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const auto& box : host_->messageBoxes) texts.push_back(box.text);
        return texts;
    }
};

TEST_F(PhotoFolderTest, WithoutTheEntryTheListsAndTheLoaderAreTheClassicOnes) {
    startProgram();
    EXPECT_EQ(fileList(), std::vector<std::string>{"a.bmp"});
    EXPECT_EQ(form3().File1.Pattern(), "*.bmp;*.ico;*.wmf;*.rle");
    EXPECT_EQ(form3().File2.Pattern(), "*.bmp;*.ico;*.wmf;*.rle;*.dib");
    // Named directly, as a catalogue entry names a file, a photograph is
    // still no picture to the loader.
    runHandler([] { LoadPreviewPicture("c:\\pics", "alpha.png"); });
    EXPECT_EQ(messages(), std::vector<std::string>{"Can't load that picture."});
    EXPECT_EQ(shown(), pattern(20, 10));
}

TEST_F(PhotoFolderTest, AnEntryWithoutMasksChangesNothing) {
    askForExtraPictures(" ; ;");
    startProgram();
    EXPECT_EQ(fileList(), std::vector<std::string>{"a.bmp"});
    EXPECT_EQ(form3().File1.Pattern(), "*.bmp;*.ico;*.wmf;*.rle");
}

struct MaskRow {
    const char* name;
    const char* entry;
    std::vector<std::string> listed;
};

class PhotoMasksTest : public PhotoFolderTest, public ::testing::WithParamInterface<MaskRow> {};

TEST_P(PhotoMasksTest, WidenBothPatterns) {
    askForExtraPictures(GetParam().entry);
    startProgram();
    EXPECT_EQ(fileList(), GetParam().listed);
    EXPECT_EQ(form3().File2.Pattern().rfind("*.bmp;*.ico;*.wmf;*.rle;*.dib;", 0), 0u) << form3().File2.Pattern();
}

INSTANTIATE_TEST_SUITE_P(
    Entry, PhotoMasksTest,
    ::testing::Values(
        MaskRow{"EveryFormat", kEveryFormat,
                {"a.bmp", "alpha.png", "animated.gif", "cut.jpeg", "huge.png", "scan.tiff", "still.webp", "turned.jpg"}},
        MaskRow{"BlanksCaseAndEmptyMasks", " *.PNG ;; *.Gif ", {"a.bmp", "alpha.png", "animated.gif", "huge.png"}},
        MaskRow{"Wildcards", "*.jp*g", {"a.bmp", "cut.jpeg", "turned.jpg"}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(PhotoFolderTest, EachPhotographIsPreviewedOrRefusedAsTheClassicFormatsAre) {
    askForExtraPictures(kEveryFormat);
    startProgram();
    for (const auto& fixture : photos::folderOfPhotos()) {
        SCOPED_TRACE(fixture.name);
        host_->messageBoxes.clear();
        clickFile("a.bmp");
        clickFile(fixture.fileName);
        if (!fixture.shown) {
            EXPECT_EQ(messages(), std::vector<std::string>{"Can't load that picture."});
            EXPECT_EQ(shown(), pattern(20, 10)) << "the previous picture stays";
            continue;
        }
        EXPECT_TRUE(messages().empty());
        EXPECT_EQ(program().PreviewIsMetafile, False);
        // Both boxes hold the picture at its natural size, composed over
        // the grey of the box as an icon's transparent pixels are.
        const auto decoded = picture::decode(
            std::span(reinterpret_cast<const std::uint8_t*>(fixture.bytes.constData()),
                      static_cast<std::size_t>(fixture.bytes.size())),
            {}, picture::Readers::WithQt);
        ASSERT_TRUE(decoded.ok()) << decoded.error().message;
        EXPECT_EQ(form3().Picture1.clientPixels(), decoded->naturalSize());
        EXPECT_EQ(form2().DestinationPic.clientPixels(), decoded->naturalSize());
        EXPECT_EQ(shown(), decoded->render(decoded->naturalSize(), kBoxGrey));
    }
}

TEST_F(PhotoFolderTest, TransparencyShowsTheBoxsGrey) {
    askForExtraPictures("*.png");
    startProgram();
    clickFile("alpha.png");
    // alpha.png: red | half-transparent green over clear | blue.
    const QImage image = shown();
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(0, 3), kBoxGrey);
    EXPECT_EQ(image.pixel(5, 3), qRgb(0, 0, 255));
    const QRgb half = image.pixel(5, 0);
    EXPECT_NEAR(qRed(half), 96, 1);
    EXPECT_NEAR(qGreen(half), 224, 1);
    EXPECT_NEAR(qBlue(half), 96, 1);
}

TEST_F(PhotoFolderTest, AStretchedPngKeepsTheGreyUnderItsTransparentPixels) {
    askForExtraPictures("*.png");
    startProgram();
    clickFile("alpha.png");
    // A drag in the viewer's picture from inside it out to 60, 40.
    QWidget* box = form2().DestinationPic.widget();
    const QPoint origin = form2().DestinationPic.clientOrigin();
    QTest::mousePress(box, Qt::LeftButton, {}, origin + QPoint(2, 2));
    QTest::mouseEvent(QTest::MouseMove, box, Qt::NoButton, {}, origin + QPoint(30, 20));
    QTest::mouseEvent(QTest::MouseMove, box, Qt::NoButton, {}, origin + QPoint(60, 40));
    QTest::mouseRelease(box, Qt::LeftButton, {}, origin + QPoint(60, 40));
    QCoreApplication::processEvents();
    const QImage image = shown();
    const int w = image.width(), h = image.height();
    ASSERT_GT(w, 30);
    ASSERT_GT(h, 20);
    // alpha.png stretched: red | half green over clear | blue.
    EXPECT_EQ(image.pixel(w / 4, h / 4), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(w / 4, 3 * h / 4), kBoxGrey);
    EXPECT_EQ(image.pixel(3 * w / 4, 3 * h / 4), qRgb(0, 0, 255));

    form3().Command1.press();
    QCoreApplication::processEvents();
    const auto written = picture::loadFile(windows_ / "RIZOZIRE.BMP");
    ASSERT_TRUE(written.ok()) << written.error().message;
    EXPECT_EQ(written->image().convertToFormat(QImage::Format_RGB32), image);
}

TEST_F(PhotoFolderTest, ChangeKestrelleInstallsThePhotographTheViewerShows) {
    askForExtraPictures(kEveryFormat);
    startProgram();
    clickFile("turned.jpg");
    ASSERT_TRUE(messages().empty());
    ASSERT_EQ(form2().DestinationPic.clientPixels(), QSize(48, 64));

    form3().Command1.press();
    QCoreApplication::processEvents();

    ASSERT_EQ(host_->wallpapers.size(), 1u);
    const auto written = picture::loadFile(windows_ / "RIZOZIRE.BMP");
    ASSERT_TRUE(written.ok()) << written.error().message;
    EXPECT_EQ(written->format(), picture::Format::Bitmap);
    EXPECT_EQ(written->image().convertToFormat(QImage::Format_RGB32), shown());
}

}  // namespace
}  // namespace kestrelle::testing
