// SPDX-License-Identifier: GPL-3.0-or-later
// Stretching the picture in the viewer with the mouse, driven by mouse
// events on DestinationPic: the edge and area limits, kept proportions, the
// smallest box, metafiles, Timer1 during the drag, and the retained image
// that the release leaves behind.

#include "platform/forms/std_picture.h"
#include "platform/picture/picture.h"
#include "tests/preview/preview_fixture.h"

#include <QPainter>
#include <QTest>

#include <filesystem>

namespace kestrelle::testing {
namespace {

class ViewerStretchTest : public PreviewTest {
protected:
    static QWidget* box() { return form2().DestinationPic.widget(); }
    // Mouse positions are given in the client area of DestinationPic, as
    // its handlers receive them; the widget's own start at the border.
    static QPoint at(QPoint client) { return client + form2().DestinationPic.clientOrigin(); }
    static void press(QPoint client, Qt::KeyboardModifiers keys = {}) {
        QTest::mousePress(box(), Qt::LeftButton, keys, at(client));
    }
    static void moveTo(QPoint client, Qt::KeyboardModifiers keys = {}) {
        QTest::mouseEvent(QTest::MouseMove, box(), Qt::NoButton, keys, at(client));
    }
    static void release(QPoint client, Qt::KeyboardModifiers keys = {}) {
        QTest::mouseRelease(box(), Qt::LeftButton, keys, at(client));
    }
    static void drag(QPoint from, QPoint to, Qt::KeyboardModifiers keys = {}) {
        press(from, keys);
        moveTo((from + to) / 2, keys);
        moveTo(to, keys);
        release(to, keys);
    }

    static const QImage& retained() { return form2().DestinationPic.surface().persistentImage(); }

    // `picture` stretched by nearest neighbour into dest, laid over `under`
    // (the box's client area) from its top-left corner, clipped to it.
    QImage stretchedOver(const QImage& under, const QImage& picture, QSize dest) const {
        QImage img = under.copy();
        for (int y = 0; y < std::min(dest.height(), img.height()); ++y)
            for (int x = 0; x < std::min(dest.width(), img.width()); ++x)
                img.setPixel(x, y,
                             picture.pixel(nearestSource(x, picture.width(), dest.width()),
                                           nearestSource(y, picture.height(), dest.height())));
        return img;
    }
    // The box's own grey, which a stretch leaves in its last column and row.
    static QImage boxGrey(QSize client) {
        QImage img(client, QImage::Format_RGB32);
        img.fill(kBoxGrey);
        return img;
    }
    // The box's client area before any stretch: its picture at natural size
    // from the top-left on the box's grey.
    static QImage naturalClient(const QImage& picture, QSize client) {
        QImage img(client, QImage::Format_RGB32);
        img.fill(kBoxGrey);
        QPainter p(&img);
        p.drawImage(0, 0, picture);
        return img;
    }
};

struct EdgeCase {
    const char* name;
    QPoint place;  // outer top-left of DestinationPic
    QSize viewer;  // client area
    QPoint to;     // release point
    QSize expected;
};

class EdgeTest : public ViewerStretchTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(EdgeTest, StretchEndsAtTheViewersEdges) {
    const EdgeCase& c = GetParam();
    startWith(pattern(100, 50));
    setViewerClient(c.viewer.width(), c.viewer.height());
    form2().DestinationPic.Move(c.place.x(), c.place.y());

    drag(QPoint(20, 20), c.to);

    EXPECT_EQ(boxGeometry(), QRect(c.place, c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Limits, EdgeTest,
    ::testing::Values(EdgeCase{"right_edge", {10, 20}, {330, 130}, {400, 40}, {320, 40}},
                      EdgeCase{"bottom_edge", {10, 20}, {330, 130}, {60, 200}, {60, 110}},
                      EdgeCase{"both_edges", {10, 20}, {330, 130}, {900, 900}, {320, 110}},
                      EdgeCase{"exactly_at_the_edges", {10, 20}, {330, 130}, {320, 110}, {320, 110}},
                      EdgeCase{"left_of_the_viewer", {-50, -30}, {330, 130}, {500, 170}, {380, 160}}),
    RowName());

// A 1024 × 768 picture centred in 338 × 130 sits at -343, -319; a drag to
// 681, 400 stays within the edges but its area 272400 is over 180000, so the
// box becomes 554 × 325 and the picture is stretched into 553 × 324 of it.
TEST_F(ViewerStretchTest, LargeDragIsLimitedToTheLargestAreaAndCapturedOnRelease) {
    const QImage picture = pattern(1024, 768);
    startWith(picture);
    setViewerClient(338, 130);
    form3().ResizableChecked.setValue(0);
    form3().TileChecked.setValue(0);
    ASSERT_EQ(boxGeometry(), QRect(-343, -319, 1024, 768));
    ASSERT_TRUE(form3().Timer1.Enabled());

    press(QPoint(400, 350));
    EXPECT_FALSE(form3().Timer1.Enabled());
    EXPECT_NE(form2().Dragging, False);
    moveTo(QPoint(600, 380));
    EXPECT_FALSE(form3().Timer1.Enabled());
    moveTo(QPoint(681, 400));
    EXPECT_EQ(boxGeometry(), QRect(-343, -319, 554, 325));
    release(QPoint(681, 400));
    EXPECT_TRUE(form3().Timer1.Enabled());
    EXPECT_EQ(form2().Dragging, False);
    EXPECT_TRUE(form2().DestinationPic.AutoRedraw());

    // The retained image holds the stretch (the last column and row are
    // the box's own, not drawn by it).
    ASSERT_EQ(retained().size(), QSize(554, 325));
    const QImage stretched = stretchedOver(retained(), picture, QSize(553, 324));
    EXPECT_EQ(firstDifference(retained(), stretched), "");
    EXPECT_NE(retained().pixel(300, 200), picture.pixel(300, 200));

    // The composition after the release centres the stretched box:
    // 169 - 277 = -108 and 65 - 162.5 = -97.5, which rounds to -98.
    EXPECT_EQ(program().PreviewLeft, -108);
    EXPECT_EQ(program().PreviewTop, -98);
    EXPECT_EQ(boxGeometry(), QRect(-108, -98, 554, 325));
    const QImage shown = viewerPixels();
    EXPECT_EQ(firstDifference(shown, retained().copy(108, 98, 338, 130)), "");
}

struct KeepCase {
    const char* name;
    Qt::KeyboardModifiers keys;
    QPoint to;
    QSize expected;
};

class KeepProportionsTest : public ViewerStretchTest, public ::testing::WithParamInterface<KeepCase> {};

// A 200 × 100 picture dragged with Shift, Ctrl or Alt keeps its proportions:
// the largest 2 : 1 box inside the drag.
TEST_P(KeepProportionsTest, StretchesIntoTheLargestBoxOfThePicturesProportions) {
    const KeepCase& c = GetParam();
    const QImage picture = quadrants(200, 100);
    startWith(picture);
    setViewerClient(400, 200);
    form3().ResizableChecked.setValue(0);
    ASSERT_EQ(boxGeometry(), QRect(0, 0, 200, 100));

    drag(QPoint(30, 30), c.to, c.keys);

    EXPECT_EQ(boxGeometry(), QRect(QPoint(0, 0), c.expected));
    const QSize dest = c.expected - QSize(1, 1);
    EXPECT_EQ(firstDifference(retained(), stretchedOver(boxGrey(c.expected), picture, dest)), "");
    // The tiles are made from the stretched picture.
    const QImage& tiles = form2().client().persistentImage();
    EXPECT_EQ(firstDifference(tiles.copy(QRect(QPoint(c.expected.width(), 0), c.expected)), retained()), "");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeepProportionsTest,
    ::testing::Values(KeepCase{"shift", Qt::ShiftModifier, {150, 150}, {150, 75}},
                      KeepCase{"ctrl", Qt::ControlModifier, {150, 150}, {150, 75}},
                      KeepCase{"alt", Qt::AltModifier, {150, 150}, {150, 75}},
                      KeepCase{"shift_wide_drag", Qt::ShiftModifier, {300, 60}, {120, 60}},
                      KeepCase{"no_key", Qt::NoModifier, {150, 150}, {150, 150}}),
    RowName());

struct SmallestCase {
    const char* name;
    bool framed;
};

class SmallestBoxTest : public ViewerStretchTest, public ::testing::WithParamInterface<SmallestCase> {};

// A drag to 3 × 2 gives a 6 × 6 box; the picture goes into 5 × 5 of it.
// Unframed, the last column and row keep the box's grey; framed, the client
// area is 4 × 4 and all of it is stretched picture.
TEST_P(SmallestBoxTest, SmallDragGivesSixBySixWithTheStretchOnePixelShort) {
    const SmallestCase& c = GetParam();
    const QImage picture = quadrants(4, 4);
    startWith(picture);
    setViewerClient(200, 100);
    if (!c.framed) form3().ResizableChecked.setValue(0);

    drag(QPoint(1, 1), QPoint(3, 2));

    EXPECT_EQ(boxGeometry().size(), QSize(6, 6));
    const QSize client = c.framed ? QSize(4, 4) : QSize(6, 6);
    ASSERT_EQ(retained().size(), client);
    EXPECT_EQ(firstDifference(retained(), stretchedOver(boxGrey(client), picture, QSize(5, 5))), "");
    if (!c.framed) {
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(retained().pixel(5, i), kBoxGrey) << "column 5, row " << i;
            EXPECT_EQ(retained().pixel(i, 5), kBoxGrey) << "row 5, column " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Frame, SmallestBoxTest,
                         ::testing::Values(SmallestCase{"unframed", false}, SmallestCase{"framed", true}),
                         RowName());

// A metafile is not stretched on press or release: the press leaves the
// box as it is, every move redraws the metafile to fit the new box, and the
// release keeps the size of the last move.
TEST_F(ViewerStretchTest, MetafileIsRedrawnToFitOnMovesOnly) {
    startWith(pattern(16, 16));
    std::filesystem::copy_file(std::filesystem::path(KESTRELLE_SOURCE_DIR) / "samples" / "shapes.wmf",
                               driveC_ / "pics" / "shapes.wmf");
    setViewerClient(400, 200);
    form3().ResizableChecked.setValue(0);
    LoadPreviewPicture("c:\\pics", "shapes.wmf");
    ASSERT_EQ(program().PreviewIsMetafile, True);
    ASSERT_EQ(boxGeometry(), QRect(0, 0, 160, 120));

    press(QPoint(40, 30));
    EXPECT_EQ(boxGeometry(), QRect(0, 0, 160, 120));
    EXPECT_FALSE(form3().Timer1.Enabled());

    moveTo(QPoint(100, 50));
    EXPECT_EQ(boxGeometry(), QRect(0, 0, 100, 50));
    QImage fitted(100, 50, QImage::Format_RGB32);
    fitted.fill(kBoxGrey);
    {
        QPainter p(&fitted);
        form3().Picture1.Picture().draw(p, QRect(0, 0, 100, 50));
    }
    EXPECT_EQ(firstDifference(form2().DestinationPic.surface().screenImage(), fitted), "");
    EXPECT_NE(firstDifference(fitted, naturalClient(form3().Picture1.Picture().raster(), QSize(100, 50))), "")
        << "the fitted drawing does not differ from the natural one";

    release(QPoint(130, 90));
    EXPECT_EQ(boxGeometry(), QRect(0, 0, 100, 50));
    EXPECT_EQ(firstDifference(retained(), fitted), "");
    EXPECT_TRUE(form3().Timer1.Enabled());
}

// Removing the frame after a stretch and adding it again keeps the
// stretched picture, which the tiles and the wallpaper are made of.
TEST_F(ViewerStretchTest, ResizableOffAndOnKeepsTheStretchedPicture) {
    const QImage picture = quadrants(200, 100);
    startWith(picture);
    setViewerClient(400, 200);
    drag(QPoint(30, 30), QPoint(150, 150));
    ASSERT_EQ(boxGeometry(), QRect(-1, -1, 150, 150));
    const QImage stretched = retained().copy();
    ASSERT_EQ(stretched.size(), QSize(148, 148));

    form3().ResizableChecked.setValue(0);
    EXPECT_EQ(boxGeometry(), QRect(0, 0, 148, 148));
    EXPECT_EQ(firstDifference(retained(), stretched), "");

    form3().ResizableChecked.setValue(1);
    EXPECT_EQ(boxGeometry(), QRect(-1, -1, 150, 150));
    EXPECT_EQ(firstDifference(retained(), stretched), "");
    EXPECT_EQ(firstDifference(form2().client().persistentImage().copy(148, 0, 148, 148), stretched), "");
}

struct NoProportionsCase {
    const char* name;
    void (*emptyPicture1)();
};

class NoProportionsTest : public ViewerStretchTest, public ::testing::WithParamInterface<NoProportionsCase> {};

// A Picture1 without height has no proportions to keep: a drag with Shift
// stretches to the drag's own size.
TEST_P(NoProportionsTest, KeptProportionsAreSkippedAndTheDragIsTakenAsItIs) {
    startWith(pattern(40, 30));
    setViewerClient(400, 200);
    form3().ResizableChecked.setValue(0);
    GetParam().emptyPicture1();
    ASSERT_EQ(form3().Picture1.Height(), 0);

    drag(QPoint(5, 5), QPoint(100, 50), Qt::ShiftModifier);

    EXPECT_EQ(boxGeometry(), QRect(0, 0, 100, 50));
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, NoProportionsTest,
    ::testing::Values(NoProportionsCase{"height_0", [] { form3().Picture1.setHeight(0); }},
                      NoProportionsCase{"no_picture", [] { form3().Picture1.setPicture(forms::StdPicture()); }}),
    RowName());

// A white block over blue: a line of the natural picture left in the last
// column or row shows.
QImage whiteOverBlue(int width, int height) {
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(qRgb(0, 0, 255));
    for (int y = 0; y < height / 2; ++y)
        for (int x = 0; x < width / 2; ++x) img.setPixel(x, y, qRgb(255, 255, 255));
    return img;
}

struct InstallCase {
    const char* name;
    QSize picture;
    QSize box;           // the box's outer size after the drag
    bool framedForDrag;  // Resizable during the drag
    int resizableAfter;  // Resizable at install: -1 unchanged, else the value set after the drag
    int tile;
};

class StretchInstallTest : public ViewerStretchTest, public ::testing::WithParamInterface<InstallCase> {
protected:
    // What the viewer shows of the box's drawing area.
    static QImage shownInViewer() {
        const forms::PictureBox& box = form2().DestinationPic;
        const QRect client(box.pixelGeometry().topLeft() + box.clientOrigin(), box.clientPixels());
        const QRect visible = client.intersected(QRect(QPoint(0, 0), form2().clientSize()));
        EXPECT_EQ(visible, client) << "the box's drawing area is not all inside the viewer";
        return viewerPixels().copy(visible);
    }
};

// Whatever the frame did before, during or after the drag, the viewer shows
// the stretched picture and "Change Kestrelle" writes exactly that.
TEST_P(StretchInstallTest, WrittenBitmapIsWhatTheViewerShowsAndTheStretchedPicture) {
    const InstallCase& c = GetParam();
    const QImage picture = whiteOverBlue(c.picture.width(), c.picture.height());
    startWith(picture);
    setViewerClient(400, 200);
    form3().TileChecked.setValue(c.tile);
    form3().ResizableChecked.setValue(c.framedForDrag ? 1 : 0);

    drag(QPoint(20, 20), QPoint(c.box.width(), c.box.height()));
    ASSERT_EQ(boxGeometry().size(), c.box);
    if (c.resizableAfter >= 0) form3().ResizableChecked.setValue(c.resizableAfter);
    form3().Command1.press();
    QCoreApplication::processEvents();

    // Without the frame the box's last column and row are its own grey (the
    // stretch goes into one pixel less); with it the box's drawing area is
    // two pixels smaller than the box, and all of it is stretched picture.
    const QSize client = c.framedForDrag ? c.box - QSize(2, 2) : c.box;
    const QImage expected = stretchedOver(boxGrey(client), picture, c.box - QSize(1, 1));
    EXPECT_EQ(firstDifference(shownInViewer(), expected), "");
    EXPECT_TRUE(host_->messageBoxes.empty());
    auto written = picture::loadFile(windows_ / "RIZOZIRE.BMP");
    ASSERT_TRUE(written) << written.error().message;
    EXPECT_EQ(firstDifference(written->image().convertToFormat(QImage::Format_RGB32), expected), "");
}

INSTANTIATE_TEST_SUITE_P(
    Orders, StretchInstallTest,
    ::testing::Values(InstallCase{"unframed_shrink", {200, 100}, {150, 80}, false, -1, 1},
                      InstallCase{"unframed_shrink_centred", {200, 100}, {150, 80}, false, -1, 0},
                      InstallCase{"unframed_odd_sizes", {97, 61}, {41, 33}, false, -1, 1},
                      InstallCase{"unframed_wider_and_lower", {200, 40}, {120, 90}, false, -1, 1},
                      InstallCase{"unframed_grow", {60, 30}, {173, 91}, false, -1, 0},
                      InstallCase{"unframed_then_frame_on", {200, 100}, {150, 80}, false, 1, 1},
                      InstallCase{"framed_then_frame_off", {200, 100}, {150, 80}, true, 0, 1},
                      InstallCase{"framed", {200, 100}, {150, 80}, true, -1, 0}),
    RowName());

}  // namespace
}  // namespace kestrelle::testing
