// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/tiff_samples.h"

#include <QFloat16>
#include <QtGlobal>

#include <algorithm>
#include <cstring>

namespace kestrelle::picture::tiff {
namespace {

// Where each channel of a QRgb lies in memory.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr int kBlue = 0, kGreen = 1, kRed = 2, kAlpha = 3;
#else
constexpr int kAlpha = 0, kRed = 1, kGreen = 2, kBlue = 3;
#endif

// Sample `index` of a row: its raw value (a palette index) and its value
// in eight bits.
struct Eight {
    unsigned raw(const std::uint8_t* row, std::size_t index) const { return row[index]; }
    unsigned eight(const std::uint8_t* row, std::size_t index) const { return row[index]; }
};
struct Sixteen {
    unsigned raw(const std::uint8_t* row, std::size_t index) const {
        // Copied out rather than read through a pointer, as the row need not be aligned for 16-bit
        // access. libtiff has already put the samples in the machine's byte order.
        std::uint16_t v;
        std::memcpy(&v, row + index * 2, 2);
        return v;
    }
    // Rounds to the nearest level: 65535 gives 255 and 32768 gives 128.
    unsigned eight(const std::uint8_t* row, std::size_t index) const { return (raw(row, index) + 128u) / 257u; }
};
// Values outside 0 to 1 are cut off and not scaled: 0.5 gives 128, while 1.0 and 2.0 both give
// 255.
unsigned clampedEight(float v) {
    const float clamped = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;  // NaN to 0
    return static_cast<unsigned>(clamped * 255.0f + 0.5f);
}
struct Float32 {
    // A float has no table index. This is there so the templates compile, and it is not used:
    // floating layouts get no lookup table, and a floating palette is refused.
    unsigned raw(const std::uint8_t*, std::size_t) const { return 0; }
    unsigned eight(const std::uint8_t* row, std::size_t index) const {
        float v;
        std::memcpy(&v, row + index * 4, 4);
        return clampedEight(v);
    }
};
struct Float16 {
    unsigned raw(const std::uint8_t*, std::size_t) const { return 0; }
    unsigned eight(const std::uint8_t* row, std::size_t index) const {
        qfloat16 v;
        std::memcpy(&v, row + index * 2, 2);
        return clampedEight(static_cast<float>(v));
    }
};
// 1, 2 or 4 bits, the first sample in a byte's high bits.
struct Packed {
    int bits;
    unsigned raw(const std::uint8_t* row, std::size_t index) const {
        // For 4-bit samples, index 3 starts at bit 12: byte 1, shifted by 0, its low half. Index 2
        // starts at bit 8 and is shifted by 4. As the widths divide 8, no sample crosses into the
        // next byte.
        const std::size_t bit = index * static_cast<std::size_t>(bits);
        return (row[bit / 8] >> (8 - bits - static_cast<int>(bit % 8))) & ((1u << bits) - 1);
    }
    // Stretches the range so that the highest value is full white: a 4-bit 9 gives 153, and a
    // 1-bit 1 gives 255.
    unsigned eight(const std::uint8_t* row, std::size_t index) const { return raw(row, index) * 255u / ((1u << bits) - 1); }
};

// Black scales the light that each ink then takes from: a cyan of 51 with a black of 55 leaves 200
// * 204 / 255 = 160 of red.
QRgb cmyk(unsigned c, unsigned m, unsigned y, unsigned k, unsigned a) {
    const unsigned white = 255 - k;
    return qRgba(static_cast<int>(white * (255 - c) / 255), static_cast<int>(white * (255 - m) / 255),
                 static_cast<int>(white * (255 - y) / 255), static_cast<int>(a));
}

// The colour and the fetcher are template parameters, so neither is tested for each sample;
// convertAny picks the depth once a row.
template <Colour colour, class Fetch>
void convert(const SampleLayout& l, const std::vector<QRgb>& lookup, Fetch f, const std::uint8_t* row, int first, int count,
             QRgb* out) {
    const auto spp = static_cast<std::size_t>(l.samplesPerPixel);
    // Alpha is the first sample after the colours. Any others are skipped, because each pixel
    // starts a full samplesPerPixel after the one before.
    const auto alphaAt = static_cast<std::size_t>(l.colourSamples());
    for (int i = 0; i < count; ++i) {
        const std::size_t at = static_cast<std::size_t>(first + i) * spp;
        const unsigned a = l.alpha ? f.eight(row, at + alphaAt) : 255;
        QRgb px;
        if constexpr (colour == Colour::Rgb) {
            px = qRgba(static_cast<int>(f.eight(row, at)), static_cast<int>(f.eight(row, at + 1)),
                       static_cast<int>(f.eight(row, at + 2)), static_cast<int>(a));
        } else if constexpr (colour == Colour::Cmyk) {
            px = cmyk(f.eight(row, at), f.eight(row, at + 1), f.eight(row, at + 2), f.eight(row, at + 3), a);
        } else if constexpr (colour == Colour::Palette) {
            // The raw value is the index, not the eight-bit one. An index past the palette gives
            // black, and the entry's own alpha is replaced by the sample's.
            const unsigned index = f.raw(row, at);
            px = (index < lookup.size() ? lookup[index] : qRgb(0, 0, 0)) & 0x00FFFFFFu;
            px |= a << 24;
        } else if (!lookup.empty()) {
            // No bounds test is needed: the constructor made an entry for every value these bits
            // can hold.
            px = (lookup[f.raw(row, at)] & 0x00FFFFFFu) | (a << 24);
        } else {
            // Only floating grey gets here, since every other grey has a table.
            const unsigned g = colour == Colour::WhiteIsZero ? 255 - f.eight(row, at) : f.eight(row, at);
            px = qRgba(static_cast<int>(g), static_cast<int>(g), static_cast<int>(g), static_cast<int>(a));
        }
        out[i] = px;
    }
}

// Relies on readsInterleaved having accepted the layout: a floating depth other than 32 is taken
// as 16, and whatever is left at the end as 1, 2 or 4 bits.
template <Colour colour>
void convertAny(const SampleLayout& l, const std::vector<QRgb>& lookup, const std::uint8_t* row, int first, int count,
                QRgb* out) {
    if (l.floating) {
        if (l.bits == 32) convert<colour>(l, lookup, Float32{}, row, first, count, out);
        else convert<colour>(l, lookup, Float16{}, row, first, count, out);
    } else if (l.bits == 8) {
        convert<colour>(l, lookup, Eight{}, row, first, count, out);
    } else if (l.bits == 16) {
        convert<colour>(l, lookup, Sixteen{}, row, first, count, out);
    } else {
        convert<colour>(l, lookup, Packed{l.bits}, row, first, count, out);
    }
}

template <class Fetch>
void toPlane(const SampleLayout& l, Fetch f, int plane, const std::uint8_t* row, int first, int count, std::uint8_t* out,
             std::ptrdiff_t step) {
    // readsPlanes lets through only the two greys and RGB, so whatever is not RGB is grey here.
    const bool grey = l.colour != Colour::Rgb;
    // Planes are numbered in sample order, so the alpha plane is 1 for grey and 3 for RGB.
    const bool alpha = plane == l.colourSamples();
    const int channel = alpha ? kAlpha : plane == 0 ? kRed : plane == 1 ? kGreen : kBlue;
    for (int i = 0; i < count; ++i, out += step) {
        auto v = static_cast<std::uint8_t>(f.eight(row, static_cast<std::size_t>(first + i)));
        if (alpha || !grey) {
            // Only this byte of the pixel changes. The others keep what earlier planes or the
            // caller's fill put there.
            out[channel] = v;
            continue;
        }
        // Alpha has already been written above, so it is never inverted.
        if (l.colour == Colour::WhiteIsZero) v = static_cast<std::uint8_t>(255 - v);
        out[kRed] = out[kGreen] = out[kBlue] = v;
    }
}

bool knownDepth(const SampleLayout& l) {
    if (l.floating) return l.bits == 16 || l.bits == 32;
    return l.bits == 1 || l.bits == 2 || l.bits == 4 || l.bits == 8 || l.bits == 16;
}

}  // namespace

bool readsInterleaved(const SampleLayout& l) {
    if (!knownDepth(l) || l.samplesPerPixel < l.colourSamples() + (l.alpha ? 1 : 0)) return false;
    // The palette must have exactly one entry for each possible index, for example 16 for 4 bits.
    if (l.colour == Colour::Palette)
        return !l.floating && l.bits <= 16 && l.palette.size() == (std::size_t{1} << l.bits);
    if (l.colour == Colour::Cmyk) return !l.floating && l.bits >= 8;
    return true;
}

// A palette index or a single ink gives no colour by itself, and planes arrive one at a time, so
// those layouts are refused here.
bool readsPlanes(const SampleLayout& l) {
    return (l.colour == Colour::Grey || l.colour == Colour::WhiteIsZero || l.colour == Colour::Rgb) && knownDepth(l);
}

// The body uses layout_ and not the parameter, which has been moved from.
RowConverter::RowConverter(SampleLayout layout) : layout_(std::move(layout)) {
    if (layout_.colour == Colour::Palette) {
        lookup_ = layout_.palette;
    } else if ((layout_.colour == Colour::Grey || layout_.colour == Colour::WhiteIsZero) && !layout_.floating &&
               layout_.bits <= 16) {
        // Grey of 16 bits and less, looked up by its raw value.
        const unsigned levels = 1u << layout_.bits;
        lookup_.resize(levels);
        for (unsigned v = 0; v < levels; ++v) {
            // Has to match what the fetchers' eight gives. With 2 bits, a value of 1 becomes 85,
            // or 170 where white is zero.
            unsigned g = layout_.bits == 16 ? (v + 128u) / 257u : v * 255u / (levels - 1);
            if (layout_.colour == Colour::WhiteIsZero) g = 255 - g;
            lookup_[v] = qRgb(static_cast<int>(g), static_cast<int>(g), static_cast<int>(g));
        }
    }
}

// The layout must have passed readsInterleaved. The row starts at pixel 0 and first is an index
// into it, while out[0] receives pixel first.
void RowConverter::pixels(const std::uint8_t* row, int first, int count, QRgb* out) const {
    switch (layout_.colour) {
        case Colour::Grey: convertAny<Colour::Grey>(layout_, lookup_, row, first, count, out); break;
        case Colour::WhiteIsZero: convertAny<Colour::WhiteIsZero>(layout_, lookup_, row, first, count, out); break;
        case Colour::Rgb: convertAny<Colour::Rgb>(layout_, lookup_, row, first, count, out); break;
        case Colour::Palette: convertAny<Colour::Palette>(layout_, lookup_, row, first, count, out); break;
        case Colour::Cmyk: convertAny<Colour::Cmyk>(layout_, lookup_, row, first, count, out); break;
    }
}

// The layout must have passed readsPlanes. The row holds one sample a pixel, and step is the
// distance in bytes between output pixels, so a row can also be written along a column of a turned
// picture.
void RowConverter::plane(const std::uint8_t* row, int plane, int first, int count, std::uint8_t* out,
                         std::ptrdiff_t step) const {
    const SampleLayout& l = layout_;
    if (l.floating) {
        if (l.bits == 32) toPlane(l, Float32{}, plane, row, first, count, out, step);
        else toPlane(l, Float16{}, plane, row, first, count, out, step);
    } else if (l.bits == 8) {
        toPlane(l, Eight{}, plane, row, first, count, out, step);
    } else if (l.bits == 16) {
        toPlane(l, Sixteen{}, plane, row, first, count, out, step);
    } else {
        toPlane(l, Packed{l.bits}, plane, row, first, count, out, step);
    }
}

}  // namespace kestrelle::picture::tiff
