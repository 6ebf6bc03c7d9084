// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The work budget of one metafile playback. A unit is about one pixel
// written; each record costs a fixed amount for being played, and what it
// draws costs the device pixels it touches inside the target (the area of its
// bounding box there, the rows its edges cross, the length of its strokes,
// the pixels of its bitmaps). Once the budget is spent the player stops, so
// a playback takes a bounded time whatever the file holds.

#include <QPolygonF>
#include <QRectF>

#include <cstdint>
#include <limits>

namespace kestrelle::picture::wmf {

// What the player's own work costs, in units. The figures were measured on
// Qt 6.4's raster engine (bench/picture/hostile_bench.cpp loads and plays the
// pathological cases): one unit stays under a nanosecond there for every
// family of record, so a whole budget plays in well under a second.
inline constexpr std::uint64_t kRecordWork = 16;        // reading and dispatching any record
inline constexpr std::uint64_t kDrawWork = 512;         // setting up the painter for one drawing call
inline constexpr std::uint64_t kObjectWork = 256;       // creating, selecting or deleting an object
inline constexpr std::uint64_t kStateWork = 64;         // saving or restoring the drawing state
inline constexpr std::uint64_t kTextWork = 16384;       // one text record: its font, metrics and layout
inline constexpr std::uint64_t kGlyphWork = 1024;       // drawing one character
inline constexpr std::uint64_t kNewFontWork = 1'000'000;  // a font not used before in the playback
inline constexpr std::uint64_t kThinLineWork = 12;      // each pixel of a one-pixel line

class WorkBudget {
public:
    explicit WorkBudget(std::uint64_t limit) : limit_(limit) {}

    // Spends units; false once the budget cannot pay them (and from then on).
    bool spend(std::uint64_t units) {
        if (exhausted_) return false;
        if (units > limit_ - spent_) {
            exhausted_ = true;
            spent_ = limit_;
            return false;
        }
        spent_ += units;
        return true;
    }
    bool exhausted() const { return exhausted_; }
    // Units spent; the limit once exhausted.
    std::uint64_t spent() const { return spent_; }
    std::uint64_t limit() const { return limit_; }

private:
    std::uint64_t limit_;
    std::uint64_t spent_ = 0;
    bool exhausted_ = false;
};

// Device pixels of rect inside target (rounded up), for any rect.
std::uint64_t areaWork(const QRectF& rect, const QRectF& target);
// A filled polygon: its bounding box's area inside the target, and its scan
// conversion, each crossing of an edge with a pixel row there. A crossing
// costs more the more edges cross the same rows (Qt's rasterizer takes about
// 250 ns for each when thousands do).
std::uint64_t fillWork(const QPolygonF& devicePolygon, const QRectF& target);
// A stroke along the polygon's edges (closed or not) with a pen of the given
// device width: a thin pen's pixels along each edge that can lie inside the
// target; a wide pen's area along them, and the scan conversion of the
// outline, which crosses each row twice where an edge does.
std::uint64_t strokeWork(const QPolygonF& devicePolygon, double penWidth, bool closed, const QRectF& target);
// a times b, saturating.
inline std::uint64_t timesWork(std::uint64_t a, std::uint64_t b) {
    if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) return std::numeric_limits<std::uint64_t>::max();
    return a * b;
}

}  // namespace kestrelle::picture::wmf
