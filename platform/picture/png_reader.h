// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// PNG through libpng, wherever a PNG stands: a file of its own, an icon's
// entry, a bitmap whose pixels are a PNG stream. Only what the picture needs
// is kept: the image chunks, the palette and its transparency, and the
// colour chunks (an ICC profile of at most kMaxChunkBytes, sRGB, gAMA,
// cHRM). Text (tEXt, zTXt, iTXt) and every other ancillary chunk are passed
// over unread, never inflated, so their cost is reading their bytes once.
// Rows are narrowed to eight bits a channel and widened to four bytes a
// pixel as libpng delivers them, straight into the result: the decode holds
// the result and a few rows, whatever the file's depth.

#include "platform/common/result.h"

#include <QImage>

#include <cstdint>
#include <span>

namespace kestrelle::picture::png {

// The largest ancillary chunk kept (an ICC profile, inflated).
inline constexpr std::uint64_t kMaxChunkBytes = 4u << 20;

struct Decoded {
    QImage image;   // Format_ARGB32 (not premultiplied) with alpha or tRNS, else Format_RGB32
    int depth = 0;  // bits per pixel of the source: 8 for a palette, 48 for 16-bit RGB
};

// The error message starts with "PNG: ".
Result<Decoded> decode(std::span<const std::uint8_t> bytes, std::uint64_t maxImageBytes);

}  // namespace kestrelle::picture::png
