// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TIFF of the layouts whose working memory Qt's reader multiplies, through
// libtiff directly: grey or RGB, with or without alpha, of 8 or 16 bits a
// sample or 32-bit floating point, samples interleaved, in strips. Qt's
// reader makes a whole image in its own wide format (eight bytes a pixel
// for 16 bits, sixteen for floating point) and converts it; here each row
// is read and narrowed into the result as it comes, so the decode holds the
// result and a row. Every other layout (palettes, one bit, CMYK, YCbCr,
// tiles, planes apart) is left to Qt's reader (handled() is false).

#include "platform/common/result.h"

#include <QImage>

#include <cstdint>
#include <optional>
#include <span>

namespace kestrelle::picture::tiff {

struct Decoded {
    QImage image;   // Format_ARGB32 with alpha, else Format_RGB32
    int depth = 0;  // bits per pixel of the source: 48 for 16-bit RGB, 128 for float RGBA
};

// nullopt when the first image's layout is not one of those above; else
// the picture or why it is refused (the message starts with "TIFF: ").
std::optional<Result<Decoded>> decode(std::span<const std::uint8_t> bytes, std::uint64_t maxImageBytes);

}  // namespace kestrelle::picture::tiff
