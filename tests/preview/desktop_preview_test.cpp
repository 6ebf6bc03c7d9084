// SPDX-License-Identifier: GPL-3.0-or-later
// The composition of the viewer, checked on what the viewer shows: the
// picture centred on the desktop colour, the picture repeated as tiles, and
// the frame that the Resizable option adds and removes.

#include "platform/forms/surface.h"
#include "platform/gdi/gdi_functions.h"
#include "tests/preview/preview_fixture.h"

#include <QPainter>

namespace kestrelle::testing {
namespace {

class DesktopPreviewTest : public PreviewTest {};

// The viewer's retained image, every pixel repeated from `tile` from the top-left.
QImage tiledOver(const QImage& tile, QSize client) {
    QImage img(client, QImage::Format_RGB32);
    for (int y = 0; y < client.height(); ++y)
        for (int x = 0; x < client.width(); ++x) img.setPixel(x, y, tile.pixel(x % tile.width(), y % tile.height()));
    return img;
}

void drawFrame(QImage& img, const QRect& outer) {
    QPainter p(&img);
    p.setPen(QColor(0, 0, 0));
    p.drawRect(outer.adjusted(0, 0, -1, -1));
}

struct CentredCase {
    const char* name;
    bool framed;
};

class CentredTest : public DesktopPreviewTest, public ::testing::WithParamInterface<CentredCase> {};

// 341 × 118 with a 75 × 50 picture: the centre 170.5 rounds to 170 and the
// left edge 132.5 to 132, both to the even neighbour.
TEST_P(CentredTest, PlacesThePictureAtTheRoundedCentreOnTheDesktopColour) {
    const CentredCase& c = GetParam();
    ASSERT_NE(WriteProfileString("colors", "Background", "0 128 128"), 0);
    const QImage picture = pattern(75, 50);
    startWith(picture);
    setViewerClient(341, 118);
    if (!c.framed) form3().ResizableChecked.setValue(0);

    form3().TileChecked.setValue(0);

    EXPECT_EQ(program().PreviewLeft, 132);
    EXPECT_EQ(program().PreviewTop, 34);
    const QRect interior(132, 34, 75, 50);
    EXPECT_EQ(boxGeometry(), c.framed ? interior.adjusted(-1, -1, 1, 1) : interior);

    QImage expected(341, 118, QImage::Format_RGB32);
    expected.fill(qRgb(0, 128, 128));
    {
        QPainter p(&expected);
        p.drawImage(interior.topLeft(), picture);
    }
    if (c.framed) drawFrame(expected, interior.adjusted(-1, -1, 1, 1));
    EXPECT_EQ(firstDifference(viewerPixels(), expected), "");
    // Behind the picture the whole client area took the desktop colour.
    QImage desktop(341, 118, QImage::Format_RGB32);
    desktop.fill(qRgb(0, 128, 128));
    EXPECT_EQ(firstDifference(form2().client().persistentImage(), desktop), "");
}

INSTANTIATE_TEST_SUITE_P(Frame, CentredTest,
                         ::testing::Values(CentredCase{"framed", true}, CentredCase{"unframed", false}),
                         RowName());

// 341 × 118 with a 100 × 50 picture: four columns at 0, 100, 200, 300 in
// three rows at 0, 50, 100, the last column and row cut by the client area.
TEST_F(DesktopPreviewTest, TilesFromTheTopLeftAndClipsTheLastColumnAndRow) {
    const QImage picture = pattern(100, 50);
    startWith(picture);
    // As started: tiled, whatever the viewer's size.
    EXPECT_EQ(firstDifference(form2().client().persistentImage(), tiledOver(picture, form2().clientSize())), "");
    setViewerClient(341, 118);
    // Paint the viewer over so that every tile must be drawn afresh.
    form2().client().setFillColor(qRgb(255, 0, 255));
    PatBlt(form2().hDC(), 0, 0, 341, 118, PATCOPY);

    RenderDesktopPreview();

    EXPECT_EQ(program().PreviewLeft, 0);
    EXPECT_EQ(program().PreviewTop, 0);
    const QImage tiles = tiledOver(picture, QSize(341, 118));
    EXPECT_EQ(firstDifference(form2().client().persistentImage(), tiles), "");
    // The framed picture covers the first tile exactly, its frame around it.
    EXPECT_EQ(boxGeometry(), QRect(-1, -1, 102, 52));
    QImage shown = tiles;
    drawFrame(shown, QRect(-1, -1, 102, 52));
    EXPECT_EQ(firstDifference(viewerPixels(), shown), "");
}

TEST_F(DesktopPreviewTest, SwitchingToCentredAndBackToTiledPutsTheFrameOverTheFirstTile) {
    const QImage picture = pattern(75, 50);
    startWith(picture);
    setViewerClient(341, 118);
    form3().TileChecked.setValue(0);
    ASSERT_EQ(boxGeometry(), QRect(131, 33, 77, 52));

    form3().TileChecked.setValue(1);

    EXPECT_EQ(boxGeometry(), QRect(-1, -1, 77, 52));
    EXPECT_EQ(firstDifference(form2().client().persistentImage(), tiledOver(picture, QSize(341, 118))), "");
}

struct ResizableCase {
    const char* name;
    bool tiled;
    QRect framed;       // outer place with the frame, before
    QRect unframed;     // outer place without it
    QRect framedAgain;  // outer place with the frame again
};

class ResizableTest : public DesktopPreviewTest, public ::testing::WithParamInterface<ResizableCase> {};

// The handler adds or removes the frame around the interior, places the
// frame, then composes: tiled, the composition leaves the box where it is;
// centred, it moves the box's outer corner to the centred place.
TEST_P(ResizableTest, OffAndOnAgainGivesTheFormerSizeAndTheComposedPlace) {
    const ResizableCase& c = GetParam();
    const QImage picture = pattern(75, 50);
    startWith(picture);
    setViewerClient(341, 118);
    if (!c.tiled) form3().TileChecked.setValue(0);
    ASSERT_EQ(boxGeometry(), c.framed);

    form3().ResizableChecked.setValue(0);
    EXPECT_EQ(boxGeometry(), c.unframed);
    EXPECT_EQ(form2().DestinationPic.BorderStyle(), 0);
    EXPECT_EQ(firstDifference(form2().DestinationPic.surface().persistentImage(), picture), "");

    form3().ResizableChecked.setValue(1);
    EXPECT_EQ(boxGeometry(), c.framedAgain);
    EXPECT_EQ(form2().DestinationPic.BorderStyle(), 1);
    EXPECT_EQ(firstDifference(form2().DestinationPic.surface().persistentImage(), picture), "");
    EXPECT_EQ(program().PreviewLeft, c.tiled ? 0 : 132);
    EXPECT_EQ(program().PreviewTop, c.tiled ? 0 : 34);
}

INSTANTIATE_TEST_SUITE_P(Modes, ResizableTest,
                         ::testing::Values(ResizableCase{"tiled", true, QRect(-1, -1, 77, 52), QRect(0, 0, 75, 50),
                                                         QRect(-1, -1, 77, 52)},
                                           ResizableCase{"centred", false, QRect(131, 33, 77, 52),
                                                         QRect(132, 34, 75, 50), QRect(132, 34, 77, 52)}),
                         RowName());

}  // namespace
}  // namespace kestrelle::testing
