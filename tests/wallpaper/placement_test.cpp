// SPDX-License-Identifier: GPL-3.0-or-later
// The scaled placements on the screen picture: where the picture lands on
// each monitor and what it covers, checked by spot pixels of a picture of
// four flat blocks (which any smooth scale keeps exact away from their
// edges); the part of a long picture a fill shows; the limits; and the
// picture a desktop is given to scale.

#include "platform/wallpaper/placement.h"
#include "platform/wallpaper/root_picture.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace kestrelle::wallpaper {
namespace {

constexpr QRgb kDesk = qRgb(0x10, 0x20, 0x30);
constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr QRgb kBlue = qRgb(0, 0, 255);
constexpr QRgb kYellow = qRgb(255, 255, 0);
constexpr QRgb kGreen = qRgb(0, 160, 0);

// 40 x 30: red, blue over yellow, green, each block 20 x 15.
QImage blocks() {
    QImage picture(40, 30, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 20, 15, kRed);
    painter.fillRect(20, 0, 20, 15, kBlue);
    painter.fillRect(0, 15, 20, 15, kYellow);
    painter.fillRect(20, 15, 20, 15, kGreen);
    return picture;
}

struct Spot {
    QPoint at;
    QRgb colour;
};

struct LayoutRow {
    const char* label;
    WallpaperScaling scaling;
    QSize screen;
    std::vector<QRect> monitors;
    std::vector<Spot> spots;
};

TEST(ScaledPlacement, LandsWhereEachMonitorShowsIt) {
    const QRect left(0, 0, 60, 40);
    const QRect right(60, 0, 100, 50);
    const std::vector<LayoutRow> rows = {
        // 40 x 30 on 100 x 50: fitted to 67 x 50 at x 16, the colour in the
        // 16 columns left and the 17 right of it; the blocks meet at x 49.5.
        {"fit, wider monitor",
         WallpaperScaling::Fit,
         {100, 50},
         {},
         {{{15, 25}, kDesk}, {{16, 5}, kRed}, {{47, 5}, kRed}, {{52, 5}, kBlue}, {{82, 44}, kGreen},
          {{83, 25}, kDesk}, {{99, 0}, kDesk}, {{30, 30}, kYellow}}},
        // On 50 x 100: 50 x 38 at y 31.
        {"fit, taller monitor",
         WallpaperScaling::Fit,
         {50, 100},
         {},
         {{{25, 30}, kDesk}, {{5, 31}, kRed}, {{45, 31}, kBlue}, {{5, 68}, kYellow}, {{25, 69}, kDesk}}},
        // Filled to 100 x 75, 13 rows cut off above: the blocks meet at y 24.5.
        {"fill crops top and bottom",
         WallpaperScaling::Fill,
         {100, 50},
         {},
         {{{0, 0}, kRed}, {{99, 0}, kBlue}, {{0, 20}, kRed}, {{0, 29}, kYellow}, {{99, 49}, kGreen}}},
        {"stretch to the monitor",
         WallpaperScaling::Stretch,
         {100, 50},
         {},
         {{{0, 0}, kRed}, {{48, 23}, kRed}, {{51, 23}, kBlue}, {{48, 26}, kYellow}, {{99, 49}, kGreen}}},
        // Each monitor its own fit: 53 x 40 at x 3 on the left one, 67 x 50
        // at x 76 on the right one.
        {"fit on two monitors of different sizes",
         WallpaperScaling::Fit,
         {160, 50},
         {left, right},
         {{{2, 20}, kDesk}, {{3, 0}, kRed}, {{55, 39}, kGreen}, {{57, 20}, kDesk}, {{10, 45}, kDesk},
          {{75, 20}, kDesk}, {{76, 0}, kRed}, {{142, 49}, kGreen}, {{143, 20}, kDesk}}},
        {"fill on two monitors",
         WallpaperScaling::Fill,
         {160, 50},
         {left, right},
         {{{0, 0}, kRed}, {{59, 0}, kBlue}, {{0, 39}, kYellow}, {{10, 45}, kDesk}, {{60, 0}, kRed}, {{159, 49}, kGreen}}},
        // One picture over the 160 x 50 round both: 160 x 120, 35 rows cut
        // off above, the blocks meeting at x 80 on the right monitor and
        // at y 25; below the shorter monitor, the colour.
        {"span across two monitors",
         WallpaperScaling::Span,
         {160, 50},
         {left, right},
         {{{0, 0}, kRed}, {{59, 20}, kRed}, {{59, 29}, kYellow}, {{76, 0}, kRed}, {{83, 0}, kBlue},
          {{159, 49}, kGreen}, {{10, 45}, kDesk}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const QImage root = composeRootPicture(blocks(), row.screen, row.monitors, false, kDesk, row.scaling);
        ASSERT_EQ(root.size(), row.screen);
        for (const Spot& spot : row.spots) {
            EXPECT_EQ(root.pixel(spot.at) & 0xFFFFFF, spot.colour & 0xFFFFFF)
                << "at " << spot.at.x() << "," << spot.at.y();
        }
    }
}

TEST(ScaledPlacement, AFillOfALongPictureScalesOnlyWhatTheAreaShows) {
    // A 10 x 100 gradient filled into 50 x 50 is 50 x 500 scaled, ten times
    // the area: the middle 50 rows alone are made, and they are what the
    // whole scaled picture would show there.
    QImage tall(10, 100, QImage::Format_RGB32);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 10; ++x) tall.setPixel(x, y, qRgb(y * 2, 255 - y * 2, x * 20));
    }
    const Placed placed = placeScaled(tall, QSize(50, 50), WallpaperScaling::Fill);
    ASSERT_EQ(placed.image.size(), QSize(50, 50));
    EXPECT_EQ(placed.at, QPoint(0, 0));
    const QImage whole = tall.scaled(50, 500, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).copy(0, 225, 50, 50);
    int worst = 0;
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 50; ++x) {
            const QRgb a = placed.image.pixel(x, y);
            const QRgb b = whole.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
        }
    }
    EXPECT_LE(worst, 3);

    // 1 x 40000 filled into the viewer would be 338 x 13,520,000 pixels,
    // of which the viewer shows less than half a row of the picture's
    // middle: green there, red everywhere else.
    QImage needle(1, 40000, QImage::Format_RGB32);
    for (int y = 0; y < 40000; ++y) needle.setPixel(0, y, y >= 19990 && y < 20010 ? kGreen : kRed);
    const Placed shown = placeScaled(needle, QSize(338, 152), WallpaperScaling::Fill);
    ASSERT_EQ(shown.image.size(), QSize(338, 152));
    for (const QPoint at : {QPoint(0, 0), QPoint(337, 0), QPoint(170, 76), QPoint(0, 151), QPoint(337, 151)})
        EXPECT_EQ(shown.image.pixel(at), kGreen) << at.x() << "," << at.y();
}

TEST(ScaledPlacement, ThePictureLimitsAreKeptAndNamed) {
    struct Row {
        const char* label;
        QSize picture;
        WallpaperScaling scaling;
        const char* limit;  // nullptr: within the limits
    };
    const std::vector<Row> rows = {
        {"a photograph filled", {6000, 4000}, WallpaperScaling::Fill, nullptr},
        {"a needle fitted", {1, 40000}, WallpaperScaling::Fit, nullptr},
        {"a needle stretched", {1, 40000}, WallpaperScaling::Stretch, nullptr},
        {"a needle filled: 1920 x 76800000", {1, 40000}, WallpaperScaling::Fill, "(67108863 pixels)"},
        {"a thread filled: 1920 x 19200000", {1, 10000}, WallpaperScaling::Fill, "(256 Mi pixels)"},
        {"a thread spanned", {1, 10000}, WallpaperScaling::Span, "(256 Mi pixels)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const Status checked = checkScaledSize(row.picture, QSize(1920, 1080), row.scaling);
        if (!row.limit) {
            EXPECT_TRUE(checked.ok()) << checked.error().message;
            continue;
        }
        ASSERT_FALSE(checked.ok());
        EXPECT_NE(checked.error().message.find(row.limit), std::string::npos) << checked.error().message;
        EXPECT_NE(checked.error().message.find("1920 x 1080 screen"), std::string::npos) << checked.error().message;
    }
}

TEST(ScaledPlacement, TheDesktopGetsNoMoreThanTheLargestMonitorShows) {
    QImage photo(600, 400, QImage::Format_RGB32);
    photo.fill(kGreen);
    struct Row {
        const char* label;
        QSize picture;
        QSize largest;
        WallpaperScaling scaling;
        QSize written;
    };
    const std::vector<Row> rows = {
        {"fill keeps the height it covers", {600, 400}, {192, 108}, WallpaperScaling::Fill, {192, 128}},
        {"fit keeps the height it fits", {600, 400}, {192, 108}, WallpaperScaling::Fit, {162, 108}},
        {"stretch keeps both sides it covers", {600, 400}, {192, 108}, WallpaperScaling::Stretch, {192, 128}},
        {"span over the rectangle round the monitors", {600, 400}, {384, 108}, WallpaperScaling::Span, {384, 256}},
        {"a smaller picture is not enlarged", {600, 400}, {1920, 1080}, WallpaperScaling::Fill, {600, 400}},
        {"a picture one side short is kept whole", {600, 400}, {300, 500}, WallpaperScaling::Fill, {600, 400}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const QImage picture = photo.copy(QRect(QPoint(0, 0), row.picture));
        const QImage written = pictureForScaling(picture, row.largest, row.scaling);
        EXPECT_EQ(written.size(), row.written);
        EXPECT_EQ(written.pixel(written.width() / 2, written.height() / 2), kGreen);
        if (row.written == row.picture) {
            EXPECT_EQ(written.cacheKey(), picture.cacheKey()) << "copied";
        }
    }
}

TEST(ScaledPlacement, AnAreaTakesTheLargestMonitorOrTheRectangleRoundThemAll) {
    const std::vector<QRect> monitors = {QRect(0, 0, 1280, 1024), QRect(1280, 200, 1920, 1080)};
    EXPECT_EQ(scaledArea(monitors, WallpaperScaling::Fill), QSize(1920, 1080));
    EXPECT_EQ(scaledArea(monitors, WallpaperScaling::Fit), QSize(1920, 1080));
    EXPECT_EQ(scaledArea(monitors, WallpaperScaling::Span), QSize(3200, 1280));
    EXPECT_TRUE(scaledArea({}, WallpaperScaling::Fill).isEmpty());
}

}  // namespace
}  // namespace kestrelle::wallpaper
