// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TIFF through libtiff directly, every layout: the decode holds the result
// and what libtiff reads a piece at a time, never a second picture.
//  - Grey (black or white as zero), RGB, a palette or CMYK, of 1, 2, 4, 8 or
//    16 bits a sample or floating point (16 or 32 bits), with an alpha
//    sample or not, interleaved or in planes apart, in strips or in tiles,
//    and JPEG-compressed YCbCr (libjpeg gives RGB), are read row by row or
//    tile by tile and narrowed into the result as they come (tiff_samples.h).
//  - Any other layout libtiff can turn into RGBA (YCbCr of other codecs,
//    CIE L*a*b*, LogLuv) goes through libtiff's TIFFRGBAImage, a strip or a
//    band of tiles at a time.
// Turned pictures (the Orientation tag) have each row or band written
// straight to its upright place. Before anything is decoded: the size, the
// memory (the result, and beside it a tile or a strip of rows where a
// layout needs one, at most half the picture), the samples the codec
// inflates (at most reader_checks::kMaxInflatedBytes), and for JPEG
// compression the scans of every strip, as the JPEG reader counts them.
// libjpeg's warnings in a JPEG-compressed strip (data that ran out) refuse
// the file, as they do a JPEG.

#include "platform/common/result.h"

#include <QImage>

#include <cstdint>
#include <span>

namespace kestrelle::picture::tiff {

struct Decoded {
    QImage image;   // Format_ARGB32 with alpha, else Format_RGB32
    int depth = 0;  // bits per pixel of the source: 48 for 16-bit RGB, 128 for float RGBA
};

// The error message starts with "TIFF: ".
Result<Decoded> decode(std::span<const std::uint8_t> bytes, std::uint64_t maxImageBytes);

}  // namespace kestrelle::picture::tiff
