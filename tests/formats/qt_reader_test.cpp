// SPDX-License-Identifier: GPL-3.0-or-later
// Today's formats through the picture engine's one entry point: what each is
// shown as (size, format, the pixels a person sees) or why it is refused; and
// that none of them is read while the program keeps to the classic formats.
#include "platform/picture/picture.h"
#include "platform/picture/qt_reader.h"
#include "tests/formats/photo_fixtures.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>

#include <zlib.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace {

using kestrelle::picture::Format;
using kestrelle::picture::Readers;
namespace photos = kestrelle::testing::photos;

// Decodes small pictures made in memory and checks either the pixels and facts they are shown with
// or the message they are refused with. The table from rows() feeds two tests, one with Qt's
// readers allowed and one with the classic formats only. The later tests probe memory limits to
// the byte and compare the engine pixel by pixel with Qt's own readers for EXIF turns, TIFF
// layouts and PNG layouts. A spot is one expected pixel of a table row, judged by firstWrongSpot,
// which applies the tolerance to red, green and blue but wants alpha exact.
struct Spot {
    int x, y;
    QRgb colour;
    int tolerance = 0;  // per channel, for lossy formats
};

// A row with an empty refusal must decode, and the fields above it are then checked; with a
// refusal those fields are ignored. A depth of 0 skips the depth check, and a row without spots
// has no pixel checked.
struct Row {
    std::string name;
    QByteArray bytes;
    // Shown:
    Format format = Format::Png;
    QSize size;
    int depth = 0;
    std::vector<Spot> spots;
    // Refused, with this in the message:
    std::string refusal;
};

// The span points into the array's own storage, so the array must outlive it and stay unchanged
// while the decoder reads.
std::span<const std::uint8_t> bytesOf(const QByteArray& data) {
    return {reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size())};
}

// Written as alpha, red, green, blue: opaque red gives #FFFF0000. That is nine characters and a
// terminator, so the buffer has room to spare.
std::string hex(QRgb c) {
    char text[16];
    std::snprintf(text, sizeof text, "#%08X", c);
    return text;
}

// The channel the sRGB curve gives a linear value of 0-255.
int srgbEncoded(int linear) {
    // Worked through for the values used below: 128 becomes 188, 64 becomes 137, and 255 stays
    // 255.
    const double v = linear / 255.0;
    // Of the whole numbers 0 to 255 only 0 takes the straight part of the curve, since 1/255 is
    // about 0.0039 and already above the limit.
    const double e = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    return static_cast<int>(std::lround(e * 255));
}

// A PNG chunk of that kind, with its length and CRC.
QByteArray pngChunk(const char* kind, const QByteArray& data) {
    // The length field counts the data alone, without the four bytes of the kind or the CRC, and
    // PNG stores it with the high byte first.
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(data.size()), chunk.data());
    // Kind and data are joined first because the CRC covers both of them, but not the length in
    // front.
    const QByteArray body = QByteArray(kind, 4) + data;
    chunk += body;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(body.constData()),
                                                     static_cast<uInt>(body.size()))),
                          crc.data());
    return chunk + crc;
}

// A compressed text chunk (zTXt, or iTXt with its compression flag set) that
// inflates to `size` bytes.
QByteArray textChunk(const char* kind, int size) {
    const QByteArray text(size, 'k');
    // compressBound gives the worst case for this input size, so compress2 cannot run out of room.
    QByteArray packed(static_cast<qsizetype>(compressBound(static_cast<uLong>(size))), '\0');
    // Goes in as the room available and comes back as the bytes written; the resize below cuts the
    // unused tail, which would otherwise become part of the chunk.
    uLongf packedSize = static_cast<uLongf>(packed.size());
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(text.constData()),
              static_cast<uLong>(text.size()), 9);
    packed.resize(static_cast<qsizetype>(packedSize));
    // The lengths are given outright because the literals hold zero bytes, at which a plain
    // conversion from a C string would stop. For zTXt the nine bytes are the seven of the keyword,
    // its terminator and the compression method 0.
    const QByteArray lead = std::string_view(kind) == "zTXt" ? QByteArray("Comment\0\0", 9) : QByteArray("Comment\0\1\0\0\0", 13);
    return pngChunk(kind, lead + packed);
}

// The PNG with chunks put after its header and before its end.
QByteArray pngWith(const QByteArray& png, const QByteArray& afterHeader, const QByteArray& beforeEnd) {
    // The signature is 8 bytes and the header chunk 25: length 4, kind 4, data 13, CRC 4.
    constexpr int kHeaderEnd = 8 + 25;
    // The last 12 bytes are the end chunk, which has no data: length 4, kind 4, CRC 4. The middle
    // part leaves it out so that beforeEnd lands just ahead of it.
    return png.left(kHeaderEnd) + afterHeader + png.mid(kHeaderEnd, png.size() - kHeaderEnd - 12) + beforeEnd + png.right(12);
}

// Writes at quality 90, the same as the baseline JPEG that the memory test sets beside it, so
// those two differ in scan order and not in quality.
QByteArray progressiveJpeg(const QImage& image) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(true);
    // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot stand in a
    // function that returns one.
    EXPECT_TRUE(writer.write(image));
    return data;
}

// qRgb sets alpha to 255, so a spot of one of these colours also demands a fully opaque pixel.
const QRgb kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0), kBlue = qRgb(0, 0, 255), kYellow = qRgb(255, 255, 0);

// Builds the table anew at each call. Rows with a refusal serve the first test only; the
// classic-formats test passes over them.
std::vector<Row> rows() {
    std::vector<Row> r;
    const QImage alpha = photos::quadrants({6, 4}, kRed, qRgba(0, 255, 0, 128), qRgba(0, 0, 0, 0), kBlue);
    // The spots are the four corners, one in each quadrant. The green at alpha 128 must come back
    // with green 255; a premultiplied result would give about 128 and fail.
    r.push_back({.name = "PNG with alpha: colours not premultiplied, transparency kept",
                 .bytes = photos::encoded(alpha, "png"), .format = Format::Png, .size = {6, 4}, .depth = 32,
                 .spots = {{0, 0, kRed}, {5, 0, qRgba(0, 255, 0, 128)}, {0, 3, qRgba(0, 0, 0, 0)}, {5, 3, kBlue}}});

    // Index 0 is opaque red and index 1 a fully transparent blue. Every pixel gets index 1 except
    // the top left, so one corner tests the colour and the opposite one the transparency.
    QImage palette(4, 2, QImage::Format_Indexed8);
    palette.setColorTable({qRgba(255, 0, 0, 255), qRgba(0, 0, 255, 0)});
    palette.fill(1);
    palette.setPixel(0, 0, 0);
    // The depth expected is that of the stored picture, 8 bits, although the decoded image always
    // has 32 bits a pixel. The spot at (3, 1) asks only for alpha 0, as the colours of clear
    // pixels are not compared.
    r.push_back({.name = "PNG with a palette and a transparent entry", .bytes = photos::encoded(palette, "png"),
                 .format = Format::Png, .size = {4, 2}, .depth = 8, .spots = {{0, 0, kRed}, {3, 1, 0}}});

    QImage deep(3, 2, QImage::Format_RGBA64);
    deep.fill(QColor(10, 20, 30, 40));
    // Depth reports the 64 bits a pixel of the source, while the colour is checked after narrowing
    // to 8 bits a channel.
    r.push_back({.name = "PNG of 16-bit channels", .bytes = photos::encoded(deep, "png"), .format = Format::Png,
                 .size = {3, 2}, .depth = 64, .spots = {{2, 1, qRgba(10, 20, 30, 40)}}});

    QImage linear(4, 4, QImage::Format_RGB32);
    linear.fill(qRgb(128, 64, 255));
    // setColorSpace only labels the pixels and leaves their values alone. The file therefore holds
    // 128, 64, 255 as linear light, and the reader must turn them into 188, 137, 255.
    linear.setColorSpace(QColorSpace(QColorSpace::Primaries::SRgb, QColorSpace::TransferFunction::Linear));
    r.push_back({.name = "PNG with a linear colour profile, converted to sRGB",
                 .bytes = photos::encoded(linear, "png"), .format = Format::Png, .size = {4, 4}, .depth = 24,
                 .spots = {{1, 1, qRgb(srgbEncoded(128), srgbEncoded(64), 255), 1}}});

    // Stored 64 x 48 blue | red over green | yellow; orientation 6 means the
    // viewer turns it a quarter clockwise: green | blue over yellow | red.
    const QByteArray upright = photos::encoded(photos::quadrants({64, 48}, kBlue, kRed, kGreen, kYellow), "jpeg", 95);
    // The turn swaps the sides, 64 x 48 to 48 x 64, so each block is 24 wide and 32 high. The
    // spots keep well inside their blocks, away from the edges where JPEG smears colours, and a
    // tolerance of 24 is still far too small to confuse two of them.
    r.push_back({.name = "JPEG turned by its EXIF orientation", .bytes = photos::withExifOrientation(upright, 6),
                 .format = Format::Jpeg, .size = {48, 64}, .depth = 24,
                 .spots = {{10, 10, kGreen, 24}, {38, 10, kBlue, 24}, {10, 54, kYellow, 24}, {38, 54, kRed, 24}}});
    // The same picture without the tag, as a counterpart: here blue must stay at the top left.
    r.push_back({.name = "JPEG without orientation", .bytes = upright, .format = Format::Jpeg, .size = {64, 48},
                 .depth = 24, .spots = {{10, 10, kBlue, 24}, {54, 38, kYellow, 24}}});

    // One channel only, so the depth is 8, and the grey must come back with red, green and blue
    // alike.
    QImage grey(8, 8, QImage::Format_Grayscale8);
    grey.fill(77);
    r.push_back({.name = "JPEG in shades of grey", .bytes = photos::encoded(grey, "jpeg", 95), .format = Format::Jpeg,
                 .size = {8, 8}, .depth = 8, .spots = {{4, 4, qRgb(77, 77, 77), 2}}});

    // Source of the damaged JPEGs below. The cuts are fractions of its length, so they rely on the
    // scan taking up most of the file.
    const QByteArray photo = photos::encoded(photos::noisyGradient({160, 120}), "jpeg", 90);
    // Trailing bytes must not be mistaken for a cut file: the picture is complete, even though the
    // data does not end in the end marker.
    r.push_back({.name = "JPEG with bytes after its end marker", .bytes = photo + QByteArray(300, 'x'),
                 .format = Format::Jpeg, .size = {160, 120}, .depth = 24});
    r.push_back({.name = "truncated JPEG", .bytes = photo.left(photo.size() * 7 / 10),
                 .refusal = "JPEG: the data ends before the picture does"});
    // The cut is reckoned from the length without the added segment, so the thumbnail's end marker
    // survives while the picture's own is lost. A reader that merely looked for some end marker
    // would accept this file.
    r.push_back({.name = "truncated JPEG whose thumbnail has its own end marker",
                 .bytes = photos::withThumbnailSegment(photo).left(photo.size() * 7 / 10),
                 .refusal = "JPEG: the data ends before the picture does"});
    // Just the two bytes of the marker are gone. All the coded pixels are there, and the picture
    // is refused all the same.
    r.push_back({.name = "JPEG without its end marker", .bytes = photo.left(photo.size() - 2),
                 .refusal = "JPEG: the data ends before the picture does"});

    // Frame 1: red | green with a transparent bottom row; frame 2 all blue.
    std::vector<photos::GifFrame> frames{{std::vector<std::uint8_t>(40 * 30), std::uint8_t{0}},
                                         {std::vector<std::uint8_t>(40 * 30, 3), std::nullopt}};
    // Indices run row by row, 40 to a row. Pixel (30, 5) is number 230, and 230 % 40 = 30 gives
    // index 2, green; from number 1160 on, the last row, the index is 0, the transparent one.
    for (int i = 0; i < 40 * 30; ++i)
        frames[0].indices[static_cast<std::size_t>(i)] = i >= 40 * 29 ? 0 : (i % 40 < 20 ? 1 : 2);
    // Palette entry 0 is an almost black grey, so if transparency were lost the bottom row would
    // show as an opaque colour and fail its spot.
    const QByteArray animated = photos::gif({40, 30}, {qRgb(9, 9, 9), kRed, kGreen, kBlue}, frames);
    // Blue stands in the second frame alone, so a reader that went on past the first would miss
    // the red and green spots.
    r.push_back({.name = "animated GIF shows its first frame", .bytes = animated, .format = Format::Gif,
                 .size = {40, 30}, .depth = 8, .spots = {{5, 5, kRed}, {30, 5, kGreen}, {30, 29, 0}}});
    // With two frames, a file cut in half might still hold the whole first one; with a single
    // frame the loss must fall in it.
    frames.pop_back();
    const QByteArray still = photos::gif({40, 30}, {qRgb(9, 9, 9), kRed, kGreen, kBlue}, frames);
    r.push_back({.name = "GIF cut short in its first frame", .bytes = still.left(still.size() / 2),
                 .refusal = "GIF: the first frame's data ends early"});
    // Disposal 3, "restore to previous": Qt's reader would keep a copy of
    // the frame's area for the next frame; the first frame alone shows.
    QByteArray restored = still;
    // Looks for the extension mark 21, the graphic control label F9 and the block size 4; the byte
    // after these three holds the frame's flags.
    const qsizetype control = restored.indexOf("\x21\xF9\x04");
    EXPECT_GE(control, 0) << "no graphic control extension";
    // Bits 2 to 4 of the flags are the disposal method: the mask clears them and 3 << 2 sets
    // method 3. The transparency flag in bit 0 is kept, so the bottom row is still expected to be
    // clear. The test on control avoids writing at a wrong place when the search has failed.
    if (control >= 0) restored[control + 3] = static_cast<char>((restored[control + 3] & ~0x1C) | (3 << 2));
    r.push_back({.name = "GIF whose first frame is to be restored after it", .bytes = restored, .format = Format::Gif,
                 .size = {40, 30}, .depth = 8, .spots = {{5, 5, kRed}, {30, 5, kGreen}, {30, 29, 0}}});
    // The codes of 40 x 15 pixels under a header of 40 x 30, every
    // sub-block whole: Qt's reader shows the lower half as background.
    std::vector<photos::GifFrame> half{{std::vector<std::uint8_t>(40 * 15, 1), std::nullopt}};
    // The codes are written for 40 x 15 = 600 pixels, and the two patches after this double the
    // height the headers state to 30, so 1200 pixels are claimed.
    QByteArray halfFrame = photos::gif({40, 15}, {qRgb(9, 9, 9), kRed}, half);
    halfFrame[8] = 30;                                                         // the screen's height
    halfFrame[halfFrame.indexOf(static_cast<char>(0x2C), 13 + 768) + 7] = 30;  // the frame's
    // The count in the message is checked too: 600 pixels came from the codes, not the 1200 that
    // the frame header asks for.
    r.push_back({.name = "GIF whose first frame's codes give half its pixels", .bytes = halfFrame,
                 .refusal = "GIF: the first frame's data ends early (its codes give 600 of its 40 x 30 pixels)"});

    // Quality 100 makes the file lossless, so the spots of this picture can be exact.
    const QImage webpPicture = photos::quadrants({8, 6}, kRed, qRgba(0, 255, 0, 128), kBlue, kYellow);
    const QByteArray webp = photos::encoded(webpPicture, "webp", 100);
    r.push_back({.name = "lossless WebP with alpha", .bytes = webp, .format = Format::WebP, .size = {8, 6},
                 .depth = 32, .spots = {{0, 0, kRed}, {7, 0, qRgba(0, 255, 0, 128)}, {7, 5, kYellow}}});
    // No depth is given, so none is checked. The two frames share no colour, which tells a wrong
    // frame at once.
    r.push_back({.name = "animated WebP shows its first frame",
                 .bytes = photos::animatedWebp({photos::quadrants({20, 10}, kRed, kRed, kRed, kGreen),
                                                photos::quadrants({20, 10}, kBlue, kBlue, kBlue, kBlue)}),
                 .format = Format::WebP, .size = {20, 10}, .spots = {{2, 2, kRed}, {18, 8, kGreen}}});
    r.push_back({.name = "truncated WebP", .bytes = webp.left(webp.size() / 2), .refusal = "WebP: cannot be decoded"});
    // The frame is 6 x 4 at (4, 2) and so covers columns 4 to 9 and rows 2 to 5. The spots (3, 2)
    // and (10, 6) lie just outside and must be clear; the other four coloured ones are the frame's
    // own corners.
    r.push_back({.name = "animated WebP whose first frame lies inside its canvas",
                 .bytes = photos::animatedWebp({photos::quadrants({6, 4}, kRed, kGreen, kBlue, kYellow)}, {12, 10}, {4, 2}),
                 .format = Format::WebP, .size = {12, 10},
                 .spots = {{0, 0, 0}, {3, 2, 0}, {4, 2, kRed}, {9, 2, kGreen}, {4, 5, kBlue}, {9, 5, kYellow}, {10, 6, 0}}});

    const QByteArray tiff = photos::encoded(photos::quadrants({10, 8}, kRed, kGreen, kBlue, qRgba(255, 255, 0, 64)), "tiff");
    r.push_back({.name = "TIFF with alpha", .bytes = tiff, .format = Format::Tiff, .size = {10, 8}, .depth = 32,
                 .spots = {{0, 0, kRed}, {9, 0, kGreen}, {0, 7, kBlue}, {9, 7, qRgba(255, 255, 0, 64)}}});
    // Only the prefix is compared, so the words after it may vary.
    r.push_back({.name = "truncated TIFF", .bytes = tiff.left(tiff.size() / 2), .refusal = "TIFF:"});

    const QByteArray small = photos::encoded(alpha, "png");
    // The header's checksum is made right for the false size, so the refusal has to come from the
    // size and not from a damaged header.
    r.push_back({.name = "PNG claiming 60000 x 60000", .bytes = photos::pngClaiming(small, 60000, 60000),
                 .refusal = "PNG: 60000 x 60000 is over the size limit"});
    // Takes away the 12-byte end chunk and the 8 bytes before it.
    r.push_back({.name = "truncated PNG", .bytes = small.left(small.size() - 20), .refusal = "PNG: cannot be decoded"});
    // Eight bytes are the whole signature, so the format is known but no header chunk follows it.
    r.push_back({.name = "PNG signature alone", .bytes = small.left(8), .refusal = "PNG: no size in its header"});

    // Text is passed over wherever it stands; the picture is as without it.
    const QByteArray texts = textChunk("zTXt", 1 << 20) + textChunk("iTXt", 1 << 20) + pngChunk("tEXt", "Title\0x");
    r.push_back({.name = "PNG with text chunks before and after its pixels", .bytes = pngWith(small, texts, texts),
                 .format = Format::Png, .size = {6, 4}, .depth = 32,
                 .spots = {{0, 0, kRed}, {5, 0, qRgba(0, 255, 0, 128)}, {5, 3, kBlue}}});
    // Both sides are one more than a multiple of 8, the tile size of Adam7. The first and last
    // pixels therefore belong to the first pass, while (17, 9), on an odd row, comes in the
    // seventh.
    QImage interlacedSource = photos::noisyGradient({33, 17});
    QByteArray interlaced;
    {
        QBuffer buffer(&interlaced);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.setProgressiveScanWrite(true);  // Adam7
        EXPECT_TRUE(writer.write(interlacedSource));
    }
    r.push_back({.name = "interlaced PNG", .bytes = interlaced, .format = Format::Png, .size = {33, 17}, .depth = 24,
                 .spots = {{0, 0, interlacedSource.pixel(0, 0)}, {32, 16, interlacedSource.pixel(32, 16)},
                           {17, 9, interlacedSource.pixel(17, 9)}}});
    // Nine pixels at one bit each need a second byte in every row. The only white pixel is the
    // ninth of the last row, so it is found only if that byte is read and the rows are stepped
    // correctly.
    QImage twoColours(9, 3, QImage::Format_Mono);
    twoColours.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    twoColours.fill(0);
    twoColours.setPixel(8, 2, 1);
    r.push_back({.name = "PNG of one bit a pixel", .bytes = photos::encoded(twoColours, "png"), .format = Format::Png,
                 .size = {9, 3}, .depth = 1, .spots = {{0, 0, qRgb(0, 0, 0)}, {8, 2, qRgb(255, 255, 255)}}});

    // The file ends as a whole JPEG does, so a look at its last two bytes is not enough; the
    // reader has to notice that the scan itself is too short.
    r.push_back({.name = "JPEG cut short but ending in its end marker",
                 .bytes = photo.left(photo.size() * 6 / 10) + QByteArray("\xFF\xD9", 2),
                 .refusal = "JPEG: the data ends before the picture does"});
    r.push_back({.name = "progressive JPEG", .bytes = progressiveJpeg(photos::quadrants({40, 24}, kBlue, kRed, kGreen, kYellow)),
                 .format = Format::Jpeg, .size = {40, 24}, .depth = 24,
                 .spots = {{5, 5, kBlue, 24}, {35, 5, kRed, 24}, {5, 20, kGreen, 24}, {35, 20, kYellow, 24}}});
    // The counterpart of the linear PNG, with a tolerance of 4 because JPEG loses a little even at
    // quality 100.
    QImage linearPhoto(16, 16, QImage::Format_RGB32);
    linearPhoto.fill(qRgb(128, 64, 255));
    linearPhoto.setColorSpace(QColorSpace(QColorSpace::Primaries::SRgb, QColorSpace::TransferFunction::Linear));
    r.push_back({.name = "JPEG with a linear colour profile, converted to sRGB",
                 .bytes = photos::encoded(linearPhoto, "jpeg", 100), .format = Format::Jpeg, .size = {16, 16},
                 .depth = 24, .spots = {{8, 8, qRgb(srgbEncoded(128), srgbEncoded(64), 255), 4}}});
    return r;
}

// Stops at the first mismatch and describes it, or returns an empty string when all spots fit; an
// empty list fits at once. Spots must lie inside the image.
std::string firstWrongSpot(const QImage& image, const std::vector<Spot>& spots) {
    for (const Spot& s : spots) {
        const QRgb got = image.pixel(s.x, s.y);
        const bool close = std::abs(qRed(got) - qRed(s.colour)) <= s.tolerance &&
                           std::abs(qGreen(got) - qGreen(s.colour)) <= s.tolerance &&
                           std::abs(qBlue(got) - qBlue(s.colour)) <= s.tolerance && qAlpha(got) == qAlpha(s.colour);
        // A fully transparent pixel has no colour to speak of.
        const bool bothClear = qAlpha(got) == 0 && qAlpha(s.colour) == 0;
        // Both pixels have to be clear for the colour to be waived; a clear pixel where an opaque
        // one is wanted still counts as wrong.
        if (!close && !bothClear)
            return "(" + std::to_string(s.x) + ", " + std::to_string(s.y) + ") is " + hex(got) + ", want " + hex(s.colour);
    }
    return "";
}

// A failed ASSERT leaves the whole test, so the rows after it are not tried; a failed EXPECT lets
// the loop go on.
TEST(QtReaders, ShowEachFormatAsAPersonSeesItOrRefuseIt) {
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        const auto picture = kestrelle::picture::decode(bytesOf(row.bytes), {}, Readers::WithQt);
        if (!row.refusal.empty()) {
            ASSERT_FALSE(picture.ok());
            // The refusal need only occur somewhere in the message, so a row can name just the
            // part that matters.
            EXPECT_NE(picture.error().message.find(row.refusal), std::string::npos) << picture.error().message;
            continue;
        }
        ASSERT_TRUE(picture.ok()) << picture.error().message;
        EXPECT_EQ(picture->format(), row.format);
        EXPECT_EQ(picture->naturalSize(), row.size);
        EXPECT_EQ(picture->image().size(), row.size);
        if (row.depth) {
            EXPECT_EQ(picture->depth(), row.depth);
        }
        // The engine's two raster formats: alpha as it is, or none at all.
        const QImage::Format want = picture->image().hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
        EXPECT_EQ(picture->image().format(), want);
        EXPECT_EQ(firstWrongSpot(picture->image(), row.spots), "");
    }
}

// Takes the rows that Qt's readers show and wants each refused, with a message saying that only
// those readers read it, not as unknown or damaged data.
TEST(QtReaders, ReadNothingWhileTheProgramKeepsToTheClassicFormats) {
    for (const Row& row : rows()) {
        if (!row.refusal.empty()) continue;
        SCOPED_TRACE(row.name);
        const auto picture = kestrelle::picture::decode(bytesOf(row.bytes), {}, Readers::Classic);
        ASSERT_FALSE(picture.ok());
        EXPECT_NE(picture.error().message.find("only Qt's readers read"), std::string::npos) << picture.error().message;
    }
}

TEST(QtReaders, RefuseFromTheHeaderAPictureLargerThanTheMemoryAllows) {
    // 4000 x 3000 claimed by a 6 x 4 file: the refusal can only come from the header.
    const QByteArray small = photos::encoded(photos::quadrants({6, 4}, kRed, kGreen, kBlue, kYellow), "png");
    // At four bytes a pixel the claimed size needs 48,000,000 bytes, 45.8 MB of 1024 x 1024 bytes,
    // which the message rounds to 46.
    const QByteArray claiming = photos::pngClaiming(small, 4000, 3000);
    const auto refused =
        kestrelle::picture::decode(bytesOf(claiming), kestrelle::picture::Limits{.maxImageBytes = 16u << 20}, Readers::WithQt);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "PNG: 4000 x 3000 needs 46 MB, more than the 16 MB memory allows");

    // A 16-bit PNG is narrowed row by row: it needs no more than its result.
    QImage deep(1024, 1024, QImage::Format_RGBA64);
    // The source takes 8 bytes a pixel, 8 MB in all, and the narrowed result 4 MB. A limit of
    // exactly 4 MB passes only if the wide picture is never counted as a whole.
    deep.fill(Qt::white);
    const QByteArray deepPng = photos::encoded(deep, "png");
    namespace qt_reader = kestrelle::picture::qt_reader;
    // Calls the reader directly, with the limit as a plain number of bytes, and not through the
    // engine's entry point.
    EXPECT_TRUE(qt_reader::decode(bytesOf(deepPng), qt_reader::Kind::Png, 4u << 20).ok());

    // So is a 16-bit TIFF.
    const QByteArray deepTiff = photos::encoded(deep, "tiff");
    EXPECT_TRUE(qt_reader::decode(bytesOf(deepTiff), qt_reader::Kind::Tiff, 4u << 20).ok());
    // One megabyte less than the result needs, which shows that the limit is really applied to
    // TIFF.
    const auto wide = qt_reader::decode(bytesOf(deepTiff), qt_reader::Kind::Tiff, 3u << 20);
    ASSERT_FALSE(wide.ok());
    EXPECT_NE(wide.error().message.find("needs 4 MB"), std::string::npos) << wide.error().message;

    // A progressive JPEG keeps the coefficients of the whole picture while
    // it decodes (two bytes a sample), in the picture's own rows: at 4:2:0,
    // as Qt writes it, it needs no more than a baseline one.
    const QImage photo = photos::noisyGradient({1024, 1024});
    // At 4:2:0 there are 1.5 samples a pixel, so two bytes a sample make 3 MB of coefficients
    // here, less than the 4 MB of the finished picture.
    const QByteArray baseline = photos::encoded(photo, "jpeg", 90);
    const QByteArray progressive = progressiveJpeg(photo);
    EXPECT_TRUE(qt_reader::decode(bytesOf(baseline), qt_reader::Kind::Jpeg, 4u << 20).ok());
    EXPECT_TRUE(qt_reader::decode(bytesOf(progressive), qt_reader::Kind::Jpeg, 4u << 20).ok());
    // A single byte below the need must already be refused, which pins the limit exactly.
    const auto tooLittle = qt_reader::decode(bytesOf(progressive), qt_reader::Kind::Jpeg, (4u << 20) - 1);
    ASSERT_FALSE(tooLittle.ok());
    EXPECT_NE(tooLittle.error().message.find("needs 4 MB"), std::string::npos) << tooLittle.error().message;
}

// Each of the eight EXIF orientations, against Qt's own reader turning the
// same file.
TEST(QtReaders, TurnAJpegAsEachExifOrientationSays) {
    // The sides differ, so a quarter turn has to give 22 x 37, and neither is a multiple of 8, so
    // the last JPEG blocks are only partly used. The noise leaves no symmetry that could hide a
    // wrong mirroring.
    const QByteArray upright = photos::encoded(photos::noisyGradient({37, 22}), "jpeg", 95);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        const QByteArray turned = photos::withExifOrientation(upright, orientation);
        QBuffer buffer;
        buffer.setData(turned);
        QImageReader qt(&buffer, "jpeg");
        // QImageReader leaves the orientation unapplied unless asked; without this the expected
        // picture would be the stored one.
        qt.setAutoTransform(true);
        const QImage want = qt.read().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(want.isNull());
        const auto picture = kestrelle::picture::decode(bytesOf(turned), {}, Readers::WithQt);
        ASSERT_TRUE(picture.ok()) << picture.error().message;
        ASSERT_EQ(picture->image().size(), want.size());
        for (int y = 0; y < want.height(); ++y)
            for (int x = 0; x < want.width(); ++x)
                ASSERT_EQ(picture->image().pixel(x, y), want.pixel(x, y)) << "at " << x << "," << y;
    }
}

}  // namespace

namespace {

// Each PNG layout Qt writes (grey and palette of every depth it picks,
// 8 and 16 bits a channel, with and without alpha), plain and interlaced,
// in sizes that leave some of the seven passes empty: pixel for pixel as
// Qt's own PNG reader gives them (16-bit channels within a level, where the
// two narrow them differently).
// Reads bytes as Qt's own reader does, in the engine's two formats.
QImage throughQt(const QByteArray& bytes, const char* format) {
    // Data that cannot be read gives a null image, which stays null through the conversion; the
    // caller checks for that before comparing.
    QImage image = QImage::fromData(bytes, format);
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

// The first position where two pictures differ by more than the tolerance
// in a channel, or "" when none. Colours are compared premultiplied: a
// reader that premultiplies on its way keeps less of a faint pixel's colour.
std::string firstDifference(const QImage& got, const QImage& want, int tolerance) {
    // Must come first, because the loops run over the wanted size and read both pictures at the
    // same positions.
    if (got.size() != want.size()) return "size differs";
    for (int y = 0; y < want.height(); ++y) {
        for (int x = 0; x < want.width(); ++x) {
            // At alpha 2, for example, reds of 200 and 150 premultiply to 2 and 1: far apart as
            // stored, but within a tolerance of 1 here. Alpha itself is compared unchanged.
            const QRgb g = qPremultiply(got.pixel(x, y)), w = qPremultiply(want.pixel(x, y));
            if (std::abs(qRed(g) - qRed(w)) > tolerance || std::abs(qGreen(g) - qGreen(w)) > tolerance ||
                std::abs(qBlue(g) - qBlue(w)) > tolerance || std::abs(qAlpha(g) - qAlpha(w)) > tolerance)
                return "at " + std::to_string(x) + "," + std::to_string(y) + ": " + hex(g) + ", want " + hex(w);
        }
    }
    return "";
}

// The TIFF layouts read row by row (8 and 16 bits, grey and RGB, with and
// without alpha, and a palette left to Qt's reader), pixel for pixel as
// Qt's own reader gives them.
TEST(QtReaders, ReadEveryTiffLayoutAsQtsOwnReaderDoes) {
    const QImage source = photos::noisyGradient({29, 13});
    QImage translucent = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < translucent.height(); ++y)
        for (int x = 0; x < translucent.width(); ++x) {
            const QRgb p = translucent.pixel(x, y);
            // Alpha starts at 0 in the first pixel, climbs to 252 along the top row, and wraps
            // past 255 further down, so clear, faint and nearly opaque pixels all occur.
            translucent.setPixel(x, y, qRgba(qRed(p), qGreen(p), qBlue(p), (x * 9 + y * 5) % 256));
        }
    const std::vector<std::pair<const char*, QImage>> layouts = {
        {"RGB", source.convertToFormat(QImage::Format_RGB32)},
        {"RGBA", translucent},
        {"grey 8", source.convertToFormat(QImage::Format_Grayscale8)},
        {"grey 16", source.convertToFormat(QImage::Format_Grayscale16)},
        {"RGB 16", source.convertToFormat(QImage::Format_RGBX64)},
        {"RGBA 16", translucent.convertToFormat(QImage::Format_RGBA64)},
        {"RGBA float", translucent.convertToFormat(QImage::Format_RGBA32FPx4)},
        {"palette", source.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither)},
    };
    for (const auto& [name, image] : layouts) {
        SCOPED_TRACE(name);
        // Both readers get the same bytes, so whatever the writer chose to store for a layout,
        // they are judged on one file.
        const QByteArray tiff = photos::encoded(image, "tiff");
        const QImage want = throughQt(tiff, "tiff");
        ASSERT_FALSE(want.isNull());
        const auto picture = kestrelle::picture::decode(bytesOf(tiff), {}, Readers::WithQt);
        ASSERT_TRUE(picture.ok()) << picture.error().message;
        // The engine's image is brought to the format of Qt's result first, so that the two are
        // compared with alpha or without it alike.
        EXPECT_EQ(firstDifference(picture->image().convertToFormat(want.format()), want, 1), "");
    }
}

TEST(QtReaders, ReadEveryPngLayoutAsQtsOwnReaderDoes) {
    // Every third diagonal gets a made-up colour and alpha, which is 0 along the top row and the
    // left column. Formats without alpha lose it in the final conversion.
    const auto noisy = [](QSize size, QImage::Format format) {
        QImage image = photos::noisyGradient(size).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                if ((x + y) % 3 == 0) image.setPixel(x, y, qRgba(x * 40 % 256, y * 70 % 256, 90, (x * y * 17) % 256));
        return image.convertToFormat(format);
    };
    const auto palette = [](QSize size, int colours) {
        QImage image(size, QImage::Format_Indexed8);
        QList<QRgb> table;
        // qRgba keeps the low eight bits of each channel, so values out of range wrap: for entry
        // 13, 255 - 260 = -5 becomes 251. Entry 1 alone is transparent.
        for (int i = 0; i < colours; ++i) table.push_back(qRgba(i * 255 / colours, 255 - i * 20, i * 7, i == 1 ? 0 : 255));
        image.setColorTable(table);
        // The remainder keeps each index below the number of colours, as the colour table
        // requires. Neighbours in a row differ by 3 before wrapping, so a shifted row or pixel
        // shows.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, static_cast<uint>((x * 3 + y) % colours));
        return image;
    };
    // Holds a maker and not a picture, since each layout is built again for every size and for
    // both ways of writing.
    struct Layout {
        const char* name;
        std::function<QImage(QSize)> make;
        int tolerance;
    };
    // Layouts of up to 8 bits a channel must match exactly; the three with 16 bits may be one
    // level off. The makers refer to the two helpers above, which live until the test ends.
    const std::vector<Layout> layouts = {
        {"RGB", [&](QSize s) { return noisy(s, QImage::Format_RGB32); }, 0},
        {"RGBA", [&](QSize s) { return noisy(s, QImage::Format_ARGB32); }, 0},
        {"grey 8", [&](QSize s) { return noisy(s, QImage::Format_Grayscale8); }, 0},
        {"grey 16", [&](QSize s) { return noisy(s, QImage::Format_Grayscale16); }, 1},
        {"RGB 16", [&](QSize s) { return noisy(s, QImage::Format_RGBX64); }, 1},
        {"RGBA 16", [&](QSize s) { return noisy(s, QImage::Format_RGBA64); }, 1},
        {"one bit", [&](QSize s) { return noisy(s, QImage::Format_Mono); }, 0},
        {"palette of 2", [&](QSize s) { return palette(s, 2); }, 0},
        {"palette of 4", [&](QSize s) { return palette(s, 4); }, 0},
        {"palette of 16", [&](QSize s) { return palette(s, 16); }, 0},
        {"palette of 200", [&](QSize s) { return palette(s, 200); }, 0},
    };
    for (const Layout& layout : layouts) {
        // Interlaced, 1 x 1 has pixels in the first pass only, and 3 x 2 leaves the second, third
        // and fifth empty; 13 x 7 and 37 x 22 fill all seven.
        for (const QSize size : {QSize(1, 1), QSize(3, 2), QSize(13, 7), QSize(37, 22)}) {
            for (const bool interlaced : {false, true}) {
                SCOPED_TRACE(std::string(layout.name) + " " + std::to_string(size.width()) + " x " +
                             std::to_string(size.height()) + (interlaced ? " interlaced" : ""));
                QByteArray png;
                QBuffer out(&png);
                out.open(QIODevice::WriteOnly);
                QImageWriter writer(&out, "png");
                writer.setProgressiveScanWrite(interlaced);
                ASSERT_TRUE(writer.write(layout.make(size)));
                // Both sides are put into ARGB32 whatever the layout, so one comparison serves
                // them all; opaque pictures simply get alpha 255.
                const QImage want = QImage::fromData(png, "png").convertToFormat(QImage::Format_ARGB32);
                ASSERT_FALSE(want.isNull());
                const auto picture = kestrelle::picture::decode(bytesOf(png), {}, Readers::WithQt);
                ASSERT_TRUE(picture.ok()) << picture.error().message;
                const QImage got = picture->image().convertToFormat(QImage::Format_ARGB32);
                ASSERT_EQ(got.size(), want.size());
                for (int y = 0; y < want.height(); ++y) {
                    for (int x = 0; x < want.width(); ++x) {
                        // Compared as stored and not premultiplied, so even the colour behind a
                        // fully transparent pixel has to agree with Qt's.
                        const QRgb g = got.pixel(x, y), w = want.pixel(x, y);
                        const bool close = std::abs(qRed(g) - qRed(w)) <= layout.tolerance &&
                                           std::abs(qGreen(g) - qGreen(w)) <= layout.tolerance &&
                                           std::abs(qBlue(g) - qBlue(w)) <= layout.tolerance &&
                                           std::abs(qAlpha(g) - qAlpha(w)) <= layout.tolerance;
                        ASSERT_TRUE(close) << "at " << x << "," << y << ": " << hex(g) << ", want " << hex(w);
                    }
                }
            }
        }
    }
}

}  // namespace
