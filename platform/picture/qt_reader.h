// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Today's picture formats (PNG, JPEG, GIF, WebP, TIFF): PNG, JPEG, TIFF and
// WebP through libpng, libjpeg-turbo, libtiff and libwebp directly, GIF
// through Qt's own reader (QImageReader), under the rules the classic
// decoders keep: the size is read from the header and checked, with what
// the reader works in beside the picture, before anything is decoded, and
// a file that does not decode whole is refused. The picture comes out as a
// person expects to see it: turned as its EXIF orientation says, the first
// frame of an animation, its colours converted from its colour profile to
// sRGB.

#include "platform/common/result.h"

#include <QImage>

#include <cstdint>
#include <optional>
#include <span>

namespace kestrelle::picture::qt_reader {

enum class Kind { Png, Jpeg, Gif, WebP, Tiff };

// The kind a file's signature names, or nullopt when it names none of them.
std::optional<Kind> sniff(std::span<const std::uint8_t> bytes);
// "PNG", "JPEG", "GIF", "WebP", "TIFF": the prefix of every error message.
const char* name(Kind kind);

struct Decoded {
    // Format_RGB32 when the source has no alpha channel, else Format_ARGB32
    // (not premultiplied).
    QImage image;
    int depth = 0;  // bits per pixel of the source: 24 for a colour JPEG
};

// Decodes bytes of that kind: PNG, JPEG, TIFF and WebP through readers of
// their own (png_reader.h, jpeg_reader.h, tiff_reader.h, webp_reader.h),
// GIF through Qt's. A picture whose decode would take more than
// maxImageBytes at its peak (four bytes a pixel for the result, and beside
// it whatever the reader works in: a progressive JPEG's coefficients that
// do not fit in the picture's rows, libwebp's copy of a lossless frame, a
// GIF's logical screen) is refused from its header alone. A JPEG whose data
// runs out, or a GIF whose first frame is cut short or whose codes give
// fewer pixels than it has, is refused although the readers would fill in
// the rest.
Result<Decoded> decode(std::span<const std::uint8_t> bytes, Kind kind, std::uint64_t maxImageBytes);

}  // namespace kestrelle::picture::qt_reader
