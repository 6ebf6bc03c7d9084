// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gdi/blit.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <optional>
#include <vector>

namespace kestrelle::gdi {
namespace {

using i64 = std::int64_t;
using u64 = std::uint64_t;

constexpr quint32 kOpaque = 0xFF000000u;

bool isSupported(QImage::Format format) {
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32;
}

// The source as pixels laid out like the destination's: itself when it is
// already 32-bit, otherwise a converted copy held in `storage`. (The storage
// is optional so that the common case constructs no QImage at all: tiling
// makes many small calls.)
const QImage* readableSource(const QImage& src, QImage::Format dstFormat, std::optional<QImage>& storage) {
    if (isSupported(src.format())) return &src;
    storage = src.convertToFormat(dstFormat);
    return &*storage;
}

// RGB32 requires alpha 0xFF; an ARGB32 source copied into it has to be made
// opaque on the way.
bool needsOpaque(const QImage& dst, const QImage& src) {
    return dst.format() == QImage::Format_RGB32 && src.format() != QImage::Format_RGB32;
}

bool overlaps(const uchar* a, qsizetype aSize, const uchar* b, qsizetype bSize) {
    const auto a0 = reinterpret_cast<std::uintptr_t>(a);
    const auto b0 = reinterpret_cast<std::uintptr_t>(b);
    return a0 < b0 + static_cast<std::uintptr_t>(bSize) && b0 < a0 + static_cast<std::uintptr_t>(aSize);
}

// Copies one row of a non-overlapping blit. Rows of small tiles stay inline:
// 32-byte chunks and one overlapping last chunk, no call into the library.
inline void copyRow(uchar* __restrict out, const uchar* __restrict in, std::size_t bytes) {
    if (bytes < 32 || bytes > 256) {
        std::memcpy(out, in, bytes);
        return;
    }
    std::size_t i = 0;
    for (; i + 32 < bytes; i += 32) std::memcpy(out + i, in + i, 32);
    std::memcpy(out + bytes - 32, in + bytes - 32, 32);
}

// Fills count 32-bit pixels with value. The C library's wide-character fill
// is a vectorised 32-bit fill (wchar_t is 32 bits here): as fast as Qt's own
// rectangle fill, where a plain loop is not vectorised at this optimisation
// level.
inline void fill32(uchar* out, quint32 value, std::size_t count) {
    static_assert(sizeof(wchar_t) == sizeof(quint32), "a 32-bit wchar_t fills 32-bit pixels");
    std::wmemset(reinterpret_cast<wchar_t*>(out), static_cast<wchar_t>(value), count);
}

void copyOpaque(quint32* out, const quint32* in, i64 count) {
    for (i64 i = 0; i < count; ++i) out[i] = in[i] | kOpaque;
}

// One axis of a stretch: the destination pixels [first, first + count) whose
// source pixel lies inside the source image, and for each of them the source
// index.
struct AxisMap {
    i64 first = 0;
    std::vector<int> source;
};

// Builds the map for one axis. pos/extent describe the destination area,
// srcPos/srcExtent the source area; dstLimit and srcLimit are the image sizes.
AxisMap mapAxis(int pos, int extent, int srcPos, int srcExtent, int dstLimit, int srcLimit) {
    AxisMap map;
    const i64 d = extent < 0 ? -i64{extent} : i64{extent};
    const i64 s = srcExtent < 0 ? -i64{srcExtent} : i64{srcExtent};
    const i64 dOrigin = extent < 0 ? i64{pos} + extent : i64{pos};
    const i64 sOrigin = srcExtent < 0 ? i64{srcPos} + srcExtent : i64{srcPos};
    const bool mirror = (extent < 0) != (srcExtent < 0);

    const i64 lo = std::max<i64>(dOrigin, 0);
    const i64 hi = std::min<i64>(dOrigin + d, dstLimit);
    if (lo >= hi) return map;

    // Source pixel ceil((i + 0.5) * s / d) - 1, exactly. (2i + 1) < 2^32 and
    // s <= 2^31, so the product fits in 64 bits.
    const u64 num = static_cast<u64>(s);
    const u64 den = 2 * static_cast<u64>(d);
    map.source.reserve(static_cast<std::size_t>(hi - lo));
    bool started = false;
    for (i64 p = lo; p < hi; ++p) {
        const u64 i = static_cast<u64>(p - dOrigin);
        i64 k = static_cast<i64>(((2 * i + 1) * num - 1) / den);
        if (mirror) k = s - 1 - k;
        const i64 sp = sOrigin + k;
        const bool inside = sp >= 0 && sp < srcLimit;
        if (inside) {
            if (!started) {
                map.first = p;
                started = true;
            }
            map.source.push_back(static_cast<int>(sp));
        } else if (started) {
            break;  // the mapping is monotonic: once outside, it stays outside
        }
    }
    return map;
}

template <bool Opaque>
inline quint32 take(quint32 px) {
    return Opaque ? (px | kOpaque) : px;
}

// One destination row from one source row through the column table; four
// independent loads at a time keep the memory loads overlapping.
template <bool Opaque>
void gatherRow(quint32* __restrict out, const quint32* __restrict in, const int* __restrict columns,
               std::size_t count) {
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const quint32 a = in[columns[i]];
        const quint32 b = in[columns[i + 1]];
        const quint32 c = in[columns[i + 2]];
        const quint32 d = in[columns[i + 3]];
        out[i] = take<Opaque>(a);
        out[i + 1] = take<Opaque>(b);
        out[i + 2] = take<Opaque>(c);
        out[i + 3] = take<Opaque>(d);
    }
    for (; i < count; ++i) out[i] = take<Opaque>(in[columns[i]]);
}

template <bool Opaque>
void stretchRows(QImage& dst, const QImage& src, const AxisMap& columns, const AxisMap& rows) {
    uchar* dbits = dst.bits();
    const uchar* sbits = src.constBits();
    const qsizetype dstride = dst.bytesPerLine();
    const qsizetype sstride = src.bytesPerLine();
    const std::size_t count = columns.source.size();
    const std::size_t bytes = count * sizeof(quint32);
    const int* cols = columns.source.data();

    int previousSource = -1;
    const uchar* previousRow = nullptr;
    for (std::size_t r = 0; r < rows.source.size(); ++r) {
        const int sy = rows.source[r];
        uchar* row = dbits + (rows.first + static_cast<i64>(r)) * dstride + columns.first * 4;
        if (sy == previousSource) {
            // Consecutive destination rows from one source row: the previous
            // destination row already holds the result.
            std::memcpy(row, previousRow, bytes);
        } else {
            gatherRow<Opaque>(reinterpret_cast<quint32*>(row),
                              reinterpret_cast<const quint32*>(sbits + sy * sstride), cols, count);
        }
        previousSource = sy;
        previousRow = row;
    }
}

}  // namespace

void patBlt(QImage& dst, int x, int y, int width, int height, QRgb color) {
    if (width <= 0 || height <= 0 || dst.isNull() || !isSupported(dst.format())) return;
    const i64 x0 = std::max<i64>(x, 0);
    const i64 y0 = std::max<i64>(y, 0);
    const i64 x1 = std::min<i64>(i64{x} + width, dst.width());
    const i64 y1 = std::min<i64>(i64{y} + height, dst.height());
    if (x0 >= x1 || y0 >= y1) return;

    const quint32 value = dst.format() == QImage::Format_RGB32 ? (color | kOpaque) : color;
    uchar* bits = dst.bits();
    const qsizetype stride = dst.bytesPerLine();
    const auto count = static_cast<std::size_t>(x1 - x0);
    // Whole rows without padding between them are one run of pixels.
    if (x0 == 0 && x1 == dst.width() && stride == dst.width() * 4) {
        fill32(bits + y0 * stride, value, count * static_cast<std::size_t>(y1 - y0));
        return;
    }
    for (i64 row = y0; row < y1; ++row) fill32(bits + row * stride + x0 * 4, value, count);
}

void bitBlt(QImage& dst, int x, int y, int width, int height, const QImage& src, int srcX, int srcY) {
    // Each QImage accessor is a call into Qt; tiling makes many small blits,
    // so every property is read once.
    if (width <= 0 || height <= 0) return;
    const QImage::Format dstFormat = dst.format();
    if (!isSupported(dstFormat) || src.isNull()) return;
    std::optional<QImage> converted;
    const QImage* source = readableSource(src, dstFormat, converted);
    const i64 dstWidth = dst.width(), dstHeight = dst.height();
    const i64 srcWidth = source->width(), srcHeight = source->height();

    // Source coordinates are destination coordinates plus this offset.
    const i64 offX = i64{srcX} - x;
    const i64 offY = i64{srcY} - y;
    const i64 x0 = std::max({i64{x}, i64{0}, -offX});
    const i64 y0 = std::max({i64{y}, i64{0}, -offY});
    const i64 x1 = std::min({i64{x} + width, dstWidth, srcWidth - offX});
    const i64 y1 = std::min({i64{y} + height, dstHeight, srcHeight - offY});
    if (x0 >= x1 || y0 >= y1) return;

    // Detach the destination before reading the source, so that a source
    // sharing the destination's data keeps the pixels it had.
    uchar* dbits = dst.bits();
    const uchar* sbits = source->constBits();
    const qsizetype dstride = dst.bytesPerLine();
    const qsizetype sstride = source->bytesPerLine();
    const auto bytes = static_cast<std::size_t>(x1 - x0) * sizeof(quint32);
    const i64 rows = y1 - y0;
    const bool opaque = dstFormat == QImage::Format_RGB32 && source->format() != QImage::Format_RGB32;

    auto dstRow = [&](i64 r) { return dbits + (y0 + r) * dstride + x0 * 4; };
    auto srcRow = [&](i64 r) { return sbits + (y0 + r + offY) * sstride + (x0 + offX) * 4; };

    if (overlaps(dbits, dstride * dstHeight, sbits, sstride * srcHeight)) {
        if (dstride != sstride || opaque) {
            // Overlapping memory with different layouts: read the area first.
            const QImage area = source->copy(static_cast<int>(x0 + offX), static_cast<int>(y0 + offY),
                                             static_cast<int>(x1 - x0), static_cast<int>(rows));
            for (i64 r = 0; r < rows; ++r) {
                const auto* in = reinterpret_cast<const quint32*>(area.constScanLine(static_cast<int>(r)));
                auto* out = reinterpret_cast<quint32*>(dstRow(r));
                if (opaque) copyOpaque(out, in, x1 - x0);
                else std::memcpy(out, in, bytes);
            }
            return;
        }
        // Same layout: walk rows away from the direction of the move, and
        // let memmove handle the overlap within a row.
        if (srcRow(0) < dstRow(0)) {
            for (i64 r = rows - 1; r >= 0; --r) std::memmove(dstRow(r), srcRow(r), bytes);
        } else {
            for (i64 r = 0; r < rows; ++r) std::memmove(dstRow(r), srcRow(r), bytes);
        }
        return;
    }

    for (i64 r = 0; r < rows; ++r) {
        if (opaque) {
            copyOpaque(reinterpret_cast<quint32*>(dstRow(r)), reinterpret_cast<const quint32*>(srcRow(r)),
                       x1 - x0);
        } else {
            copyRow(dstRow(r), srcRow(r), bytes);
        }
    }
}

void stretchBlt(QImage& dst, int x, int y, int width, int height, const QImage& src, int srcX, int srcY,
                int srcWidth, int srcHeight) {
    if (width == 0 || height == 0 || srcWidth == 0 || srcHeight == 0) return;
    if (dst.isNull() || src.isNull() || !isSupported(dst.format())) return;
    std::optional<QImage> converted;
    const QImage* source = readableSource(src, dst.format(), converted);

    const AxisMap columns = mapAxis(x, width, srcX, srcWidth, dst.width(), source->width());
    if (columns.source.empty()) return;
    const AxisMap rows = mapAxis(y, height, srcY, srcHeight, dst.height(), source->height());
    if (rows.source.empty()) return;

    // Detach first (see bitBlt); then, if source and destination still share
    // memory, stretch from a snapshot of the source.
    uchar* dbits = dst.bits();
    QImage snapshot;
    if (overlaps(dbits, dst.sizeInBytes(), source->constBits(), source->sizeInBytes())) {
        snapshot = source->copy();
        source = &snapshot;
    }

    if (needsOpaque(dst, *source)) stretchRows<true>(dst, *source, columns, rows);
    else stretchRows<false>(dst, *source, columns, rows);
}

}  // namespace kestrelle::gdi
