// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A TIFF's samples, as libtiff reads them (a row of a strip, a row of a
// tile, a row of one plane), turned into the engine's pixels: grey (black
// or white as zero), RGB, a palette or CMYK; 1, 2, 4, 8 or 16 bits a sample,
// or floating point of 16 or 32 bits (0 to 1, clamped); an alpha sample
// after the colour ones. Sixteen bits are rounded to eight, a palette's
// 16-bit colours narrowed (or taken as they are when every entry is below
// 256, as old writers stored them, the way libtiff's own reader does), CMYK
// taken as ink over white as libtiff's TIFFRGBAImage takes it.

#include <QRgb>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrelle::picture::tiff {

enum class Colour { Grey, WhiteIsZero, Rgb, Palette, Cmyk };

struct SampleLayout {
    Colour colour = Colour::Grey;
    int bits = 8;
    bool floating = false;
    int samplesPerPixel = 1;  // in the file: the colour samples, alpha and any extra ones
    bool alpha = false;       // the sample after the colour ones is alpha
    std::vector<QRgb> palette;  // Colour::Palette: 2^bits colours

    int colourSamples() const { return colour == Colour::Rgb ? 3 : colour == Colour::Cmyk ? 4 : 1; }
};

// Whether the converter below reads that layout with samples interleaved;
// and with each sample in a plane of its own (grey and RGB).
bool readsInterleaved(const SampleLayout& layout);
bool readsPlanes(const SampleLayout& layout);

class RowConverter {
public:
    explicit RowConverter(SampleLayout layout);

    // Pixels [first, first + count) of a row of interleaved samples, to out.
    void pixels(const std::uint8_t* row, int first, int count, QRgb* out) const;
    // Sample `plane` (0 .. colour samples; alpha after them) of pixels
    // [first, first + count) of a row of that plane alone, into the pixels
    // at `out`, `step` bytes apart: its channel only.
    void plane(const std::uint8_t* row, int plane, int first, int count, std::uint8_t* out, std::ptrdiff_t step) const;

private:
    SampleLayout layout_;
    std::vector<QRgb> lookup_;  // grey and palette below 16 bits: the pixel of each sample value
};

}  // namespace kestrelle::picture::tiff
