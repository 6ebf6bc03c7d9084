// SPDX-License-Identifier: GPL-3.0-or-later
// The object records: pens, brushes, fonts, palettes and regions, created
// into the object table, selected into the drawing state and deleted.
#include "platform/picture/metafile_player.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace kestrelle::picture {

using namespace wmf;

namespace {

// A region record holds at most this many rectangles; the rest are left out.
constexpr std::size_t kMaxRegionRects = 16384;

// Turns object records into pens, brushes, fonts, palettes and regions, and keeps them in the
// object table, whose indices later records use to select or delete them. objectRecord charges for
// the record and dispatches it; the create methods build a GdiObject and hand it to addObject.
// Selecting copies a pen, brush or font into the drawing state and maps a region to a device clip,
// but for a palette stores just the index, so palette edits act on the object in the table.
Qt::BrushStyle hatch(unsigned h) {
    switch (h) {
        case 0: return Qt::HorPattern;
        case 1: return Qt::VerPattern;
        case 2: return Qt::FDiagPattern;
        case 3: return Qt::BDiagPattern;
        case 4: return Qt::CrossPattern;
        default: return Qt::DiagCrossPattern;
    }
}

}  // namespace

void MetafilePlayer::objectRecord(std::uint16_t function) {
    // Charged before the dispatch, so a record that turns out too short still costs its share.
    if (!spend(kObjectWork)) return;
    switch (function) {
        case META_CREATEPENINDIRECT: createPen(); break;
        case META_CREATEBRUSHINDIRECT: createBrush(); break;
        case META_DIBCREATEPATTERNBRUSH: createDibPatternBrush(); break;
        case META_CREATEPATTERNBRUSH: createPatternBrush(); break;
        case META_CREATEFONTINDIRECT: createFont(); break;
        case META_CREATEPALETTE: createPalette(); break;
        case META_CREATEREGION: createRegion(); break;
        case META_SELECTOBJECT: if (need(1)) selectObject(uw(0)); break;
        case META_SELECTPALETTE: if (need(1) && objects_.at(uw(0))) state_.palette = static_cast<int>(uw(0)); break;
        case META_SETPALENTRIES:
        case META_ANIMATEPALETTE: setPaletteEntries(); break;
        case META_RESIZEPALETTE: resizePalette(); break;
        case META_REALIZEPALETTE: break;
        case META_DELETEOBJECT: if (need(1)) objects_.remove(uw(0)); break;
        default: break;
    }
}

void MetafilePlayer::addObject(GdiObject object) { (void)objects_.add(std::move(object)); }

void MetafilePlayer::createPen() {
    if (!need(5)) return;
    GdiObject o;
    o.kind = GdiObject::Kind::Pen;
    const unsigned style = uw(0);
    const int width = std::abs(w(1));
    QPen pen(colour(dw(3)), width);
    // The style word holds three fields: the line in the low four bits, the end cap in 0x0F00 and
    // the join in 0xF000. Style 0x2201 gives a dashed line with flat caps and mitred joins.
    switch (style & 0x0F) {
        case PS_DASH: pen.setStyle(Qt::DashLine); break;
        case PS_DOT: pen.setStyle(Qt::DotLine); break;
        case PS_DASHDOT: pen.setStyle(Qt::DashDotLine); break;
        case PS_DASHDOTDOT: pen.setStyle(Qt::DashDotDotLine); break;
        case PS_NULL: pen.setStyle(Qt::NoPen); break;
        default: pen.setStyle(Qt::SolidLine); break;
    }
    switch (style & 0x0F00) {
        case PS_ENDCAP_SQUARE: pen.setCapStyle(Qt::SquareCap); break;
        case PS_ENDCAP_FLAT: pen.setCapStyle(Qt::FlatCap); break;
        default: pen.setCapStyle(Qt::RoundCap); break;
    }
    switch (style & 0xF000) {
        case PS_JOIN_BEVEL: pen.setJoinStyle(Qt::BevelJoin); break;
        case PS_JOIN_MITER: pen.setJoinStyle(Qt::MiterJoin); break;
        default: pen.setJoinStyle(Qt::RoundJoin); break;
    }
    o.pen = pen;
    addObject(std::move(o));
}

void MetafilePlayer::createBrush() {
    if (!need(4)) return;
    GdiObject o;
    o.kind = GdiObject::Kind::Brush;
    const unsigned style = uw(0);
    const QColor c = colour(dw(1));
    switch (style) {
        case BS_SOLID: o.brush = QBrush(c); break;
        case BS_NULL: o.brush = QBrush(Qt::NoBrush); break;
        case BS_HATCHED: o.brush = QBrush(c, hatch(uw(3))); break;
        default: o.brush = QBrush(c); break;  // pattern brushes come through their own records
    }
    addObject(std::move(o));
}

void MetafilePlayer::createDibPatternBrush() {
    GdiObject o;
    o.kind = GdiObject::Kind::Brush;
    // Black remains when the bitmap cannot be decoded; the record still takes an index, so later
    // objects keep the numbers the file expects.
    o.brush = QBrush(Qt::black);
    if (need(2)) {
        const bool palColours = uw(1) == DIB_PAL_COLORS;
        if (auto image = decodeDib(params_.subspan(4), palColours, true)) o.brush = QBrush(image->image);
    }
    addObject(std::move(o));
}

void MetafilePlayer::createPatternBrush() {
    GdiObject o;
    o.kind = GdiObject::Kind::Brush;
    o.brush = QBrush(Qt::black);
    if (auto image = bitmap16(params_, true)) o.brush = QBrush(*image);
    addObject(std::move(o));
}

void MetafilePlayer::createFont() {
    GdiObject o;
    o.kind = GdiObject::Kind::Font;
    if (need(9)) {
        FontSpec& f = o.font;
        f.height = w(0);
        f.width = w(1);
        f.escapement = w(2);
        f.weight = w(4);
        f.italic = params_[10] != 0;
        f.underline = params_[11] != 0;
        f.strikeout = params_[12] != 0;
        f.charset = params_[13];
        std::string face;
        // The name ends at a zero byte, after 32 bytes or at the end of the record, so a missing
        // terminator does no harm.
        for (std::size_t i = 18; i < params_.size() && i < 18 + 32 && params_[i] != 0; ++i)
            face.push_back(static_cast<char>(params_[i]));
        f.face = QString::fromLatin1(face);
    }
    addObject(std::move(o));
}

void MetafilePlayer::createPalette() {
    GdiObject o;
    o.kind = GdiObject::Kind::Palette;
    if (need(2)) {
        // need(2) keeps the subtraction from wrapping. The count is cut to the whole entries
        // present: 256 declared in 44 bytes of parameters gives (44 - 4) / 4 = 10.
        const std::size_t n = std::min<std::size_t>(uw(1), (params_.size() - 4) / 4);
        if (!spend(n)) return;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t at = 4 + i * 4;
            o.palette.push_back(qRgb(params_[at], params_[at + 1], params_[at + 2]));
        }
    }
    addObject(std::move(o));
}

void MetafilePlayer::setPaletteEntries() {
    if (!need(2) || state_.palette < 0) return;
    GdiObject* o = objects_.at(static_cast<unsigned>(state_.palette));
    // Deleting a palette leaves its index in the state, and another kind of object may have taken
    // that index since.
    if (!o || o->kind != GdiObject::Kind::Palette) return;
    const std::size_t start = uw(0);
    const std::size_t n = std::min<std::size_t>(uw(1), (params_.size() - 4) / 4);
    if (!spend(n)) return;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t at = 4 + i * 4;
        // The palette does not grow here: 10 entries from index 250 in a palette of 256 change 250
        // to 255, and the rest are dropped.
        if (start + i >= o->palette.size()) break;
        o->palette[start + i] = qRgb(params_[at], params_[at + 1], params_[at + 2]);
    }
}

void MetafilePlayer::resizePalette() {
    if (!need(1) || state_.palette < 0) return;
    GdiObject* o = objects_.at(static_cast<unsigned>(state_.palette));
    if (!o || o->kind != GdiObject::Kind::Palette) return;
    const std::size_t size = std::min<std::size_t>(uw(0), 1024);
    if (spend(size)) o->palette.resize(size, qRgb(0, 0, 0));
}

void MetafilePlayer::createRegion() {
    GdiObject o;
    o.kind = GdiObject::Kind::Region;
    // Header: next, type, count (2), size, scan count, max scan, bounds (4).
    if (need(11)) {
        const std::size_t scans = uw(5);
        std::size_t i = 11;
        std::size_t rects = 0;
        // A scan is an x count, top, bottom, the x pairs and the count again. Count 4, top 10,
        // bottom 20 and x 5, 15, 30, 40 add two rectangles, x 5 to 14 and 30 to 39, both over y 10
        // to 19, as QRect corners are inclusive.
        for (std::size_t s = 0; s < scans && i + 3 <= words(); ++s) {
            const std::size_t count = uw(i);
            const int top = w(i + 1);
            const int bottom = w(i + 2);
            i += 3;
            // The loop step moves i on even for rectangles over the limit, so the next scan is
            // still read from its start.
            for (std::size_t k = 0; k + 1 < count && i + 1 < words(); k += 2, i += 2) {
                // FIXME: a region of more rectangles than this keeps its first ones only.
                if (rects++ >= kMaxRegionRects) continue;
                // Each union walks the region built so far.
                if (!spend(static_cast<std::uint64_t>(o.region.rectCount()) + 1)) return;
                o.region += QRect(QPoint(w(i), top), QPoint(w(i + 1) - 1, bottom - 1));
            }
            i += 1;  // trailing count
        }
        // Without scans the region is the header's bounding rectangle.
        if (scans == 0) o.region = QRegion(QRect(QPoint(w(7), w(8)), QPoint(w(9) - 1, w(10) - 1)));
    }
    addObject(std::move(o));
}

void MetafilePlayer::selectObject(unsigned index) {
    GdiObject* o = objects_.at(index);
    if (!o) return;
    switch (o->kind) {
        case GdiObject::Kind::Pen: state_.pen = o->pen; break;
        case GdiObject::Kind::Brush: state_.brush = o->brush; break;
        case GdiObject::Kind::Font: state_.font = o->font; break;
        case GdiObject::Kind::Region:
            selectClip(o->region);
            applyClip();
            break;
        default: break;
    }
}

// The region is mapped with the transform in force now and stored in device pixels, so a later
// change of mapping does not move the stored clip.
void MetafilePlayer::selectClip(const QRegion& logical) {
    QRegion device;
    const QTransform t = logicalToDevice();
    // A large scale could push a coordinate past what an int holds in toAlignedRect; the margin of
    // a million pixels prevents that without cutting into the target.
    const QRectF bound = target_.adjusted(-1e6, -1e6, 1e6, 1e6);
    for (const QRect& r : logical) {
        // When the budget runs out the previous clip stays in place, not a half-built one.
        if (!spend(static_cast<std::uint64_t>(device.rectCount()) + 1)) return;
        device += t.mapRect(QRectF(r)).intersected(bound).toAlignedRect();
    }
    state_.clip = device;
}

}  // namespace kestrelle::picture
