// SPDX-License-Identifier: GPL-3.0-or-later
// The shape records: lines, rectangles, ellipses, arcs, polygons, pixels and
// the region fills.
#include "platform/picture/metafile_player.h"

#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace kestrelle::picture {

using namespace wmf;

namespace {

// Draws the shape records in a common order: check the word count, estimate the work from the
// outline in device space, spend it, then set up the painter and draw in logical coordinates.
// Spending comes before the painter is looked at, so counting and painting charge alike. Lines,
// boxes, arcs and polygons go through shapeWork() and prepare(), while setPixel() and
// regionRecord() set the painter up themselves. Lines also share state_.current, which META_MOVETO
// sets and lineTo() advances.
QPolygonF corners(const QRectF& r) { return QPolygonF(r); }

}  // namespace

void MetafilePlayer::shapeRecord(std::uint16_t function) {
    switch (function) {
        case META_LINETO: lineTo(); break;
        case META_RECTANGLE:
        case META_ROUNDRECT:
        case META_ELLIPSE: boxShape(function); break;
        case META_ARC:
        case META_PIE:
        case META_CHORD: arcLike(function); break;
        case META_POLYLINE:
        case META_POLYGON: {
            const bool polygon = function == META_POLYGON;
            const auto poly = polygonAt(0);
            // A polyline is costed as an open stroke without fill, a polygon as closed and filled.
            // A truncated point list drops the whole record.
            if (!poly || !drawsAnything() || !spendDrawing(shapeWork(*poly, true, polygon, polygon))) return;
            if (!prepare(true, polygon)) return;
            if (polygon) p_->drawPolygon(*poly, state_.fillRule);
            else p_->drawPolyline(*poly);
            break;
        }
        case META_POLYPOLYGON: polyPolygon(); break;
        case META_SETPIXEL: setPixel(); break;
        case META_FILLREGION:
        case META_PAINTREGION:
        case META_INVERTREGION:
        case META_FRAMEREGION: regionRecord(function); break;
        default: break;
    }
}

// Measured in device pixels, because a small logical shape can cover the whole box. A null brush
// or null pen adds nothing for its part.
std::uint64_t MetafilePlayer::shapeWork(const QPolygonF& logical, bool stroke, bool fill, bool closed) const {
    const QPolygonF device = logicalToDevice().map(logical);
    std::uint64_t work = 0;
    if (fill && state_.brush.style() != Qt::NoBrush) work += fillWork(device, target_);
    if (stroke && state_.pen.style() != Qt::NoPen) work += strokeWork(device, devicePenWidth(), closed, target_);
    return work;
}

void MetafilePlayer::lineTo() {
    if (!need(2)) return;
    const QPointF to = pt(1, 0);
    const QPolygonF line{state_.current, to};
    // The position moves before any early return, so the next line starts in the right place even
    // if this one is not drawn.
    state_.current = to;
    if (!drawsAnything() || !spendDrawing(shapeWork(line, true, false, false))) return;
    if (prepare(true, false)) p_->drawLine(line[0], line[1]);
}

void MetafilePlayer::boxShape(std::uint16_t function) {
    // A rounded rectangle starts with the height and width of its corner ellipse, which pushes the
    // box to word 2 and the minimum to six words.
    const std::size_t at = function == META_ROUNDRECT ? 2 : 0;
    if (!need(at + 4)) return;
    const QRectF box = rectAt(at);
    // Ellipses and rounded boxes are charged as their bounding rectangle.
    if (!drawsAnything() || !spendDrawing(shapeWork(corners(box), true, true, true))) return;
    if (!prepare(true, true)) return;
    switch (function) {
        case META_RECTANGLE: p_->drawRect(box); break;
        // The record gives full corner diameters and Qt wants radii: w(1) = 20 becomes a
        // horizontal radius of 10.
        case META_ROUNDRECT: p_->drawRoundedRect(box, std::abs(w(1)) / 2.0, std::abs(w(0)) / 2.0, Qt::AbsoluteSize); break;
        default: p_->drawEllipse(box); break;
    }
}

// Arcs, chords and pies, counter-clockwise on the screen from the radial
// line through the start point to the one through the end point.
void MetafilePlayer::arcLike(std::uint16_t function) {
    if (!need(8)) return;
    const QTransform t = logicalToDevice();
    const QRectF logicalBox = rectAt(4);
    const QRectF box = t.mapRect(logicalBox);
    // A box flat on the device would make the angle below divide by zero. Passing this test also
    // means both scales are non-zero, so the inverse used at the end exists.
    if (box.width() <= 0 || box.height() <= 0) return;
    const bool fill = function != META_ARC;
    if (!drawsAnything() || !spendDrawing(shapeWork(corners(logicalBox), true, fill, true))) return;
    const QPointF c = box.center();
    // Dividing by the box size turns the ellipse into a circle, the way QPainterPath measures its
    // angles, and y is negated because it grows downwards. In a 200 by 100 box, a point 100 right
    // of and 50 above the centre gives 45 degrees.
    const auto angle = [&](QPointF logical) {
        const QPointF d = t.map(logical);
        return std::atan2(-(d.y() - c.y()) / box.height(), (d.x() - c.x()) / box.width()) * 180 / std::numbers::pi;
    };
    const double start = angle(pt(3, 2));
    const double end = angle(pt(1, 0));
    double sweep = end - start;
    // Keeps the sweep counter-clockwise: from 90 to 0 degrees is -90, so 270. Equal angles give
    // the full ellipse.
    if (sweep <= 0) sweep += 360;
    QPainterPath path;
    if (function == META_PIE) {
        // Starting at the centre makes arcTo() add the first radius and closeSubpath() the second.
        // Arcs and chords start on the curve instead.
        path.moveTo(c);
        path.arcTo(box, start, sweep);
        path.closeSubpath();
    } else {
        path.arcMoveTo(box, start);
        path.arcTo(box, start, sweep);
        if (function == META_CHORD) path.closeSubpath();
    }
    path.setFillRule(state_.fillRule);
    // The path was built in device space, where the direction holds even if the window flips an
    // axis. It is mapped back because prepare() installs the logical mapping.
    if (prepare(true, fill)) p_->drawPath(t.inverted().map(path));
}

// Points here are stored x first, unlike single points in other records. Three points with the
// count at word 0 need 7 words, the last point being words 5 and 6. The size is checked before
// anything is reserved, and a count of zero yields an empty polygon, not a failure.
std::optional<QPolygonF> MetafilePlayer::polygonAt(std::size_t countIndex) const {
    if (!need(countIndex + 1)) return std::nullopt;
    const std::size_t n = uw(countIndex);
    if (!need(countIndex + 1 + n * 2)) return std::nullopt;
    QPolygonF poly;
    poly.reserve(static_cast<qsizetype>(n));
    for (std::size_t k = 0; k < n; ++k) poly << pt(countIndex + 1 + k * 2, countIndex + 2 + k * 2);
    return poly;
}

// The words are the number of polygons, their point counts, then all points in one run. Polygons
// of 3 and 4 points need 1 + 2 + 14 = 17 words, with points from word 3. One shared path lets the
// fill rule work across polygons, so an inner one can cut a hole.
void MetafilePlayer::polyPolygon() {
    if (!need(1)) return;
    const std::size_t polys = uw(0);
    if (!need(1 + polys)) return;
    std::size_t total = 0;
    for (std::size_t k = 0; k < polys; ++k) total += uw(1 + k);
    if (!need(1 + polys + total * 2)) return;
    QPainterPath path;
    path.setFillRule(state_.fillRule);
    std::uint64_t work = 0;
    std::size_t at = 1 + polys;
    for (std::size_t k = 0; k < polys; ++k) {
        const std::size_t n = uw(1 + k);
        QPolygonF poly;
        for (std::size_t j = 0; j < n; ++j, at += 2) poly << pt(at, at + 1);
        if (!poly.isEmpty()) {
            work += shapeWork(poly, true, true, true);
            // addPolygon() leaves the outline open, so the first point is repeated to have the
            // last edge stroked.
            poly << poly.first();
            path.addPolygon(poly);
        }
    }
    if (!drawsAnything() || !spendDrawing(work)) return;
    if (prepare(true, true)) p_->drawPath(path);
}

void MetafilePlayer::setPixel() {
    if (!need(4) || !spendDrawing(1)) return;
    if (!painting()) return;
    const QPointF d = logicalToDevice().map(pt(3, 2));
    // Without the logical scale the pixel stays one unit square in entry coordinates: a point
    // mapped to (3.7, 5.2) fills the square at (3, 5).
    p_->setTransform(base_);
    p_->fillRect(QRectF(std::floor(d.x()), std::floor(d.y()), 1, 1), colour(dw(0)));
}

// Filling and framing name their own brush in word 1; painting uses the selected one. An index of
// the wrong kind skips the record.
void MetafilePlayer::regionRecord(std::uint16_t function) {
    if (!need(1)) return;
    GdiObject* region = objects_.at(uw(0));
    if (!region || region->kind != GdiObject::Kind::Region) return;
    QBrush brush = state_.brush;
    if (function == META_FILLREGION || function == META_FRAMEREGION) {
        if (!need(2)) return;
        GdiObject* b = objects_.at(uw(1));
        if (!b || b->kind != GdiObject::Kind::Brush) return;
        brush = b->brush;
    }
    const QTransform t = logicalToDevice();
    std::uint64_t work = 0;
    // The fixed charge per rectangle makes a region of many tiny or off-box pieces cost something
    // as well.
    for (const QRect& r : region->region) work += areaWork(t.mapRect(QRectF(r)), target_) + kRecordWork;
    if (!spendDrawing(work) || !painting()) return;
    applyTransform();
    p_->setPen(Qt::NoPen);
    if (function == META_INVERTREGION) {
        setComposition(QPainter::RasterOp_NotDestination);
        // The operation takes nothing from the source colour, but a solid brush is needed to reach
        // every pixel; a hatched or null one would leave gaps.
        brush = QBrush(Qt::white);
    }
    for (const QRect& r : region->region) {
        if (function == META_FRAMEREGION && need(4)) {
            const double fw = std::abs(w(3)), fh = std::abs(w(2));
            const QRectF o(r);
            p_->fillRect(QRectF(o.left(), o.top(), o.width(), fh), brush);
            p_->fillRect(QRectF(o.left(), o.bottom() + 1 - fh, o.width(), fh), brush);
            p_->fillRect(QRectF(o.left(), o.top(), fw, o.height()), brush);
            p_->fillRect(QRectF(o.right() + 1 - fw, o.top(), fw, o.height()), brush);
        } else {
            p_->fillRect(QRectF(r), brush);
        }
    }
    // Inversion must not carry over to code that sets no mode of its own, such as setPixel().
    setComposition(QPainter::CompositionMode_SourceOver);
}

}  // namespace kestrelle::picture
