// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small pictures built as bytes inside the tests.

#include <QImage>
#include <QRgb>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace kestrelle::picture::testing {

using ByteVector = std::vector<std::uint8_t>;

// Builds byte strings in little-endian order. The append methods return the writer itself, so a
// header reads as one chain of fields. take() moves the bytes out and therefore comes last.
class ByteWriter {
public:
    // Keeps the low 8 bits only. The wider methods mask or shift their value and end up here.
    ByteWriter& u8(unsigned v) { bytes_.push_back(static_cast<std::uint8_t>(v)); return *this; }
    ByteWriter& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    // Negative values go out as two's complement: -2 becomes 0xFFFE, written FE FF.
    ByteWriter& i16(int v) { return u16(static_cast<unsigned>(v) & 0xFFFF); }
    ByteWriter& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    ByteWriter& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    ByteWriter& bytes(const ByteVector& b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); return *this; }
    ByteWriter& bytes(std::initializer_list<unsigned> b) { for (unsigned v : b) u8(v); return *this; }
    ByteWriter& zeros(std::size_t n) { bytes_.insert(bytes_.end(), n, 0); return *this; }
    std::size_t size() const { return bytes_.size(); }
    ByteVector& data() { return bytes_; }
    ByteVector take() { return std::move(bytes_); }

private:
    ByteVector bytes_;
};

// The pieces of a device-independent bitmap.
struct DibSpec {
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t headerSize = 40;
    std::uint16_t planes = 1;
    std::vector<QRgb> palette;
    std::vector<std::uint32_t> masks;  // after a 40-byte header, or inside a 52/56-byte one
    std::int64_t clrUsed = -1;         // -1: the palette's length
    ByteVector pixels;
};

// Writes header, masks, palette and pixels in that order, with no file header in front. Nothing is
// checked for consistency, so a test can describe a bitmap that contradicts itself.
inline ByteVector packedDib(const DibSpec& s) {
    ByteWriter w;
    // The 12-byte header has 16-bit dimensions and three-byte palette entries; compression, masks
    // and clrUsed are not written in this form.
    if (s.headerSize == 12) {
        w.u32(12).u16(static_cast<unsigned>(s.width)).u16(static_cast<unsigned>(s.height)).u16(s.planes).u16(s.bitCount);
        for (QRgb c : s.palette) w.u8(static_cast<unsigned>(qBlue(c))).u8(static_cast<unsigned>(qGreen(c))).u8(static_cast<unsigned>(qRed(c)));
    } else {
        w.u32(s.headerSize).i32(s.width).i32(s.height).u16(s.planes).u16(s.bitCount).u32(s.compression);
        w.u32(static_cast<std::uint32_t>(s.pixels.size())).i32(2835).i32(2835);
        // An explicit clrUsed changes only this field, not the palette bytes below, so the two can
        // disagree on purpose.
        w.u32(static_cast<std::uint32_t>(s.clrUsed >= 0 ? s.clrUsed : static_cast<std::int64_t>(s.palette.size()))).u32(0);
        // Counts header bytes written so far. With a 52-byte header, three masks bring it to 40 +
        // 12 = 52 and no padding follows; with a 40-byte header the same masks simply land after
        // it.
        std::size_t at = 40;
        for (std::uint32_t m : s.masks) w.u32(m), at += 4;
        if (at < s.headerSize) w.zeros(s.headerSize - at);
        for (QRgb c : s.palette) w.u8(static_cast<unsigned>(qBlue(c))).u8(static_cast<unsigned>(qGreen(c))).u8(static_cast<unsigned>(qRed(c))).u8(0);
    }
    w.bytes(s.pixels);
    return w.take();
}

inline ByteVector bitmapFile(const DibSpec& s) {
    const ByteVector dib = packedDib(s);
    // Everything before the pixels, plus the 14 bytes of file header: a 40-byte header with two
    // palette colours gives 14 + 40 + 8 = 62.
    const std::size_t pixelOffset = 14 + dib.size() - s.pixels.size();
    ByteWriter w;
    w.u8('B').u8('M').u32(static_cast<std::uint32_t>(14 + dib.size())).u32(0).u32(static_cast<std::uint32_t>(pixelOffset));
    w.bytes(dib);
    return w.take();
}

// Rows of QRgb, top row first, for comparing with a decoded picture.
using Pixels = std::vector<std::vector<QRgb>>;

inline std::string describePixel(QRgb p) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%08X", p);
    return buf;
}

// Empty when equal, else the first difference.
inline std::string comparePixels(const QImage& image, const Pixels& expected) {
    const int h = static_cast<int>(expected.size());
    // The first row sets the width for all, so the rows must be equally long. An empty expectation
    // means 0 x 0, which a null image matches.
    const int w = h ? static_cast<int>(expected[0].size()) : 0;
    if (image.width() != w || image.height() != h)
        return "size " + std::to_string(image.width()) + "x" + std::to_string(image.height()) + ", expected " +
               std::to_string(w) + "x" + std::to_string(h);
    // Brings every source format to unpremultiplied ARGB, so the comparison is exact and includes
    // alpha.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb got = argb.pixel(x, y);
            const QRgb want = expected[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            if (got != want)
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " + describePixel(got) +
                       ", expected " + describePixel(want);
        }
    return {};
}

}  // namespace kestrelle::picture::testing
