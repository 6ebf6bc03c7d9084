// SPDX-License-Identifier: GPL-3.0-or-later
// A picture surface painted at a device pixel ratio: at a whole ratio each
// pixel a square of whole device pixels, exactly; at 1.25, 1.5 and 1.75
// every pixel takes the same room, where Qt's nearest neighbour made some
// pixels one device pixel wide and others two.

#include "platform/forms/std_picture.h"
#include "platform/forms/surface.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace kestrelle::forms {
namespace {

// A 12 x 4 picture, white but for one black column.
QImage column(int x) {
    QImage img(12, 4, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int y = 0; y < img.height(); ++y) img.setPixel(x, y, qRgb(0, 0, 0));
    return img;
}

// The surface of a widget showing `picture`, painted at `ratio`.
QImage painted(const QImage& picture, double ratio, const QRect& exposed = QRect()) {
    QWidget owner;
    Surface surface(owner);
    surface.setClientSize(picture.size());
    surface.setPicture(StdPicture::fromImage(picture));
    QImage device(QSize(static_cast<int>(std::ceil(picture.width() * ratio)),
                        static_cast<int>(std::ceil(picture.height() * ratio))),
                  QImage::Format_RGB32);
    device.setDevicePixelRatio(ratio);
    device.fill(Qt::white);
    QPainter p(&device);
    surface.paint(p, QPoint(0, 0), exposed);
    return device;
}

// How much black a device row holds, in device pixels' worth.
double blackIn(const QImage& image, int y) {
    double sum = 0;
    for (int x = 0; x < image.width(); ++x) sum += (255 - qGray(image.pixel(x, y))) / 255.0;
    return sum;
}

TEST(SurfaceScale, AtAFractionalRatioEveryPixelTakesTheSameRoom) {
    for (double ratio : {1.25, 1.5, 1.75}) {
        for (int x = 1; x < 10; ++x) {
            SCOPED_TRACE(::testing::Message() << "ratio " << ratio << ", column " << x);
            const QImage device = painted(column(x), ratio);
            const int middle = device.height() / 2;
            EXPECT_NEAR(blackIn(device, middle), ratio, 0.08);
            // Still a sharp line: nearly all its black within two device
            // pixels, none far from where the column lies.
            for (int dx = 0; dx < device.width(); ++dx) {
                if (qGray(device.pixel(dx, middle)) > 250) continue;
                EXPECT_GE(dx + 1, std::floor(x * ratio)) << dx;
                EXPECT_LE(dx, std::ceil((x + 1) * ratio)) << dx;
            }
        }
    }
}

TEST(SurfaceScale, AtAWholeRatioEachPixelIsASquareOfDevicePixels) {
    for (int ratio : {1, 2, 3}) {
        SCOPED_TRACE(ratio);
        const QImage picture = column(5);
        const QImage device = painted(picture, ratio);
        QImage plain = device;
        plain.setDevicePixelRatio(1);
        EXPECT_EQ(plain, picture.scaled(picture.size() * ratio, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    }
}

TEST(SurfaceScale, OnlyThePartExposedIsPainted) {
    // The left half exposed: the column on the right is not drawn there.
    const QImage device = painted(column(9), 1.5, QRect(0, 0, 6, 4));
    EXPECT_DOUBLE_EQ(blackIn(device, 3), 0.0);
    const QImage whole = painted(column(9), 1.5);
    EXPECT_GT(blackIn(whole, 3), 1.0);
}

}  // namespace
}  // namespace kestrelle::forms
