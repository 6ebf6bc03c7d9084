// SPDX-License-Identifier: GPL-3.0-or-later
// The screen picture for the root window, checked pixel by pixel against
// where each copy of the picture should be.

#include "platform/wallpaper/root_picture.h"

#include <gtest/gtest.h>

namespace kestrelle::wallpaper {
namespace {

constexpr QRgb kDesk = qRgb(0x10, 0x20, 0x30);

// 5 x 3, every pixel different and none the desktop colour.
QImage smallPicture() {
    QImage picture(5, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) picture.setPixel(x, y, qRgb(200 + x, 100 + y, 50));
    }
    return picture;
}

// One copy of the picture with its top-left corner at `at`, seen only
// inside `clip`.
struct Placement {
    QPoint at;
    QRect clip;
};

void expectPlacements(const QImage& root, const QImage& picture, const std::vector<Placement>& placements) {
    for (int y = 0; y < root.height(); ++y) {
        for (int x = 0; x < root.width(); ++x) {
            QRgb expected = kDesk;
            for (const auto& p : placements) {
                QPoint inPicture = QPoint(x, y) - p.at;
                if (p.clip.contains(x, y) && picture.rect().contains(inPicture)) {
                    expected = picture.pixel(inPicture);
                }
            }
            ASSERT_EQ(root.pixel(x, y), expected) << "at " << x << "," << y;
        }
    }
}

TEST(RootPicture, CentredOnEachMonitorOnTheColour) {
    const QImage picture = smallPicture();
    const QSize screen(20, 10);
    const QRect whole(0, 0, 20, 10);
    struct Row {
        const char* label;
        std::vector<QRect> monitors;
        std::vector<Placement> expected;
    };
    const std::vector<Row> rows = {
        {"no monitor list: the whole screen", {}, {{{7, 3}, whole}}},
        {"one monitor covering the screen", {whole}, {{{7, 3}, whole}}},
        {"two monitors side by side",
         {QRect(0, 0, 12, 10), QRect(12, 0, 8, 10)},
         {{{3, 3}, QRect(0, 0, 12, 10)}, {{13, 3}, QRect(12, 0, 8, 10)}}},
        {"a monitor below and offset", {QRect(4, 4, 9, 6)}, {{{6, 5}, QRect(4, 4, 9, 6)}}},
        // 5 - 4 = 1 column too many: the corner is half of -1 rounded down,
        // and nothing spills onto the monitor beside it.
        {"a monitor narrower than the picture",
         {QRect(0, 0, 4, 10), QRect(4, 0, 16, 10)},
         {{{-1, 3}, QRect(0, 0, 4, 10)}, {{9, 3}, QRect(4, 0, 16, 10)}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const QImage root = composeRootPicture(picture, screen, row.monitors, false, kDesk);
        ASSERT_EQ(root.size(), screen);
        expectPlacements(root, picture, row.expected);
    }
}

TEST(RootPicture, TiledFromTheScreensCornerAcrossMonitors) {
    const QImage picture = smallPicture();
    const QImage root =
        composeRootPicture(picture, QSize(13, 7), {QRect(0, 0, 6, 7), QRect(6, 0, 7, 7)}, true, kDesk);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 13; ++x) ASSERT_EQ(root.pixel(x, y), picture.pixel(x % 5, y % 3)) << x << "," << y;
    }
}

}  // namespace
}  // namespace kestrelle::wallpaper
