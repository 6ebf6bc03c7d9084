// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/metafile_budget.h"

#include <algorithm>
#include <cmath>

namespace kestrelle::picture::wmf {

namespace {

std::uint64_t ceilUnits(double v) {
    if (!(v > 0)) return 0;  // also NaN
    if (v >= 1e18) return std::numeric_limits<std::uint64_t>::max() / 4;
    return static_cast<std::uint64_t>(std::ceil(v));
}

// The part of [a, b] inside [lo, hi]; 0 when they do not meet.
double overlap(double a, double b, double lo, double hi) {
    if (a > b) std::swap(a, b);
    return std::max(0.0, std::min(b, hi) - std::max(a, lo));
}

}  // namespace

std::uint64_t areaWork(const QRectF& rect, const QRectF& target) {
    const QRectF r = rect.normalized();
    const double w = overlap(r.left(), r.right(), target.left(), target.right());
    const double h = overlap(r.top(), r.bottom(), target.top(), target.bottom());
    // A thin shape still touches a row or a column of pixels.
    if (w == 0 && h == 0) return 0;
    return ceilUnits(std::max(w, 1.0) * std::max(h, 1.0));
}

namespace {

// The rows the polygon's edges cross inside the target, and the rows its
// bounding box spans there.
struct Crossings {
    double crossings = 0;
    double rows = 1;
};

Crossings crossingsOf(const QPolygonF& polygon, bool closed, const QRectF& target) {
    Crossings c;
    const qsizetype edges = closed ? polygon.size() : polygon.size() - 1;
    for (qsizetype i = 0; i < edges; ++i) {
        const QPointF a = polygon[i];
        const QPointF b = polygon[(i + 1) % polygon.size()];
        c.crossings += overlap(a.y(), b.y(), target.top(), target.bottom()) + 1;
    }
    const QRectF box = polygon.boundingRect();
    c.rows = std::max(1.0, overlap(box.top(), box.bottom(), target.top(), target.bottom()));
    return c;
}

std::uint64_t crossingWork(const Crossings& c) {
    const double perRow = c.crossings / c.rows;
    const double each = std::min(256.0, 16 + 24 * std::log2(1 + perRow));
    return ceilUnits(c.crossings * each);
}

}  // namespace

std::uint64_t fillWork(const QPolygonF& polygon, const QRectF& target) {
    if (polygon.isEmpty()) return 0;
    return crossingWork(crossingsOf(polygon, true, target)) + areaWork(polygon.boundingRect(), target);
}

std::uint64_t strokeWork(const QPolygonF& polygon, double penWidth, bool closed, const QRectF& target) {
    if (polygon.size() < 1) return 0;
    const double width = std::clamp(std::isfinite(penWidth) ? penWidth : 1.0, 1.0, target.width() + target.height() + 1);
    // Nothing of an edge outside the target is drawn, and no edge drawn
    // inside it is longer than the target's diagonal.
    const QRectF grown = target.adjusted(-width, -width, width, width);
    const double longest = grown.width() + grown.height();
    double length = 0;
    const qsizetype edges = closed ? polygon.size() : polygon.size() - 1;
    for (qsizetype i = 0; i < edges; ++i) {
        const QPointF a = polygon[i];
        const QPointF b = polygon[(i + 1) % polygon.size()];
        const bool missesX = std::max(a.x(), b.x()) < grown.left() || std::min(a.x(), b.x()) > grown.right();
        const bool missesY = std::max(a.y(), b.y()) < grown.top() || std::min(a.y(), b.y()) > grown.bottom();
        if (missesX || missesY) {
            length += 1;
            continue;
        }
        length += std::min(std::hypot(b.x() - a.x(), b.y() - a.y()), longest) + 1;
    }
    if (width <= 1) return ceilUnits(length * kThinLineWork);
    Crossings outline = crossingsOf(polygon, closed, grown);
    outline.crossings *= 2;
    return ceilUnits(length * width) + crossingWork(outline);
}

}  // namespace kestrelle::picture::wmf
