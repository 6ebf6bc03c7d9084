// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer in a scaled placement: the viewer's client area taken as the
// screen, the picture fitted, filled or stretched to it as on a monitor of
// that shape (span as fill there); and the ways back to the classic two, a
// drag in the viewer (centred at the dragged size) and a click on Tile.

#include "platform/wallpaper/root_picture.h"
#include "tests/preview/preview_fixture.h"

#include <QPainter>
#include <QTest>

namespace kestrelle::testing {
namespace {

constexpr QRgb kTeal = qRgb(0, 128, 128);

class ScaledPreviewTest : public PreviewTest {
protected:
    void SetUp() override {
        PreviewTest::SetUp();
        ASSERT_TRUE(writeProfileString("colors", "Background", "0 128 128").ok());
    }

    static void choose(WallpaperScaling scaling) {
        forms::runHandler([scaling] { form3().ChoosePlacement(scaling, 0); });
    }

    // What a screen of the viewer's size shows.
    static QImage onAScreenLikeTheViewer(const QImage& picture, WallpaperScaling scaling) {
        return wallpaper::composeRootPicture(picture, form2().clientSize(), {}, false, kTeal, scaling);
    }
};

struct ScaledRow {
    const char* name;
    WallpaperScaling chosen;
    WallpaperScaling shown;
    QSize picture;
    QRect interior;  // where the scaled picture lies in the 341 x 118 viewer
};

class ScaledViewTest : public ScaledPreviewTest, public ::testing::WithParamInterface<ScaledRow> {};

TEST_P(ScaledViewTest, ShowsThePictureAsOnAScreenOfTheViewersShape) {
    const ScaledRow& row = GetParam();
    const QImage picture = quadrants(row.picture.width(), row.picture.height());
    startWith(picture);
    setViewerClient(341, 118);
    forms::runHandler([] { form3().ResizableChecked.setValue(0); });

    choose(row.chosen);

    EXPECT_EQ(form3().TileChecked.Value(), 0);
    EXPECT_EQ(boxGeometry(), row.interior);
    EXPECT_EQ(firstDifference(viewerPixels(), onAScreenLikeTheViewer(picture, row.shown)), "");
    // The frame goes round the scaled picture (its corner where the
    // Resizable handler's composition puts it, as for a centred picture),
    // and comes off it again.
    forms::runHandler([] { form3().ResizableChecked.setValue(1); });
    EXPECT_EQ(boxGeometry(), QRect(row.interior.topLeft(), row.interior.size() + QSize(2, 2)));
    forms::runHandler([] { form3().ResizableChecked.setValue(0); });
    EXPECT_EQ(firstDifference(viewerPixels(), onAScreenLikeTheViewer(picture, row.shown)), "");
    // The natural picture stays where it is, for the install and the stretch.
    EXPECT_EQ(form3().Picture1.Picture().size(), row.picture);
}

INSTANTIATE_TEST_SUITE_P(
    Placement, ScaledViewTest,
    ::testing::Values(
        // 100 x 50 in 341 x 118: 236 x 118 at 52.
        ScaledRow{"Fit", WallpaperScaling::Fit, WallpaperScaling::Fit, {100, 50}, {52, 0, 236, 118}},
        // 2000 x 500 in 341 x 118: 341 x 85 at 16.
        ScaledRow{"FitAWidePhoto", WallpaperScaling::Fit, WallpaperScaling::Fit, {2000, 500}, {0, 16, 341, 85}},
        ScaledRow{"Fill", WallpaperScaling::Fill, WallpaperScaling::Fill, {100, 50}, {0, 0, 341, 118}},
        ScaledRow{"Stretch", WallpaperScaling::Stretch, WallpaperScaling::Stretch, {100, 50}, {0, 0, 341, 118}},
        ScaledRow{"SpanIsFillOnOneScreen", WallpaperScaling::Span, WallpaperScaling::Fill, {100, 50},
                  {0, 0, 341, 118}}),
    RowName());

TEST_F(ScaledPreviewTest, AnotherPictureIsShownInTheSamePlacement) {
    writeBitmap("pics/b.bmp", quadrants(30, 90));
    startWith(quadrants(100, 50));
    setViewerClient(341, 118);
    forms::runHandler([] { form3().ResizableChecked.setValue(0); });
    choose(WallpaperScaling::Fit);

    forms::runHandler([] { form3().File1.setListIndex(1); });

    ASSERT_EQ(form3().Picture1.Picture().size(), QSize(30, 90));
    EXPECT_EQ(boxGeometry(), QRect(151, 0, 39, 118));
    EXPECT_EQ(firstDifference(viewerPixels(), onAScreenLikeTheViewer(quadrants(30, 90), WallpaperScaling::Fit)), "");
}

// A drag is the classic stretch, from the picture's natural size: the
// placement goes back to centred, at the dragged size.
TEST_F(ScaledPreviewTest, ADragGoesBackToCentredAtTheDraggedSize) {
    startWith(quadrants(100, 50));
    setViewerClient(341, 118);
    forms::runHandler([] { form3().ResizableChecked.setValue(0); });
    choose(WallpaperScaling::Fill);
    QWidget* box = form2().DestinationPic.widget();

    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseEvent(QTest::MouseMove, box, Qt::NoButton, {}, QPoint(30, 25));
    QTest::mouseEvent(QTest::MouseMove, box, Qt::NoButton, {}, QPoint(60, 40));
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(60, 40));
    QCoreApplication::processEvents();

    EXPECT_EQ(program().Scaling, WallpaperScaling::None);
    EXPECT_EQ(form3().TileChecked.Value(), 0);
    // 60 x 40 centred in 341 x 118: at 140 (140.5 to the even 140), 39.
    EXPECT_EQ(boxGeometry(), QRect(140, 39, 60, 40));
    QImage expected(341, 118, QImage::Format_RGB32);
    expected.fill(kTeal);
    {
        QPainter p(&expected);
        QImage stretched(60, 40, QImage::Format_RGB32);
        stretched.fill(kBoxGrey);  // the stretch leaves the last column and row to the box
        for (int y = 0; y < 39; ++y)
            for (int x = 0; x < 59; ++x)
                stretched.setPixel(x, y, quadrants(100, 50).pixel(nearestSource(x, 100, 59), nearestSource(y, 50, 39)));
        p.drawImage(140, 39, stretched);
    }
    EXPECT_EQ(firstDifference(viewerPixels(), expected), "");
}

TEST_F(ScaledPreviewTest, TheTileCheckBoxGoesBackToTheClassicPlacement) {
    const QImage picture = quadrants(100, 50);
    startWith(picture);
    setViewerClient(341, 118);
    forms::runHandler([] { form3().ResizableChecked.setValue(0); });
    choose(WallpaperScaling::Stretch);

    forms::runHandler([] { form3().TileChecked.setValue(1); });

    EXPECT_EQ(program().Scaling, WallpaperScaling::None);
    EXPECT_EQ(form2().DestinationPic.clientPixels(), QSize(100, 50));
    EXPECT_EQ(firstDifference(form2().client().persistentImage(),
                              wallpaper::composeRootPicture(picture, QSize(341, 118), {}, true, kTeal)),
              "");
}

}  // namespace
}  // namespace kestrelle::testing
