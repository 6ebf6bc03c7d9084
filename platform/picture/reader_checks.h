// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The checks every reader of today's formats makes from a picture's header,
// before it allocates anything: a size at all, the engine's pixel and row
// limits, and the memory the decode needs at its peak (the result and
// whatever the reader holds beside it while it works) against what the
// caller allows. The messages carry no format name; the caller prefixes it.

#include "platform/common/result.h"
#include "platform/picture/dib.h"

#include <QSize>

#include <cstdint>
#include <string>

namespace kestrelle::picture::reader_checks {

inline std::string megabytes(std::uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB"; }

inline std::string dimensions(QSize size) { return std::to_string(size.width()) + " x " + std::to_string(size.height()); }

inline std::uint64_t pixels(QSize size) {
    return static_cast<std::uint64_t>(size.width()) * static_cast<std::uint64_t>(size.height());
}

// The size itself: the engine's 256-megapixel limit and QImage's row limit.
inline Status checkSize(QSize size) {
    if (!size.isValid() || size.isEmpty()) return makeError("no size in its header");
    if (pixels(size) > dib::kMaxPixels || size.width() > dib::kMaxWidth)
        return makeError(dimensions(size) + " is over the size limit");
    return Status::success();
}

// peakBytes: what the decode holds at once, the result included.
inline Status checkMemory(QSize size, std::uint64_t peakBytes, std::uint64_t maxImageBytes) {
    if (peakBytes > maxImageBytes)
        return makeError(dimensions(size) + " needs " + megabytes(peakBytes) + ", more than the " +
                         megabytes(maxImageBytes) + " memory allows");
    return Status::success();
}

// The data a compressed picture inflates to before it is narrowed to the
// engine's four bytes a pixel (a PNG's filtered rows, a TIFF's samples):
// inflating and unfiltering is what a small file of a large picture costs.
// Here 256 MB of a PNG's rows, every row Paeth-filtered a byte a pixel (the
// filter libpng has no vector code for), took 1.7-1.9 s into a 1 GB
// picture; 512 MB of them 2.8 s. So more than this is refused from the
// header, as a metafile's playback is by its budget.
inline constexpr std::uint64_t kMaxInflatedBytes = 256ull << 20;

inline Status checkInflated(QSize size, std::uint64_t inflatedBytes) {
    if (inflatedBytes > kMaxInflatedBytes)
        return makeError(dimensions(size) + " inflates to " + megabytes(inflatedBytes) + " of samples, more than the " +
                         megabytes(kMaxInflatedBytes) + " a picture may cost");
    return Status::success();
}

}  // namespace kestrelle::picture::reader_checks
