// SPDX-License-Identifier: GPL-3.0-or-later
// The blit kernels against straightforward per-pixel references: every
// destination pixel is checked, including the ones that must stay untouched.
#include "platform/gdi/blit.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using kestrelle::gdi::bitBlt;
using kestrelle::gdi::patBlt;
using kestrelle::gdi::stretchBlt;
using i64 = std::int64_t;

// Checks the three blit kernels by running each beside a slow reference that decides every
// destination pixel on its own, then comparing raw 32-bit values. A test usually builds a source
// with a distinct value per pixel and a destination in one flat colour, computes the expected
// image from a copy of that destination, runs the kernel, and compares the two images whole.
// Table-driven cases cover clipping, mirroring and coordinates at the int limits, while the
// separate tests cover overlap, shared data, row padding and pixel formats. The flat colour cannot
// be mistaken for a source pixel with tag 0, whose colour bits stay below 0x100000.
constexpr QRgb kUntouched = 0xFF5A5A5Au;

// Every pixel different, so a pixel taken from the wrong place shows.
QImage numbered(int width, int height, QImage::Format format = QImage::Format_RGB32, quint32 tag = 0) {
    // Column and row take ten bits each, so both must stay below 1024 for the values to be
    // distinct. Pixel (5, 2) with tag 0 is 0xFF000805. The alpha byte is already full, which lets
    // the same image serve RGB32 and ARGB32 tests.
    QImage image(width, height, format);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            line[x] = 0xFF000000u | tag << 20 | static_cast<quint32>(y) << 10 | static_cast<quint32>(x);
        }
    }
    return image;
}

QImage filled(int width, int height, QRgb color = kUntouched, QImage::Format format = QImage::Format_RGB32) {
    // QImage leaves new pixels uninitialised, so the fill is what makes untouched pixels
    // predictable.
    QImage image(width, height, format);
    image.fill(color);
    return image;
}

// Compares raw 32-bit pixels and names the first difference.
::testing::AssertionResult samePixels(const QImage& actual, const QImage& expected) {
    // The loops below index both images with the first one's size and read four bytes per pixel,
    // so the size and format must agree before any row is read. Callers pass 32-bit formats.
    if (actual.size() != expected.size() || actual.format() != expected.format()) {
        return ::testing::AssertionFailure() << "size or format differs";
    }
    int differing = 0;
    std::string first;
    for (int y = 0; y < actual.height(); ++y) {
        const auto* a = reinterpret_cast<const quint32*>(actual.constScanLine(y));
        const auto* e = reinterpret_cast<const quint32*>(expected.constScanLine(y));
        for (int x = 0; x < actual.width(); ++x) {
            if (a[x] == e[x]) continue;
            // The post-increment lets only the first mismatch build the text, while the count goes
            // on over the whole image.
            if (differing++ == 0) {
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + "): got " +
                        QString::number(a[x], 16).toStdString() + ", want " +
                        QString::number(e[x], 16).toStdString();
            }
        }
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ, first at " << first;
}

// Reads the stored word, alpha byte included. QImage::pixel() reports RGB32 pixels as opaque
// whatever the top byte holds, so it could not show whether a kernel really wrote 0xFF there. The
// coordinates are not checked here; callers pass only those inside the image.
quint32 rawPixel(const QImage& image, i64 x, i64 y) {
    return reinterpret_cast<const quint32*>(image.constScanLine(static_cast<int>(y)))[x];
}
// The non-const scanLine() detaches shared pixel data first, so writing to an image that was
// passed by value leaves the caller's image as it was.
void setRawPixel(QImage& image, i64 x, i64 y, quint32 value) {
    reinterpret_cast<quint32*>(image.scanLine(static_cast<int>(y)))[x] = value;
}

// One axis of the documented nearest-neighbour mapping, evaluated for a
// single pixel in 128-bit arithmetic: the source coordinate of destination
// coordinate p, or nothing when p is outside the destination area.
__extension__ typedef __int128 i128;
// Works in half pixels: the centre of destination pixel i lies at (2i + 1) * s / (2d) in the
// source, and the subtracted 1 sends a centre exactly on a boundary to the lower pixel. With s = 4
// and d = 2, i = 1 gives 11 / 4 = 2, not 3. The result k stays within 0 to s - 1. Both extents
// must be nonzero for a meaningful answer, and out is set only when the function returns true.
bool sourceOf(i64 p, int pos, int extent, int srcPos, int srcExtent, i64& out) {
    // Widening comes before negating because -INT_MIN does not fit in an int.
    const i64 d = extent < 0 ? -i64{extent} : extent;
    const i64 s = srcExtent < 0 ? -i64{srcExtent} : srcExtent;
    // A negative extent covers the pixels before pos: position 15 with extent -14 is columns 1 to
    // 14.
    const i64 dLow = extent < 0 ? i64{pos} + extent : pos;
    const i64 sLow = srcExtent < 0 ? i64{srcPos} + srcExtent : srcPos;
    const i64 i = p - dLow;
    if (i < 0 || i >= d) return false;
    i64 k = static_cast<i64>((static_cast<i128>(2 * i + 1) * s - 1) / (2 * static_cast<i128>(d)));
    // Two negative extents cancel, so only differing signs flip. For 9 source columns onto
    // position 15, extent -14, column 14 has i = 13 and k = 242 / 28 = 8, which flips to source
    // column 0.
    if ((extent < 0) != (srcExtent < 0)) k = s - 1 - k;
    out = sLow + k;
    return true;
}

// Walks the destination image rather than the requested area, so the cost stays bounded even for
// an area of INT_MAX pixels. Pixels whose source falls outside the source image are skipped and
// keep their old value; nothing is clamped to the edge.
QImage referenceStretch(QImage dst, int x, int y, int w, int h, const QImage& src, int sx, int sy, int sw,
                        int sh) {
    // The source extents need this test: with s = 0 the mapping would still yield a coordinate,
    // and pixels would be drawn from an empty area.
    if (w == 0 || h == 0 || sw == 0 || sh == 0) return dst;
    const bool opaque = dst.format() == QImage::Format_RGB32;
    for (i64 py = 0; py < dst.height(); ++py) {
        i64 srcY = 0;
        if (!sourceOf(py, y, h, sy, sh, srcY) || srcY < 0 || srcY >= src.height()) continue;
        for (i64 px = 0; px < dst.width(); ++px) {
            i64 srcX = 0;
            if (!sourceOf(px, x, w, sx, sw, srcX) || srcX < 0 || srcX >= src.width()) continue;
            const quint32 v = rawPixel(src, srcX, srcY);
            setRawPixel(dst, px, py, opaque ? v | 0xFF000000u : v);
        }
    }
    return dst;
}

// Sums are taken in 64 bits, so a position and size near INT_MAX do not wrap. A zero or negative
// size leaves no pixel that passes the range test, which makes it a no-op. The value is copied
// unchanged, without forcing alpha, so sources must be opaque when the destination is RGB32.
QImage referenceBitBlt(QImage dst, int x, int y, int w, int h, const QImage& src, int sx, int sy) {
    for (i64 py = 0; py < dst.height(); ++py) {
        for (i64 px = 0; px < dst.width(); ++px) {
            if (px < x || px >= i64{x} + w || py < y || py >= i64{y} + h) continue;
            const i64 srcX = px - x + sx;
            const i64 srcY = py - y + sy;
            if (srcX < 0 || srcX >= src.width() || srcY < 0 || srcY >= src.height()) continue;
            setRawPixel(dst, px, py, rawPixel(src, srcX, srcY));
        }
    }
    return dst;
}

// Stores the colour as given, so callers with an RGB32 destination pass an opaque one.
QImage referencePatBlt(QImage dst, int x, int y, int w, int h, QRgb color) {
    for (i64 py = 0; py < dst.height(); ++py) {
        for (i64 px = 0; px < dst.width(); ++px) {
            if (px >= x && px < i64{x} + w && py >= y && py < i64{y} + h) setRawPixel(dst, px, py, color);
        }
    }
    return dst;
}

// A table row's name as a test name.
std::string testName(const char* rowName) {
    // GoogleTest accepts only letters, digits and underscores in parameter names and requires them
    // to be unique, so two rows must not differ in punctuation alone. "up-scale 3x5 into 7x11"
    // becomes up_scale_3x5_into_7x11. The cast is needed because isalnum is undefined for negative
    // char values.
    std::string name;
    for (const char* p = rowName; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

// --- stretchBlt -----------------------------------------------------------

// x, y, width, height as the blits take them (QRect cannot hold the extreme
// ones without overflowing).
struct Area {
    int x, y, width, height;
};

// The sizes are those of the two images; the areas are the blit's arguments and may reach past the
// images or have negative extents.
struct StretchCase {
    const char* name;
    QSize source;
    QSize target;
    Area from;  // source area
    Area to;    // destination area
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of a dump
// of the struct's bytes.
void PrintTo(const StretchCase& c, std::ostream* os) { *os << c.name; }

class StretchAgainstReference : public ::testing::TestWithParam<StretchCase> {};

TEST_P(StretchAgainstReference, EveryPixelMatches) {
    const StretchCase& c = GetParam();
    const QImage src = numbered(c.source.width(), c.source.height());
    QImage dst = filled(c.target.width(), c.target.height());
    // Must run before the kernel call, because the reference starts from the still blank
    // destination.
    const QImage expected = referenceStretch(dst, c.to.x, c.to.y, c.to.width, c.to.height, src, c.from.x,
                                             c.from.y, c.from.width, c.from.height);
    stretchBlt(dst, c.to.x, c.to.y, c.to.width, c.to.height, src, c.from.x, c.from.y, c.from.width,
               c.from.height);
    EXPECT_TRUE(samePixels(dst, expected));
}

// Several rows expect no change at all. A start of INT_MIN with extent INT_MAX ends before column
// -1, off the image; a source extent of INT_MAX over 10 pixels puts even the first centre far
// beyond a 6-pixel source. By contrast, the huge destination extent from -3 fills the whole image
// with source pixel (0, 0), since every visible centre still falls within the first source pixel.
const StretchCase kStretchCases[] = {
    {"up-scale 3x5 into 7x11", {3, 5}, {7, 11}, {0, 0, 3, 5}, {0, 0, 7, 11}},
    {"down-scale 200x100 into 149x74 of a 150x75 box", {200, 100}, {150, 75}, {0, 0, 200, 100}, {0, 0, 149, 74}},
    {"down-scale 1024x768 into 553x324", {1024, 768}, {554, 325}, {0, 0, 1024, 768}, {0, 0, 553, 324}},
    {"one pixel spread over 5x3", {1, 1}, {6, 4}, {0, 0, 1, 1}, {0, 0, 5, 3}},
    {"7x5 shrunk to one pixel", {7, 5}, {3, 3}, {0, 0, 7, 5}, {1, 1, 1, 1}},
    {"identity 13x9", {13, 9}, {13, 9}, {0, 0, 13, 9}, {0, 0, 13, 9}},
    {"one axis up, the other down", {9, 40}, {31, 7}, {0, 0, 9, 40}, {0, 0, 31, 7}},
    {"inner source area to an offset destination", {20, 20}, {30, 30}, {3, 4, 11, 7}, {5, 6, 17, 19}},
    {"source area sticking out left and top", {10, 8}, {24, 20}, {-4, -3, 10, 8}, {2, 2, 20, 16}},
    {"source area sticking out right and bottom", {10, 8}, {24, 20}, {5, 4, 10, 8}, {2, 2, 20, 16}},
    {"source area entirely outside", {10, 8}, {12, 12}, {10, 0, 4, 4}, {0, 0, 12, 12}},
    {"destination off every edge", {6, 6}, {10, 10}, {0, 0, 6, 6}, {-7, -5, 23, 21}},
    {"mirrored horizontally", {9, 5}, {16, 8}, {0, 0, 9, 5}, {15, 0, -14, 8}},
    {"mirrored vertically from the source side", {9, 5}, {16, 8}, {0, 5, 9, -5}, {0, 1, 16, 7}},
    {"mirrored both ways, partly clipped", {9, 5}, {16, 8}, {9, 0, -9, 5}, {18, 9, -17, -11}},
    {"both extents negative cancel out", {9, 5}, {16, 8}, {9, 5, -9, -5}, {14, 7, -14, -7}},
    {"huge destination from a huge offset", {6, 6}, {10, 10}, {0, 0, 6, 6}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
    {"huge destination extent", {6, 6}, {10, 10}, {0, 0, 6, 6}, {-3, -3, INT_MAX, INT_MAX}},
    {"huge source extent", {6, 6}, {10, 10}, {0, 0, INT_MAX, INT_MAX}, {0, 0, 10, 10}},
    {"most negative extents", {6, 6}, {10, 10}, {INT_MAX, INT_MAX, INT_MIN, INT_MIN}, {INT_MAX, 5, INT_MIN, -4}},
    {"source position at the int limits", {6, 6}, {10, 10}, {INT_MIN, INT_MAX, 3, 3}, {0, 0, 10, 10}},
    {"zero destination width", {6, 6}, {10, 10}, {0, 0, 6, 6}, {0, 0, 0, 10}},
    {"zero source height", {6, 6}, {10, 10}, {0, 0, 6, 0}, {0, 0, 10, 10}},
};

INSTANTIATE_TEST_SUITE_P(Cases, StretchAgainstReference, ::testing::ValuesIn(kStretchCases),
                         [](const auto& row) { return testName(row.param.name); });

TEST(StretchBlt, SamplesThePixelUnderEachDestinationCentre) {
    // Four source pixels in a row, values 0..3.
    QImage src(4, 1, QImage::Format_RGB32);
    for (int x = 0; x < 4; ++x) src.setPixel(x, 0, 0xFF000000u | static_cast<QRgb>(x));
    // Returns, for each destination pixel, the source column it was taken from, read back from the
    // blue byte. A pixel the kernel skipped would show as 90, the blue of the fill colour.
    auto row = [&](int width) {
        QImage dst = filled(width, 1);
        stretchBlt(dst, 0, 0, width, 1, src, 0, 0, 4, 1);
        std::vector<int> out;
        for (int x = 0; x < width; ++x) out.push_back(static_cast<int>(dst.pixel(x, 0) & 0xFF));
        return out;
    };
    EXPECT_EQ(row(8), (std::vector<int>{0, 0, 1, 1, 2, 2, 3, 3}));  // doubling repeats each pixel
    EXPECT_EQ(row(2), (std::vector<int>{0, 2}));                    // centres on boundaries take the lower
    EXPECT_EQ(row(3), (std::vector<int>{0, 1, 3}));                 // centres at 0.67, 2, 3.33
    EXPECT_EQ(row(1), (std::vector<int>{1}));                       // centre at 2 takes pixel 1
}

TEST(StretchBlt, NegativeExtentIsTheMirrorImage) {
    // The sizes avoid ties on purpose of the comparison: 9 onto 14 and 5 onto 8 never put a centre
    // on a pixel boundary. With ties the flip would not be exact: 4 pixels onto 2 give 0, 2
    // plainly but 3, 1 mirrored, not 2, 0.
    const QImage src = numbered(9, 5);
    QImage plain = filled(16, 8);
    // Columns 1 to 14 of 16 leave one blank column on each side, so flipping the whole image maps
    // the drawn area onto itself.
    stretchBlt(plain, 1, 0, 14, 8, src, 0, 0, 9, 5);

    QImage byDestination = filled(16, 8);
    stretchBlt(byDestination, 15, 0, -14, 8, src, 0, 0, 9, 5);
    EXPECT_TRUE(samePixels(byDestination, plain.mirrored(true, false).copy()))
        << "a negative destination width flips left-right within the same pixels";

    QImage bySource = filled(16, 8);
    // Position 8 with height -8 covers rows 0 to 7, the same rows as the plain image.
    stretchBlt(bySource, 1, 8, 14, -8, src, 0, 0, 9, 5);
    EXPECT_TRUE(samePixels(bySource, plain.mirrored(false, true)));

    QImage both = filled(16, 8);
    stretchBlt(both, 1, 0, 14, 8, src, 9, 5, -9, -5);
    EXPECT_TRUE(samePixels(both, plain.mirrored(true, true)));
}

// Qt's own nearest-neighbour scaling agrees wherever no destination centre
// falls between two source pixels' rounding of 16.16 fixed point; these sizes
// include boundary ties, which both sides resolve towards the lower pixel.
TEST(StretchBlt, AgreesWithQtFastScaling) {
    // Halving 4x4 puts every centre on a boundary, and 10 onto 15 does so for every third pixel.
    const QSize cases[][2] = {{{3, 5}, {7, 11}},      {{200, 100}, {149, 74}}, {{1024, 768}, {553, 324}},
                              {{1024, 768}, {554, 325}}, {{4, 4}, {2, 2}},      {{10, 10}, {15, 15}},
                              {{1, 1}, {5, 3}},        {{13, 9}, {13, 9}}};
    for (const auto& [from, to] : cases) {
        SCOPED_TRACE(std::to_string(from.width()) + "x" + std::to_string(from.height()) + " into " +
                     std::to_string(to.width()) + "x" + std::to_string(to.height()));
        const QImage src = numbered(from.width(), from.height());
        QImage ours = filled(to.width(), to.height());
        stretchBlt(ours, 0, 0, to.width(), to.height(), src, 0, 0, from.width(), from.height());

        EXPECT_TRUE(samePixels(ours, src.scaled(to, Qt::IgnoreAspectRatio, Qt::FastTransformation)));

        QImage painted = filled(to.width(), to.height());
        {
            // The inner scope ends the painter, and with it the painting on the image, before the
            // pixels are compared.
            QPainter painter(&painted);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            painter.drawImage(QRect(QPoint(0, 0), to), src, QRect(QPoint(0, 0), from));
        }
        EXPECT_TRUE(samePixels(ours, painted));
    }
}

TEST(StretchBlt, FromItselfReadsTheSourceAsItWas) {
    QImage image = numbered(20, 16);
    // copy() duplicates the pixels, so the reference run reads a source that shares no memory with
    // its destination.
    const QImage before = image.copy();
    QImage expected = before.copy();
    stretchBlt(expected, 2, 3, 17, 12, before, 0, 0, 10, 8);

    // Source columns 0 to 9 and rows 0 to 7 overlap destination columns 2 to 18 and rows 3 to 14,
    // so a scaler that read and wrote in place would pick up pixels it had already replaced.
    stretchBlt(image, 2, 3, 17, 12, image, 0, 0, 10, 8);
    EXPECT_TRUE(samePixels(image, expected));
}

// --- bitBlt ---------------------------------------------------------------

struct BlitCase {
    const char* name;
    int x, y, width, height, srcX, srcY;
};

// Each row runs against a 6x5 source and a 9x7 destination. In "negative source position" the
// first source pixel lands at (3, 4), so only columns 3 to 6 of rows 4 and 5 change.
const BlitCase kBlitCases[] = {
    {"inside", 2, 1, 4, 3, 1, 1},
    {"negative destination position", -3, -2, 6, 5, 0, 0},
    {"beyond right and bottom", 7, 5, 6, 6, 0, 0},
    {"negative source position", 1, 1, 6, 5, -2, -3},
    {"source beyond its right and bottom", 0, 0, 9, 7, 3, 2},
    {"zero width", 1, 1, 0, 4, 0, 0},
    {"zero height", 1, 1, 4, 0, 0, 0},
    {"negative sizes", 5, 5, -3, -3, 0, 0},
    {"huge sizes", 0, 0, INT_MAX, INT_MAX, 0, 0},
    {"most negative position with huge size", INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0},
    {"position at the int maximum", INT_MAX, INT_MAX, INT_MAX, INT_MAX, 0, 0},
    {"source at the int limits", 0, 0, 4, 4, INT_MIN, INT_MAX},
    {"source at the most negative with huge size", 0, 0, INT_MAX, INT_MAX, INT_MIN, INT_MIN},
    {"entirely outside", 20, -20, 5, 5, 0, 0},
};

class BlitClipping : public ::testing::TestWithParam<BlitCase> {};

TEST_P(BlitClipping, BitBltMatchesReference) {
    const BlitCase& c = GetParam();
    const QImage src = numbered(6, 5);
    QImage dst = filled(9, 7);
    const QImage expected = referenceBitBlt(dst, c.x, c.y, c.width, c.height, src, c.srcX, c.srcY);
    bitBlt(dst, c.x, c.y, c.width, c.height, src, c.srcX, c.srcY);
    EXPECT_TRUE(samePixels(dst, expected));
}

// Reuses the same rows for the fill; the source position plays no part here.
TEST_P(BlitClipping, PatBltMatchesReference) {
    const BlitCase& c = GetParam();
    QImage dst = filled(9, 7);
    const QImage expected = referencePatBlt(dst, c.x, c.y, c.width, c.height, 0xFF102030u);
    patBlt(dst, c.x, c.y, c.width, c.height, 0xFF102030u);
    EXPECT_TRUE(samePixels(dst, expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, BlitClipping, ::testing::ValuesIn(kBlitCases),
                         [](const auto& row) { return testName(row.param.name); });

TEST(BitBlt, TilingCopiesEveryRowLength) {
    // Short rows are copied differently from long ones; tile a source of each
    // width across an area so that every row length from 1 to 70 pixels and
    // the clipped last column all occur.
    for (int tileWidth = 1; tileWidth <= 70; ++tileWidth) {
        SCOPED_TRACE("tile width " + std::to_string(tileWidth));
        const QImage tile = numbered(tileWidth, 3, QImage::Format_RGB32, static_cast<quint32>(tileWidth));
        QImage area = filled(150, 7);
        QImage expected = area.copy();
        // The tiles are 3 rows high and the area 7, so the last band is clipped to a single row.
        // At width 70 the tiles start at columns 0, 70 and 140, and the last keeps 10 columns.
        for (int y = 0; y < area.height(); y += tile.height()) {
            for (int x = 0; x < area.width(); x += tile.width()) {
                expected = referenceBitBlt(expected, x, y, tile.width(), tile.height(), tile, 0, 0);
                bitBlt(area, x, y, tile.width(), tile.height(), tile, 0, 0);
            }
        }
        // Stops at the first width that fails, instead of repeating the failure for the widths
        // after it.
        ASSERT_TRUE(samePixels(area, expected));
    }
}

TEST(BitBlt, OverlappingSelfCopyBehavesLikeMemmove) {
    // Every direction of a move by less than the area's size, so that source
    // and destination overlap both within rows and across rows.
    for (int dy = -2; dy <= 2; dy += 2) {
        // The nine moves include staying in place. The moved area stays within columns 1 to 15 and
        // rows 1 to 11 of the 16x12 image, so clipping never takes part.
        for (int dx = -3; dx <= 3; dx += 3) {
            SCOPED_TRACE("move by " + std::to_string(dx) + ", " + std::to_string(dy));
            QImage image = numbered(16, 12);
            const QImage before = image.copy();
            QImage expected = before.copy();
            bitBlt(expected, 4 + dx, 3 + dy, 9, 7, before, 4, 3);

            bitBlt(image, 4 + dx, 3 + dy, 9, 7, image, 4, 3);
            EXPECT_TRUE(samePixels(image, expected));
        }
    }
}

TEST(BitBlt, ImagesOverOneBufferBehaveLikeMemmove) {
    // Two views of one buffer, the second starting one row and three pixels
    // further on: different QImage objects over overlapping memory.
    constexpr int kWidth = 12, kHeight = 10;
    // The extra row and three pixels make room for the second view, which starts at index 15 and
    // needs 120 elements: 135 in all.
    std::vector<quint32> buffer(kWidth * kHeight + kWidth + 3);
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = 0xFF000000u | static_cast<quint32>(i);
    const std::vector<quint32> original = buffer;
    // QImage does not copy memory handed to it this way, so the buffer must outlive both images
    // and must not be resized while they exist.
    QImage whole(reinterpret_cast<uchar*>(buffer.data()), kWidth, kHeight, kWidth * 4, QImage::Format_RGB32);
    QImage shifted(reinterpret_cast<uchar*>(buffer.data() + kWidth + 3), kWidth, kHeight, kWidth * 4,
                   QImage::Format_RGB32);

    bitBlt(shifted, 0, 0, 8, 8, whole, 0, 0);

    std::vector<quint32> expected = original;
    for (int y = 0; y < 8; ++y) {
        // Destination pixel (0, 0) is buffer index 15, which is also source pixel (3, 1). Copying
        // rows from the top would overwrite it before row 1 is read, so the expected values come
        // from the saved copy.
        for (int x = 0; x < 8; ++x) expected[(y + 1) * kWidth + 3 + x] = original[y * kWidth + x];
    }
    EXPECT_EQ(buffer, expected);
}

TEST(BitBlt, LeavesAnImplicitlySharedSourceAlone) {
    QImage image = numbered(8, 8);
    const QImage shared = image;  // same data until one of them is written
    const QImage before = image.copy();
    bitBlt(image, 2, 2, 4, 4, shared, 0, 0);
    EXPECT_TRUE(samePixels(shared, before));
    // Confirms that the blit did draw; otherwise a kernel that did nothing would pass the check
    // above.
    EXPECT_FALSE(samePixels(image, before));
}

// An image over memory with padding after each row (as a view into a larger
// buffer is): filling whole rows leaves the padding as it was.
TEST(PatBlt, WholeRowsOfAPaddedImageLeaveThePaddingAlone) {
    constexpr int kWidth = 5, kHeight = 4, kStride = kWidth + 3;  // in pixels
    std::vector<quint32> memory(kStride * kHeight, 0x12345678u);
    QImage image(reinterpret_cast<uchar*>(memory.data()), kWidth, kHeight, kStride * 4, QImage::Format_RGB32);
    // Fills columns 0 to 4 of rows 1 and 2. Since the area spans the full image width, a kernel
    // that treated the two rows as one continuous run would also write the three padding pixels
    // between them.
    patBlt(image, 0, 1, kWidth, 2, 0xFF0000FFu);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kStride; ++x) {
            const bool filled = x < kWidth && (y == 1 || y == 2);
            EXPECT_EQ(memory[y * kStride + x], filled ? 0xFF0000FFu : 0x12345678u) << x << ", " << y;
        }
    }
}

// --- pixel formats --------------------------------------------------------

TEST(Formats, AlphaIsForcedOpaqueOnlyInRgb32) {
    const QRgb translucent = 0x40112233u;
    QImage src = filled(4, 4, translucent, QImage::Format_ARGB32);

    // The three calls together cover the image: the copy takes the left half, the stretch the
    // right half, and the fill then replaces the bottom row. One expected value therefore checks
    // all three.
    QImage rgb = filled(4, 4, 0xFF000000u, QImage::Format_RGB32);
    bitBlt(rgb, 0, 0, 2, 4, src, 0, 0);
    stretchBlt(rgb, 2, 0, 2, 4, src, 0, 0, 1, 1);
    patBlt(rgb, 0, 3, 4, 1, translucent);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) EXPECT_EQ(rawPixel(rgb, x, y), 0xFF112233u) << x << ", " << y;
    }

    QImage argb = filled(4, 4, 0xFF000000u, QImage::Format_ARGB32);
    bitBlt(argb, 0, 0, 2, 4, src, 0, 0);
    stretchBlt(argb, 2, 0, 2, 4, src, 0, 0, 1, 1);
    patBlt(argb, 0, 3, 4, 1, 0x80445566u);
    // One probe per kernel: column 0 comes from the copy, column 3 from the stretch, and row 3
    // from the fill, whose different colour tells it apart.
    EXPECT_EQ(rawPixel(argb, 0, 0), translucent);
    EXPECT_EQ(rawPixel(argb, 3, 0), translucent);
    EXPECT_EQ(rawPixel(argb, 1, 3), 0x80445566u);
}

TEST(Formats, OtherSourceFormatsAreConverted) {
    const QImage src32 = numbered(5, 4);
    const QImage src24 = src32.convertToFormat(QImage::Format_RGB888);
    QImage fromNative = filled(8, 8);
    QImage fromConverted = filled(8, 8);
    bitBlt(fromNative, 1, 1, 5, 4, src32, 0, 0);
    bitBlt(fromConverted, 1, 1, 5, 4, src24, 0, 0);
    // Rows 5 to 7 lie below the copied rows 1 to 4, so neither result hides the other.
    stretchBlt(fromNative, 0, 5, 8, 3, src32, 0, 0, 5, 4);
    stretchBlt(fromConverted, 0, 5, 8, 3, src24, 0, 0, 5, 4);
    EXPECT_TRUE(samePixels(fromConverted, fromNative));
    // Equal images alone would also result if both calls had drawn nothing; this pixel shows that
    // the converted source was really copied.
    EXPECT_NE(rawPixel(fromConverted, 1, 1), kUntouched);
}

TEST(Formats, UnsupportedOrNullDestinationIsLeftAlone) {
    // This format holds one byte per pixel, so a row of 6 takes 8 bytes with alignment, while 6
    // pixels written as 32-bit values would take 24 and run past it.
    QImage indexed(6, 6, QImage::Format_Indexed8);
    indexed.setColorCount(2);
    indexed.fill(1);
    const QImage before = indexed.copy();
    const QImage src = numbered(6, 6);
    patBlt(indexed, 0, 0, 6, 6, 0xFF0000FFu);
    bitBlt(indexed, 0, 0, 6, 6, src, 0, 0);
    stretchBlt(indexed, 0, 0, 6, 6, src, 0, 0, 3, 3);
    EXPECT_EQ(indexed, before);

    QImage null;
    patBlt(null, 0, 0, 6, 6, 0xFF0000FFu);
    bitBlt(null, 0, 0, 6, 6, src, 0, 0);
    stretchBlt(null, 0, 0, 6, 6, src, 0, 0, 3, 3);
    EXPECT_TRUE(null.isNull());

    // The reverse case: a null source has no pixels to give, so a valid destination must keep its
    // fill.
    QImage dst = filled(6, 6);
    bitBlt(dst, 0, 0, 6, 6, QImage(), 0, 0);
    stretchBlt(dst, 0, 0, 6, 6, QImage(), 0, 0, 3, 3);
    EXPECT_TRUE(samePixels(dst, filled(6, 6)));
}

}  // namespace
