// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// WebP through libwebp, a still picture or an animation's first frame
// decoded straight into the picture: the canvas the file's header gives,
// the frame put at its place on it (transparent around it), its colours
// converted from an ICC profile to sRGB. The canvas is counted before
// anything is decoded, with what libwebp works in beside it: a lossless
// frame is decoded into a whole-frame image of libwebp's own first (four
// bytes a pixel), a lossy frame's alpha into a plane of a byte a pixel.

#include "platform/common/result.h"

#include <QImage>

#include <cstdint>
#include <span>

namespace kestrelle::picture::webp {

struct Decoded {
    QImage image;   // Format_ARGB32 (not premultiplied) with alpha, else Format_RGB32
    int depth = 0;  // 32 with alpha, else 24
};

// The error message starts with "WebP: ".
Result<Decoded> decode(std::span<const std::uint8_t> bytes, std::uint64_t maxImageBytes);

}  // namespace kestrelle::picture::webp
