// SPDX-License-Identifier: GPL-3.0-or-later
// Photographs in the catalogue and in the hand-off to the paint program:
// the same drive walked with and without WIN.INI's [Kestrelle] ExtraPictures
// (the catalogue keeps its DIB files either way), a catalogue entry of a
// photograph previewed, and a photograph offered to the paint program
// through the clipboard, its name in capitals, as an icon is.

#include "app/program.h"
#include "main_window/catalogue.h"
#include "main_window/form3.h"
#include "platform/kernel/profile.h"
#include "preview/form2.h"
#include "preview/handoff.h"
#include "tests/formats/photo_fixtures.h"
#include "tests/main_window/main_window_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kestrelle::testing {
namespace {

using forms::runHandler;
using Names = std::vector<std::string>;

// Checks the catalogue list and the paint-program hand-off from the user's side: files go onto a
// simulated drive, the program starts, a row is selected, and the results are read from the forms
// and from what the host recorded. A test that wants more formats writes the profile entry before
// startProgram. The preview and hand-off tests clear the recorded message boxes just before the
// step they check, so the counts that follow belong to that step. Both hand-off tests end in one
// shared check, as the picture must arrive the same way from either list.
constexpr const char* kEveryFormat = "*.png;*.jpg;*.jpeg;*.webp;*.gif;*.tif;*.tiff";
constexpr QRgb kBoxGrey = qRgb(192, 192, 192);
// Starts with a space because it is appended straight to the file name: "ALPHA.PNG This image is
// not...".
const char* const kNotBitmapTail =
    " This image is not a .BMP file and can't be directly changed in Paintbrush.\n\nDo you want to start Paintbrush "
    "with the image in the clipboard ready for pasting to create a new file?";

class PhotoCatalogueTest : public MainWindowTest {
protected:
    // c:\pics holds a.bmp and one picture of each of today's formats,
    // c:\pics\old a DIB file, c:\ a text file.
    void SetUp() override {
        MainWindowTest::SetUp();
        writeBitmap("pics/a.bmp", pattern(20, 10));
        writeBitmap("pics/old/x.dib", pattern(5, 3));
        writeText("notes.txt", "no picture");
        for (const auto& fixture : photos::folderOfPhotos())
            photos::writeFile(driveC_ / "pics" / fixture.fileName, fixture.bytes);
        host_->programs["kolourpaint"] = "/usr/bin/kolourpaint";
    }

    // Copies the rows in list order. A row is the file name, two tabs and a number, as in
    // "x.dib\t\t3", and the tests compare whole rows.
    static Names entries() {
        Names out;
        for (int i = 0; i < form3().List1.ListCount(); ++i) out.push_back(form3().List1.List(i));
        return out;
    }
    static void showAllFiles() { runHandler([] { form3().ShowAllFiles.setValue(1); }); }
    // A row that is not found ends only this helper, because a fatal assertion returns from the
    // function it stands in; the calling test carries on.
    static void selectEntry(const std::string& entry) {
        const auto all = entries();
        const auto at = std::find(all.begin(), all.end(), entry);
        ASSERT_NE(at, all.end()) << entry;
        runHandler([i = static_cast<int>(at - all.begin())] { form3().List1.setListIndex(i); });
    }
    void expectTheNaturalPictureOffered(const std::string& capitals) {
        // The counts are asserted fatally so that the element 0 read after each of them exists.
        ASSERT_EQ(host_->messageBoxes.size(), 1u);
        EXPECT_EQ(host_->messageBoxes[0].text, capitals + kNotBitmapTail);
        ASSERT_EQ(host_->clipboardImages.size(), 1u);
        // One known opaque format lets the pixels be compared directly with qRgb values.
        const QImage clip = host_->clipboardImages[0].convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(clip.size(), QSize(6, 4));
        // alpha.png over the box's grey: red | half green over clear | blue.
        EXPECT_EQ(clip.pixel(0, 0), qRgb(255, 0, 0));
        // Pixel (0, 3) lies in the bottom left quadrant (x below 3, y from 2), which is fully
        // clear, so only the grey remains.
        EXPECT_EQ(clip.pixel(0, 3), kBoxGrey);
        EXPECT_EQ(clip.pixel(5, 3), qRgb(0, 0, 255));
        ASSERT_EQ(host_->launches.size(), 1u);
        EXPECT_EQ(host_->launches[0].program, "/usr/bin/kolourpaint");
        EXPECT_TRUE(host_->launches[0].arguments.empty());
    }
};

struct WalkRow {
    const char* name;
    const char* entry;  // nullptr: WIN.INI has none
    Names listed;
};

class PhotoWalkTest : public PhotoCatalogueTest, public ::testing::WithParamInterface<WalkRow> {};

TEST_P(PhotoWalkTest, ListsWhatThePatternAsksFor) {
    if (GetParam().entry) {
        ASSERT_TRUE(writeProfileString("Kestrelle", "ExtraPictures", GetParam().entry).ok());
    }
    startProgram();
    showAllFiles();
    // Order counts as well as content. With every format asked for, cut.jpeg and huge.png are
    // expected too: a damaged picture is still listed, and the walk raises no message about it.
    EXPECT_EQ(entries(), GetParam().listed);
    EXPECT_TRUE(host_->messageBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Drive, PhotoWalkTest,
    ::testing::Values(WalkRow{"WithoutTheEntry", nullptr, {"a.bmp\t\t2", "x.dib\t\t3"}},
                      WalkRow{"WithEveryFormat", kEveryFormat,
                              {"a.bmp\t\t2", "alpha.png\t\t2", "animated.gif\t\t2", "cut.jpeg\t\t2", "huge.png\t\t2",
                               "scan.tiff\t\t2", "still.webp\t\t2", "turned.jpg\t\t2", "x.dib\t\t3"}},
                      WalkRow{"WithJpegAlone", "*.jpg;*.jpeg",
                              {"a.bmp\t\t2", "cut.jpeg\t\t2", "turned.jpg\t\t2", "x.dib\t\t3"}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(PhotoCatalogueTest, ACatalogueEntryOfAPhotographPreviewsIt) {
    ASSERT_TRUE(writeProfileString("Kestrelle", "ExtraPictures", kEveryFormat).ok());
    startProgram();
    showAllFiles();
    host_->messageBoxes.clear();

    selectEntry("turned.jpg\t\t2");
    EXPECT_TRUE(host_->messageBoxes.empty());
    // The JPEG is stored as 64 x 48; its orientation 6 asks for a quarter turn, which swaps the
    // sides.
    EXPECT_EQ(form3().Picture1.clientPixels(), QSize(48, 64));

    selectEntry("cut.jpeg\t\t2");
    ASSERT_EQ(host_->messageBoxes.size(), 1u);
    EXPECT_EQ(host_->messageBoxes[0].text, "Can't load that picture.");
    EXPECT_EQ(form3().Picture1.clientPixels(), QSize(48, 64)) << "the previous picture stays";
}

TEST_F(PhotoCatalogueTest, APhotographGoesToThePaintProgramThroughTheClipboard) {
    ASSERT_TRUE(writeProfileString("Kestrelle", "ExtraPictures", kEveryFormat).ok());
    startProgram();
    runHandler([] { form3().File1.setListIndex(fileRow("alpha.png")); });
    host_->messageBoxes.clear();
    // The answer is set before the handler runs, ready for the question that the hand-off asks.
    host_->answers = {MessageAnswer::Yes};

    runHandler([] { HandOffSelectedFile(); });

    expectTheNaturalPictureOffered("ALPHA.PNG");
}

TEST_F(PhotoCatalogueTest, APhotographOfTheCatalogueGoesThroughTheClipboardToo) {
    ASSERT_TRUE(writeProfileString("Kestrelle", "ExtraPictures", kEveryFormat).ok());
    startProgram();
    showAllFiles();
    selectEntry("alpha.png\t\t2");
    // Selecting the entry comes before this, so the single box expected later can only be the
    // hand-off's question.
    host_->messageBoxes.clear();
    host_->answers = {MessageAnswer::Yes};

    runHandler([] { HandOffSelectedEntry(); });

    expectTheNaturalPictureOffered("ALPHA.PNG");
}

}  // namespace
}  // namespace kestrelle::testing
