// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a picture into Picture1 and DestinationPic: the path built from
// folder and file name, the failure that keeps the previous picture, the
// metafile flag, and the empty picture that a first failing load leaves.

#include "platform/forms/std_picture.h"
#include "tests/preview/preview_fixture.h"

#include <QPainter>

#include <filesystem>

namespace kestrelle::testing {
namespace {

// Puts files on the fixture's drive C, loads them and checks the result in both places it lands:
// the raster of Picture1 through natural() and the retained image of DestinationPic through
// shownInBox(). Most tests begin with startWith, which leaves one good picture loaded, and then
// call LoadPreviewPicture themselves; the last one examines the load made by the program's start.
// Beside the pixels, the tests read the outer size of the box, the recorded message boxes and
// PreviewIsMetafile. This state carries over from one load to the next, so the order of the steps
// within a test matters.
class LoadPreviewPictureTest : public PreviewTest {
protected:
    // copy_file throws when the target already exists, so a test can copy to a given place only
    // once.
    void copySample(const std::string& sample, const std::string& relative) {
        const auto target = driveC_ / relative;
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(std::filesystem::path(KESTRELLE_SOURCE_DIR) / "samples" / sample, target);
    }
    static QImage natural() { return form3().Picture1.Picture().raster().convertToFormat(QImage::Format_RGB32); }
    // This image covers the box's drawing area without the frame, so it has the picture's own size
    // while boxGeometry() is two pixels larger each way when framed.
    static QImage shownInBox() { return form2().DestinationPic.surface().persistentImage(); }
};

struct PathCase {
    const char* name;
    const char* folder;
    QSize expected;  // c:\a.bmp is 20 × 10, c:\pics\a.bmp 30 × 15
};

class PathTest : public LoadPreviewPictureTest, public ::testing::WithParamInterface<PathCase> {};

// The two files share one name and differ in size, so the size tells which folder was read.
TEST_P(PathTest, JoinsFolderAndFileName) {
    const PathCase& c = GetParam();
    writeBitmap("a.bmp", pattern(20, 10));
    startWith(pattern(30, 15).mirrored(true, false));
    // Start from the other picture, so the load must replace it.
    LoadPreviewPicture(c.expected.width() == 20 ? "c:\\pics" : "c:\\", "a.bmp");

    // "c:\" already ends in a backslash and "c:\pics" does not: joined without one, the latter
    // would give c:\picsa.bmp, which does not exist, and the load would report a failure.
    LoadPreviewPicture(c.folder, "a.bmp");

    EXPECT_TRUE(host_->messageBoxes.empty());
    const QImage expected = c.expected.width() == 20 ? pattern(20, 10) : pattern(30, 15).mirrored(true, false);
    EXPECT_EQ(firstDifference(natural(), expected), "");
    EXPECT_EQ(firstDifference(shownInBox(), expected), "");
    // The frame of the Resizable option stays around the natural size.
    EXPECT_EQ(boxGeometry().size(), c.expected + QSize(2, 2));
}

INSTANTIATE_TEST_SUITE_P(Folders, PathTest,
                         ::testing::Values(PathCase{"root", "c:\\", QSize(20, 10)},
                                           PathCase{"folder", "c:\\pics", QSize(30, 15)},
                                           PathCase{"folder_with_backslash", "c:\\pics\\", QSize(30, 15)}),
                         RowName());

struct FailureCase {
    const char* name;
    const char* fileName;
    const char* content;  // nullptr: no such file
};

class FailureTest : public LoadPreviewPictureTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, ReportsAndKeepsThePreviousPictureAtItsNaturalSize) {
    const FailureCase& c = GetParam();
    const QImage picture = pattern(40, 30);
    startWith(picture);
    // A null content writes nothing, which leaves the name without a file.
    if (c.content) writeText(std::string("pics/") + c.fileName, c.content);
    // A stretch made in the viewer, which the failing load undoes.
    form2().StretchPreview(100, 60, 0);
    // The size must differ from the framed natural size, 42 × 32, or the check after the load
    // could not tell that the stretch was undone.
    ASSERT_EQ(boxGeometry().size(), QSize(100, 60));

    LoadPreviewPicture("c:\\pics", c.fileName);

    ASSERT_EQ(host_->messageBoxes.size(), 1u);
    EXPECT_EQ(host_->messageBoxes[0].text, "Can't load that picture.");
    EXPECT_EQ(host_->messageBoxes[0].caption, "Kestrelle Changer 4.0");
    EXPECT_EQ(host_->messageBoxes[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(host_->messageBoxes[0].icon, MessageIcon::None);
    EXPECT_EQ(firstDifference(natural(), picture), "");
    // The 40 × 30 picture plus one pixel of frame on each side.
    EXPECT_EQ(boxGeometry().size(), QSize(42, 32));
    EXPECT_EQ(firstDifference(shownInBox(), picture), "");
    EXPECT_EQ(program().PreviewIsMetafile, False);
    // The tiles that follow are of the previous picture.
    RenderDesktopPreview();
    // With 40 × 30 tiles, 45 % 40 = 5 and 35 % 30 = 5, so this point in the second column and row
    // repeats pixel 5, 5. Tiles of the 100 × 60 stretch would still have it inside the first one.
    // The OR fills the alpha byte, which is no part of the comparison.
    EXPECT_EQ(form2().client().persistentImage().pixel(45, 35) | 0xFF000000u, picture.pixel(5, 5));
}

INSTANTIATE_TEST_SUITE_P(
    Files, FailureTest,
    ::testing::Values(FailureCase{"missing", "missing.bmp", nullptr},
                      FailureCase{"not_a_picture", "notes.bmp", "These are not the pixels you are looking for.\r\n"},
                      FailureCase{"truncated_bitmap", "cut.bmp", "BM\x36\x10\0\0\0\0\0\0\x36\0\0\0\x28\0"}),
    RowName());

// `loads` and `expected` are separate because a name ending in .wmf gives True even when its load
// fails.
struct MetafileFlagCase {
    const char* name;
    const char* fileName;
    bool loads;
    Boolean expected;
};

class MetafileFlagTest : public LoadPreviewPictureTest, public ::testing::WithParamInterface<MetafileFlagCase> {};

// The flag follows the name, loaded or not, from either earlier state.
TEST_P(MetafileFlagTest, FollowsTheFileNameWhetherOrNotItLoads) {
    const MetafileFlagCase& c = GetParam();
    startWith(pattern(16, 16));
    copySample("shapes.wmf", "pics/shapes.wmf");
    writeText("pics/drawing.wmf", "not a metafile");
    // Setting the flag by hand to each value first shows that the load writes it, rather than
    // leaving a value that happens to match. The messages are cleared on each pass, or a failing
    // name would count two on the second.
    for (const Boolean before : {True, False}) {
        program().PreviewIsMetafile = before;
        host_->messageBoxes.clear();
        LoadPreviewPicture("c:\\pics", c.fileName);
        EXPECT_EQ(program().PreviewIsMetafile, c.expected) << "from " << before;
        EXPECT_EQ(host_->messageBoxes.size(), c.loads ? 0u : 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Names, MetafileFlagTest,
                         ::testing::Values(MetafileFlagCase{"metafile", "shapes.wmf", true, True},
                                           MetafileFlagCase{"damaged_metafile", "drawing.wmf", false, True},
                                           MetafileFlagCase{"missing_metafile", "gone.wmf", false, True},
                                           MetafileFlagCase{"bitmap", "a.bmp", true, False},
                                           MetafileFlagCase{"missing_bitmap", "gone.bmp", false, False}),
                         RowName());

TEST_F(LoadPreviewPictureTest, MetafileIsShownAtItsNaturalSize) {
    startWith(pattern(16, 16));
    copySample("shapes.wmf", "pics/shapes.wmf");
    // Without the frame the outer size of the box equals the picture's size, with no two pixels to
    // add.
    form3().ResizableChecked.setValue(0);

    LoadPreviewPicture("c:\\pics", "shapes.wmf");

    const QSize size = form3().Picture1.Picture().size();
    EXPECT_EQ(size, QSize(160, 120));
    EXPECT_EQ(boxGeometry().size(), size);
    QImage expected(size, QImage::Format_RGB32);
    expected.fill(kBoxGrey);
    {
        // The inner block ends the painter before the image is read.
        QPainter p(&expected);
        form3().Picture1.Picture().draw(p, QRect(QPoint(0, 0), size));
    }
    EXPECT_EQ(firstDifference(shownInBox(), expected), "");
}

// A first load that fails leaves no picture at all: tiled, the viewer is
// cleared and shows "?!" in its text colour; centred, only the desktop colour.
TEST_F(LoadPreviewPictureTest, EmptyPictureShowsQuestionMarksWhenTiledAndTheDesktopWhenCentred) {
    // A white desktop, set before the program starts, leaves the text as the main source of dark
    // pixels.
    ASSERT_NE(WriteProfileString("colors", "Background", "255 255 255"), 0);
    writeText("pics/a.bmp", "not a bitmap");
    // startWith would overwrite the bad a.bmp with a good picture, so the program is started
    // directly.
    startProgram();
    ASSERT_EQ(host_->messageBoxes.size(), 1u);
    EXPECT_EQ(host_->messageBoxes[0].text, "Can't load that picture.");
    ASSERT_TRUE(form3().Picture1.Picture().empty());
    setViewerClient(200, 100);

    const QImage tiled = viewerPixels();
    int dark = 0;
    for (int y = 0; y < tiled.height(); ++y)
        for (int x = 0; x < tiled.width(); ++x) {
            if (qGray(tiled.pixel(x, y)) >= 128) continue;
            EXPECT_TRUE(x < 40 && y < 30) << "dark pixel at " << x << "," << y;
            ++dark;
        }
    // The empty box's 2 × 2 frame can account for at most four dark pixels, so a fifth must come
    // from the text.
    EXPECT_GT(dark, 4) << "no \"?!\" in the top-left corner";

    form3().TileChecked.setValue(0);
    QImage desktop(200, 100, QImage::Format_RGB32);
    desktop.fill(qRgb(255, 255, 255));
    EXPECT_EQ(firstDifference(form2().client().persistentImage(), desktop), "");
    // On the screen, nothing but the empty box's frame stands on it.
    const QImage centred = viewerPixels();
    const QRect box = boxGeometry();
    // An interior of 0 × 0 with one pixel of frame on each side.
    EXPECT_EQ(box.size(), QSize(2, 2));
    for (int y = 0; y < centred.height(); ++y)
        for (int x = 0; x < centred.width(); ++x)
            if (!box.contains(x, y)) {
                // ASSERT stops at the first wrong pixel; EXPECT could report nearly all of the 200
                // × 100.
                ASSERT_EQ(centred.pixel(x, y), 0xFFFFFFFFu) << "at " << x << "," << y;
            }
}

}  // namespace
}  // namespace kestrelle::testing
