// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers for the tests of the desktop preview and the viewer: a program
// started over one picture in c:\pics, the viewer's client area at a chosen
// size, what the viewer shows, and pictures made of plain blocks of colour.

#include "main_window/form3.h"
#include "platform/kernel/profile.h"
#include "preview/form2.h"
#include "preview/preview.h"
#include "tests/support/program_fixture.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>

#include <string>

namespace kestrelle::testing {

inline constexpr QRgb kBoxGrey = 0xFFC0C0C0;

class PreviewTest : public ProgramTest {
protected:
    // Starts the program as a user would, in c:\pics holding only a.bmp.
    void startWith(const QImage& picture) {
        writeBitmap("pics/a.bmp", picture);
        startProgram();
        ASSERT_EQ(form3().Picture1.Picture().size(), picture.size());
    }

    // The viewer's client area at width × height pixels; the viewer's Resize
    // handling composes the preview again.
    static void setViewerClient(int width, int height) {
        form2().window()->setFixedSize(width, height);
        QCoreApplication::processEvents();
        ASSERT_EQ(form2().clientSize(), QSize(width, height));
    }

    // What the viewer shows: its client area with DestinationPic over it.
    static QImage viewerPixels() { return form2().window()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // DestinationPic's outer place and size in the viewer.
    static QRect boxGeometry() { return form2().DestinationPic.pixelGeometry(); }

    // Four blocks of colour: red top-left, blue top-right, green bottom-left,
    // yellow bottom-right, split at the middle (the lower half when odd).
    static QImage quadrants(int width, int height) {
        QImage img(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) img.setPixel(x, y, quadrantColour(x, y, width, height));
        return img;
    }
    static QRgb quadrantColour(int x, int y, int width, int height) {
        const bool right = 2 * x >= width;
        const bool bottom = 2 * y >= height;
        if (!bottom) return right ? qRgb(0, 0, 255) : qRgb(255, 0, 0);
        return right ? qRgb(255, 255, 0) : qRgb(0, 160, 0);
    }

    // The source pixel that nearest-neighbour stretching of `source` pixels
    // into `dest` takes for destination pixel i: the one under the centre
    // of the destination pixel, the lower one on a boundary.
    static int nearestSource(int i, int source, int dest) { return ((2 * i + 1) * source - 1) / (2 * dest); }
};

// Names the rows of a table of cases by their `name` field.
struct RowName {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
        return row.param.name;
    }
};

// The first pixel where two images differ, as text; empty when they agree.
inline std::string firstDifference(const QImage& actual, const QImage& expected) {
    if (actual.size() != expected.size()) {
        return "size " + std::to_string(actual.width()) + "x" + std::to_string(actual.height()) + " instead of " +
               std::to_string(expected.width()) + "x" + std::to_string(expected.height());
    }
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if ((actual.pixel(x, y) | 0xFF000000u) != (expected.pixel(x, y) | 0xFF000000u)) {
                char text[96];
                std::snprintf(text, sizeof text, "at %d,%d: %08X instead of %08X", x, y, actual.pixel(x, y),
                              expected.pixel(x, y));
                return text;
            }
    return {};
}

}  // namespace kestrelle::testing
