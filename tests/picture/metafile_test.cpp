// SPDX-License-Identifier: GPL-3.0-or-later
// The metafile player on small metafiles built here: mapping, state, clipping,
// raster operations, arcs, bitmaps, text, and hostile records.
#include "platform/picture/metafile.h"
#include "platform/picture/picture.h"
#include "tests/picture/fixtures.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cstdint>

namespace kestrelle::picture {
namespace {

using testing::ByteVector;
using testing::ByteWriter;
using testing::packedDib;

constexpr QRgb kBackground = 0xFFC0C0C0, kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF, kGreen = 0xFF00FF00;

class Wmf {
public:
    // Parameters are given in the order they are stored (the reverse of the call's arguments).
    Wmf& record(std::uint16_t function, std::vector<int> words = {}, const ByteVector& tail = {}) {
        ByteWriter r;
        const std::size_t tailWords = (tail.size() + 1) / 2;
        r.u32(static_cast<std::uint32_t>(3 + words.size() + tailWords)).u16(function);
        for (int w : words) r.i16(w);
        r.bytes(tail);
        if (tail.size() % 2) r.u8(0);
        body_.bytes(r.take());
        return *this;
    }
    Wmf& window(int x, int y, int w, int h) { return record(0x020B, {y, x}).record(0x020C, {h, w}); }
    Wmf& solidBrush(QRgb c) { return record(0x02FC, {0, colourLow(c), colourHigh(c), 0}); }
    Wmf& nullPen() { return record(0x02FA, {5, 0, 0, 0, 0}); }
    Wmf& select(int index) { return record(0x012D, {index}); }
    Wmf& rectangle(int l, int t, int r, int b) { return record(0x041B, {b, r, t, l}); }

    ByteVector bytes(std::optional<QRect> placeable = std::nullopt, int inch = 1440) {
        ByteWriter out;
        if (placeable) {
            out.u32(0x9AC6CDD7).u16(0).i16(placeable->left()).i16(placeable->top());
            out.i16(placeable->left() + placeable->width()).i16(placeable->top() + placeable->height());
            out.u16(static_cast<unsigned>(inch)).u32(0).u16(0);
        }
        ByteVector records = body_.data();
        ByteWriter eof;
        eof.u32(3).u16(0);
        records.insert(records.end(), eof.data().begin(), eof.data().end());
        out.u16(1).u16(9).u16(0x0300).u32(static_cast<std::uint32_t>(9 + records.size() / 2)).u16(8).u32(64).u16(0);
        out.bytes(records);
        return out.take();
    }

    static int colourLow(QRgb c) { return static_cast<int>(static_cast<unsigned>(qRed(c)) | (static_cast<unsigned>(qGreen(c)) << 8)); }
    static int colourHigh(QRgb c) { return qBlue(c); }

private:
    ByteWriter body_;
};

QImage render(const ByteVector& bytes, QSize size = QSize(200, 200), QRgb background = kBackground) {
    auto picture = decode(bytes);
    EXPECT_TRUE(picture.ok()) << (picture.ok() ? "" : picture.error().message);
    if (!picture.ok()) return {};
    EXPECT_TRUE(picture->isMetafile());
    return picture->render(size, background);
}

// A red, borderless rectangle over whatever the case sets up first.
Wmf redShapes() {
    Wmf w;
    w.window(0, 0, 100, 100).solidBrush(kRed).select(0).nullPen().select(1);
    return w;
}

TEST(MetafilePlay, TheWindowIsScaledToFillTheBox) {
    Wmf w = redShapes();
    w.rectangle(10, 10, 50, 50);
    const ByteVector bytes = w.bytes();
    auto picture = decode(bytes);
    ASSERT_TRUE(picture.ok());
    EXPECT_EQ(picture->naturalSize(), QSize(100, 100));
    const QImage image = render(bytes, QSize(200, 100));
    EXPECT_EQ(image.pixel(40, 20), kRed);   // (20, 20) logical
    EXPECT_EQ(image.pixel(120, 20), kBackground);
    EXPECT_EQ(image.pixel(40, 80), kBackground);
}

TEST(MetafilePlay, ANegativeExtentFlipsTheAxis) {
    Wmf w;
    w.window(0, 100, 100, -100).solidBrush(kRed).select(0).nullPen().select(1).rectangle(0, 0, 100, 50);
    const QImage image = render(w.bytes());
    EXPECT_EQ(image.pixel(100, 150), kRed);  // logical y 0..50 is the lower half
    EXPECT_EQ(image.pixel(100, 50), kBackground);
}

TEST(MetafilePlay, RestoreDcBringsBackTheSavedBrush) {
    Wmf w;
    w.window(0, 0, 100, 100).solidBrush(kRed).solidBrush(kBlue).nullPen().select(2).select(0);
    w.record(0x001E).select(1).record(0x0127, {-1}).rectangle(0, 0, 100, 100);
    EXPECT_EQ(render(w.bytes()).pixel(100, 100), kRed);
}

TEST(MetafilePlay, ClipRectanglesLimitDrawing) {
    Wmf intersect = redShapes();
    intersect.record(0x0416, {100, 50, 0, 0}).rectangle(0, 0, 100, 100);  // IntersectClipRect(0, 0, 50, 100)
    const QImage a = render(intersect.bytes());
    EXPECT_EQ(a.pixel(50, 100), kRed);
    EXPECT_EQ(a.pixel(150, 100), kBackground);

    Wmf exclude = redShapes();
    exclude.record(0x0415, {100, 50, 0, 0}).rectangle(0, 0, 100, 100);  // ExcludeClipRect(0, 0, 50, 100)
    const QImage b = render(exclude.bytes());
    EXPECT_EQ(b.pixel(50, 100), kBackground);
    EXPECT_EQ(b.pixel(150, 100), kRed);
}

TEST(MetafilePlay, XorPenUndoesItselfWhereShapesOverlap) {
    Wmf w = redShapes();
    w.record(0x0104, {7}).rectangle(0, 0, 60, 100).rectangle(40, 0, 100, 100);  // SetROP2(R2_XORPEN)
    const QImage image = render(w.bytes(), QSize(200, 200), kWhite);
    EXPECT_EQ(image.pixel(20, 100), 0xFF00FFFFu);  // white xor red
    EXPECT_EQ(image.pixel(100, 100), kWhite);      // twice
    EXPECT_EQ(image.pixel(180, 100), 0xFF00FFFFu);
}

TEST(MetafilePlay, PiesRunCounterClockwiseFromStartToEnd) {
    Wmf w = redShapes();
    // Pie(0, 0, 100, 100, start 100,50 (three o'clock), end 50,0 (twelve o'clock))
    w.record(0x081A, {0, 50, 50, 100, 100, 100, 0, 0});
    const QImage image = render(w.bytes());
    EXPECT_EQ(image.pixel(150, 50), kRed);         // upper right
    EXPECT_EQ(image.pixel(50, 50), kBackground);   // upper left
    EXPECT_EQ(image.pixel(50, 150), kBackground);  // lower left
    EXPECT_EQ(image.pixel(150, 150), kBackground);
}

TEST(MetafilePlay, StretchDibDrawsTheEmbeddedBitmapUpright) {
    // 2 x 2, bottom-up: bottom row red, green; top row blue, white.
    const ByteVector dib = packedDib({.width = 2, .height = 2, .bitCount = 24,
                                      .pixels = {0, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0}});
    Wmf w;
    w.window(0, 0, 100, 100);
    // StretchDIBits: rop SRCCOPY, usage, srcH, srcW, ySrc, xSrc, destH, destW, yDest, xDest, DIB
    w.record(0x0F43, {0x0020, 0x00CC, 0, 2, 2, 0, 0, 100, 100, 0, 0}, dib);
    const QImage image = render(w.bytes());
    EXPECT_EQ(image.pixel(50, 50), kBlue);
    EXPECT_EQ(image.pixel(150, 50), kWhite);
    EXPECT_EQ(image.pixel(50, 150), kRed);
    EXPECT_EQ(image.pixel(150, 150), kGreen);
}

TEST(MetafilePlay, TextIsDrawnInTheTextColour) {
    Wmf w;
    w.window(0, 0, 100, 100);
    ByteVector face = {'S', 'a', 'n', 's', 0};
    face.resize(32, 0);
    w.record(0x02FB, {-40, 0, 0, 0, 700, 0, 0, 0, 0}, face).select(0);
    w.record(0x0209, {Wmf::colourLow(kRed), Wmf::colourHigh(kRed)}).record(0x0102, {1});  // red, transparent
    w.record(0x0521, {2, 'H' | ('I' << 8), 10, 10});                                      // TextOut(10, 10, "HI")
    const QImage image = render(w.bytes());
    int red = 0, other = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (p == kBackground) continue;
            (qRed(p) > 200 && qGreen(p) < 100 ? red : other)++;
            EXPECT_GE(x, 18) << "text left of its origin";
            EXPECT_GE(y, 18) << "text above its top-aligned origin";
        }
    EXPECT_GT(red, 50);
}

TEST(MetafilePlay, UnknownAndHostileRecordsAreSkipped) {
    Wmf w = redShapes();
    w.record(0x0999, {1, 2, 3, 4});                // not a known record
    w.record(0x0324, {30000, 0, 0});               // Polygon claiming 30000 points in a tiny record
    w.record(0x0538, {2, 60000, 60000});           // PolyPolygon likewise
    w.record(0x0A32, {0, 0, 50000, 0});            // ExtTextOut with a string longer than its record
    w.record(0x0F43, {0x0020, 0x00CC, 0, 1, 1});   // StretchDIBits cut before its bitmap
    w.record(0x012D, {999});                       // selecting an object that does not exist
    w.rectangle(0, 0, 100, 100);
    EXPECT_EQ(render(w.bytes()).pixel(100, 100), kRed);
}

TEST(MetafilePlay, ANewObjectTakesTheLowestFreeIndex) {
    // Brushes 0 red, 1 blue, 2 green; deleting 1 frees it for the white one.
    Wmf w;
    w.window(0, 0, 100, 100).nullPen().solidBrush(kRed).solidBrush(kBlue).solidBrush(kGreen);
    w.record(0x01F0, {2}).solidBrush(kWhite).select(2).rectangle(0, 0, 50, 100);  // DeleteObject(2): the blue one
    EXPECT_EQ(render(w.bytes()).pixel(50, 100), kWhite);

    // A full table of 65535 objects takes no more; a freed index is reused.
    Wmf full;
    full.window(0, 0, 100, 100).nullPen();
    for (int i = 1; i < 65534; ++i) full.solidBrush(kRed);  // the pen is object 0
    full.solidBrush(kBlue);                              // index 65534, the last
    full.solidBrush(kGreen);                             // no room: dropped
    full.select(65534).rectangle(0, 0, 50, 100);         // blue on the left
    full.record(0x01F0, {7}).solidBrush(kWhite).select(7).rectangle(50, 0, 100, 100);
    const QImage image = render(full.bytes());
    EXPECT_EQ(image.pixel(50, 100), kBlue);
    EXPECT_EQ(image.pixel(150, 100), kWhite);
}

TEST(MetafilePlay, APreparedMetafileShowsTheSameAtItsNaturalSize) {
    Wmf w;
    w.window(0, 0, 120, 80).solidBrush(kRed).select(0).nullPen().select(1).record(0x0418, {70, 100, 10, 20});  // ellipse
    ByteVector face = {'S', 'a', 'n', 's', 0};
    face.resize(32, 0);
    w.record(0x02FB, {-30, 0, 0, 0, 400, 0, 0, 0, 0}, face).select(2);
    w.record(0x0209, {Wmf::colourLow(kBlue), Wmf::colourHigh(kBlue)}).record(0x0102, {1});
    w.record(0x0521, {2, 'O' | ('K' << 8), 40, 5});  // TextOut(5, 40, "OK")
    auto played = decode(w.bytes());
    ASSERT_TRUE(played.ok());
    Picture prepared = *played;
    prepared.prepare();
    ASSERT_TRUE(prepared.prepared());
    const QImage a = played->render({}, kBackground);
    const QImage b = prepared.render({}, kBackground);
    ASSERT_EQ(a.size(), QSize(120, 80));
    ASSERT_EQ(b.size(), a.size());
    int differ = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // Text edges are blended once instead of twice: a level of rounding.
            if (std::abs(qRed(p) - qRed(q)) > 1 || std::abs(qGreen(p) - qGreen(q)) > 1 || std::abs(qBlue(p) - qBlue(q)) > 1) ++differ;
        }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(b.pixel(40, 45), kRed);
    // Transparent text after an opaque shape: no box behind it.
    EXPECT_EQ(b.pixel(6, 42), kBackground);

    // At another size it is played again, to fill that size.
    EXPECT_EQ(prepared.render(QSize(240, 160), kBackground).pixel(80, 90), kRed);

    // A metafile that XORs depends on what is under it: not prepared.
    Wmf xorred = redShapes();
    xorred.record(0x0104, {7}).rectangle(0, 0, 60, 100);
    auto x = decode(xorred.bytes());
    ASSERT_TRUE(x.ok());
    Picture p = *x;
    p.prepare();
    EXPECT_FALSE(p.prepared());
}

TEST(MetafileWork, ADrawingCostsWhatItTouchesInsideTheBox) {
    // Rectangles in a 100 x 100 window played into a 200 x 200 box.
    const QRectF box(0, 0, 200, 200);
    Wmf empty = redShapes();
    auto base = Metafile::parse(empty.bytes());
    ASSERT_TRUE(base.ok());
    const std::uint64_t setUp = (*base)->work(box, UINT64_MAX);
    const auto workOf = [&](QRect logical) {
        Wmf w = redShapes();
        w.rectangle(logical.left(), logical.top(), logical.left() + logical.width(), logical.top() + logical.height());
        auto mf = Metafile::parse(w.bytes());
        EXPECT_TRUE(mf.ok());
        return mf.ok() ? (*mf)->work(box, UINT64_MAX) - setUp : 0;
    };
    const std::uint64_t whole = workOf(QRect(0, 0, 100, 100));
    EXPECT_GE(whole, 40000u);  // at least its pixels
    EXPECT_EQ(workOf(QRect(-30000, -30000, 60000, 60000)), whole) << "what lies outside the box costs nothing";
    const std::uint64_t half = workOf(QRect(50, 0, 100, 100));
    EXPECT_GE(half, 20000u);
    EXPECT_LT(half, whole);
    EXPECT_LT(workOf(QRect(200, 200, 50, 50)), 2000u) << "a rectangle wholly outside costs its record only";
}

TEST(MetafileWork, AMetafileBeyondTheBudgetIsRefusedAtLoad) {
    // Each full rectangle fills 100 x 100 pixels at the natural size.
    const auto rectangles = [](int n) {
        Wmf w = redShapes();
        for (int i = 0; i < n; ++i) w.rectangle(0, 0, 100, 100);
        return w.bytes();
    };
    const Limits limits{.metafileWork = 200'000};
    EXPECT_TRUE(decode(rectangles(5), limits).ok());
    auto refused = decode(rectangles(20), limits);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().message.find("units of work"), std::string::npos) << refused.error().message;
}

TEST(MetafileWork, PlaybackStopsWhereTheBudgetRunsOut) {
    // Loaded with just the budget its natural size needs, then played at ten
    // times the size: the small red square fits the budget, the full blue
    // rectangle after it does not.
    Wmf w = redShapes();
    w.rectangle(0, 0, 10, 10).solidBrush(kBlue).select(2).rectangle(0, 0, 100, 100);
    auto probe = Metafile::parse(w.bytes());
    ASSERT_TRUE(probe.ok());
    auto mf = Metafile::parse(w.bytes(), Limits{.metafileWork = (*probe)->naturalWork()});
    ASSERT_TRUE(mf.ok()) << mf.error().message;
    QImage image(1000, 1000, QImage::Format_RGB32);
    image.fill(kBackground);
    QPainter painter(&image);
    EXPECT_FALSE((*mf)->play(painter, QRectF(0, 0, 1000, 1000)));
    painter.end();
    EXPECT_EQ(image.pixel(50, 50), kRed);
    EXPECT_EQ(image.pixel(500, 500), kBackground);

    // At its natural size the whole of it is played.
    QImage natural(100, 100, QImage::Format_RGB32);
    QPainter again(&natural);
    EXPECT_TRUE((*mf)->play(again, QRectF(0, 0, 100, 100)));
    again.end();
    EXPECT_EQ(natural.pixel(50, 50), kBlue);
}

TEST(MetafileWork, WhatIsAcceptedAtLoadIsPlayedWholeAtTheNaturalSize) {
    // Text that moves the current position, then lines from there: costing
    // and playing must agree on where the lines start.
    Wmf w;
    w.window(0, 0, 400, 100);
    ByteVector face = {'S', 'a', 'n', 's', 0};
    face.resize(32, 0);
    w.record(0x02FB, {-40, 0, 0, 0, 400, 0, 0, 0, 0}, face).select(0).record(0x012E, {1});  // SetTextAlign(TA_UPDATECP)
    for (int i = 0; i < 20; ++i) w.record(0x0521, {4, 'W' | ('W' << 8), 'W' | ('W' << 8), 0, 0}).record(0x0213, {99, 0});
    auto probe = Metafile::parse(w.bytes());
    ASSERT_TRUE(probe.ok());
    auto exact = Metafile::parse(w.bytes(), Limits{.metafileWork = (*probe)->naturalWork()});
    ASSERT_TRUE(exact.ok()) << exact.error().message;
    QImage image((*exact)->naturalSize(), QImage::Format_RGB32);
    QPainter painter(&image);
    EXPECT_TRUE((*exact)->play(painter, QRectF(QPointF(0, 0), QSizeF(image.size()))));
}

TEST(MetafileParse, NaturalSize) {
    Wmf w = redShapes();
    w.rectangle(0, 0, 10, 10);
    auto placeable = decode(w.bytes(QRect(0, 0, 1440, 720), 1440));
    ASSERT_TRUE(placeable.ok());
    EXPECT_EQ(placeable->naturalSize(), QSize(96, 48));  // one inch by half an inch at 96 dpi

    Wmf plain;
    plain.window(0, 0, 300, 120).rectangle(0, 0, 10, 10);
    auto fromWindow = decode(plain.bytes());
    ASSERT_TRUE(fromWindow.ok());
    EXPECT_EQ(fromWindow->naturalSize(), QSize(300, 120));

    Wmf huge;
    huge.window(0, 0, 32000, 16000).rectangle(0, 0, 10, 10);
    auto capped = decode(huge.bytes());
    ASSERT_TRUE(capped.ok());
    EXPECT_EQ(capped->naturalSize(), QSize(Metafile::kMaxNaturalSide, Metafile::kMaxNaturalSide / 2));
}

TEST(MetafileParse, BrokenMetafilesFail) {
    struct Row {
        const char* name;
        ByteVector bytes;
        const char* message;
    };
    ByteVector zeroSize = Wmf().window(0, 0, 10, 10).bytes();
    zeroSize[18] = 0, zeroSize[19] = 0;  // first record's size
    ByteVector pastEnd = Wmf().window(0, 0, 10, 10).bytes();
    pastEnd[18] = 0xFF, pastEnd[19] = 0xFF;
    ByteVector cut = Wmf().window(0, 0, 10, 10).rectangle(0, 0, 5, 5).bytes();
    cut.resize(cut.size() - 10);
    ByteVector placeableOnly = Wmf().window(0, 0, 10, 10).bytes(QRect(0, 0, 10, 10));
    placeableOnly.resize(20);
    const std::vector<Row> rows = {
        {"record of size 0", zeroSize, "of size 0"},
        {"record running past the end", pastEnd, "runs past the end"},
        {"cut inside a record", cut, "WMF: "},
        {"no records", Wmf().bytes(), "no records"},
        {"placeable header cut short", placeableOnly, "placeable header truncated"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto picture = decode(row.bytes);
        ASSERT_FALSE(picture.ok());
        EXPECT_NE(picture.error().message.find(row.message), std::string::npos) << picture.error().message;
    }
}

TEST(MetafileParse, TheRecordCountIsLimited) {
    Wmf w;
    w.window(0, 0, 10, 10);
    for (std::size_t i = 0; i < Metafile::kMaxRecords; ++i) w.record(0x001E);  // SaveDC
    auto picture = decode(w.bytes());
    ASSERT_FALSE(picture.ok());
    EXPECT_NE(picture.error().message.find("more than"), std::string::npos) << picture.error().message;
}

}  // namespace
}  // namespace kestrelle::picture
