// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/metafile_player.h"

#include <algorithm>
#include <cmath>

namespace kestrelle::picture {

using namespace wmf;

// Replays parsed records in order: run() charges each one to the work budget, points params_ at
// its words and passes its function to play(), which picks a handler by family. State and clip
// records update state_, saved_ and the painter's clip, and drawing code reads state_ afterwards
// through logicalToDevice() and prepare(). Device coordinates here mean the painter's system on
// entry, kept in base_, so base_ and baseClip_ must be set before the first record is played.
// Costs are charged whether or not there is a painter.
MetafilePlayer::MetafilePlayer(const Metafile& mf, QPainter* painter, const QRectF& target, std::uint64_t budget)
    : mf_(mf), p_(painter), target_(target), budget_(budget) {
    state_.windowOrg = mf.frame_.topLeft();
    state_.windowExt = mf.frame_.size();
    greek_ = QStringDecoder("windows-1253");
}

// Running out of budget breaks out of the loop instead of returning, so the painter's save() is
// still matched by restore(). What was painted up to then stays.
bool MetafilePlayer::run() {
    if (painting()) {
        p_->save();
        p_->setRenderHint(QPainter::Antialiasing, false);
        p_->setRenderHint(QPainter::SmoothPixmapTransform, false);
        base_ = p_->transform();
    }
    baseClip_ = QRegion(target_.toAlignedRect());
    for (const Record& record : mf_.records_) {
        if (!spend(kRecordWork)) break;
        // Record::words counts 16-bit words, hence the factor of two, widened before multiplying.
        // params_ is a view into the metafile's data, not a copy, and is valid for this record
        // only.
        params_ = Bytes(mf_.data_).subspan(record.offset, std::size_t{record.words} * 2);
        play(record.function);
        if (budget_.exhausted()) break;
    }
    if (painting()) p_->restore();
    return !budget_.exhausted();
}

// A complex clip makes a call dearer: with 3 clip rectangles and 100 pixels the charge is
// kDrawWork + 3 + 100. The first refused charge stops the rest.
bool MetafilePlayer::spendDrawing(std::uint64_t pixels) {
    const std::uint64_t clip = state_.clip ? static_cast<std::uint64_t>(state_.clip->rectCount()) : 0;
    return spend(kDrawWork) && spend(clip) && spend(pixels);
}

bool MetafilePlayer::spendImage(std::uint64_t pixels, bool kept) {
    if (pixels > kMaxImagePixels) return false;
    // keptImagePixels_ never exceeds the cap, so the subtraction cannot wrap, while adding the two
    // counts could. One kept brush of 4096 by 4096 pixels uses the whole allowance, and a further
    // kept pixel is refused.
    if (kept && pixels > kMaxImagePixels - keptImagePixels_) return false;
    if (!spend(pixels)) return false;
    if (kept) keptImagePixels_ += pixels;
    return true;
}

// META_EOF has no case and lands in the default, so it does not end playback; only the end of the
// record list or the budget does.
void MetafilePlayer::play(std::uint16_t function) {
    switch (function) {
        case META_SAVEDC:
        case META_RESTOREDC:
        case META_SETBKMODE:
        case META_SETMAPMODE:
        case META_SETROP2:
        case META_SETPOLYFILLMODE:
        case META_SETTEXTCHAREXTRA:
        case META_SETTEXTALIGN:
        case META_SETBKCOLOR:
        case META_SETTEXTCOLOR:
        case META_SETWINDOWORG:
        case META_SETWINDOWEXT:
        case META_OFFSETWINDOWORG:
        case META_SCALEWINDOWEXT:
        case META_SETVIEWPORTORG:
        case META_SETVIEWPORTEXT:
        case META_OFFSETVIEWPORTORG:
        case META_SCALEVIEWPORTEXT:
        case META_MOVETO: stateRecord(function); break;
        case META_INTERSECTCLIPRECT:
        case META_EXCLUDECLIPRECT:
        case META_OFFSETCLIPRGN:
        case META_SELECTCLIPREGION: clipRecord(function); break;
        case META_CREATEPENINDIRECT:
        case META_CREATEBRUSHINDIRECT:
        case META_DIBCREATEPATTERNBRUSH:
        case META_CREATEPATTERNBRUSH:
        case META_CREATEFONTINDIRECT:
        case META_CREATEPALETTE:
        case META_CREATEREGION:
        case META_SELECTOBJECT:
        case META_SELECTPALETTE:
        case META_SETPALENTRIES:
        case META_ANIMATEPALETTE:
        case META_RESIZEPALETTE:
        case META_REALIZEPALETTE:
        case META_DELETEOBJECT: objectRecord(function); break;
        case META_LINETO:
        case META_RECTANGLE:
        case META_ROUNDRECT:
        case META_ELLIPSE:
        case META_ARC:
        case META_PIE:
        case META_CHORD:
        case META_POLYLINE:
        case META_POLYGON:
        case META_POLYPOLYGON:
        case META_SETPIXEL:
        case META_FILLREGION:
        case META_PAINTREGION:
        case META_INVERTREGION:
        case META_FRAMEREGION: shapeRecord(function); break;
        case META_PATBLT:
        case META_DIBBITBLT:
        case META_DIBSTRETCHBLT:
        case META_STRETCHDIB:
        case META_BITBLT:
        case META_STRETCHBLT:
        case META_SETDIBTODEV: bitmapRecord(function); break;
        case META_TEXTOUT:
        case META_EXTTEXTOUT: textRecord(function); break;
        default: break;  // not drawn by this player: skipped
    }
}

// Apart from restoreDc(), this only stores values; a later shape brings them to the painter
// through prepare(). Points and sizes come with y in word 0 and x in word 1. A record with too few
// words leaves the state as it was.
void MetafilePlayer::stateRecord(std::uint16_t function) {
    switch (function) {
        case META_SAVEDC:
            if (spend(kStateWork) && saved_.size() < kMaxSavedStates) saved_.push_back(state_);
            break;
        case META_RESTOREDC: restoreDc(); break;
        case META_SETBKMODE: if (need(1)) state_.bkMode = w(0); break;
        case META_SETMAPMODE: if (need(1)) state_.mapMode = w(0); break;
        case META_SETROP2: if (need(1)) state_.rop2 = w(0); break;
        case META_SETPOLYFILLMODE: if (need(1)) state_.fillRule = w(0) == WINDING ? Qt::WindingFill : Qt::OddEvenFill; break;
        case META_SETTEXTCHAREXTRA: if (need(1)) state_.charExtra = w(0); break;
        case META_SETTEXTALIGN: if (need(1)) state_.textAlign = static_cast<int>(uw(0)); break;
        case META_SETBKCOLOR: if (need(2)) state_.bkColour = colour(dw(0)); break;
        case META_SETTEXTCOLOR: if (need(2)) state_.textColour = colour(dw(0)); break;
        case META_SETWINDOWORG: if (need(2)) state_.windowOrg = pt(1, 0); break;
        case META_SETWINDOWEXT: if (need(2) && w(0) != 0 && w(1) != 0) state_.windowExt = QSizeF(w(1), w(0)); break;
        case META_OFFSETWINDOWORG: if (need(2)) state_.windowOrg += pt(1, 0); break;
        case META_SCALEWINDOWEXT:
            // The words are y divisor, y factor, x divisor, x factor. A width of 1000 with w(3) =
            // 1 and w(2) = 2 becomes 500. Only the divisors are checked: a zero factor gives a
            // zero extent, for which logicalToDevice() uses a scale of 1.
            if (need(4) && w(0) != 0 && w(2) != 0)
                state_.windowExt = QSizeF(state_.windowExt.width() * w(3) / w(2), state_.windowExt.height() * w(1) / w(0));
            break;
        // The box is the viewport: the file's viewport records are kept
        // with the rest of the state but do not move the drawing.
        case META_SETVIEWPORTORG: if (need(2)) state_.viewportOrg = pt(1, 0); break;
        case META_SETVIEWPORTEXT: if (need(2)) state_.viewportExt = QSizeF(w(1), w(0)); break;
        case META_OFFSETVIEWPORTORG: if (need(2)) state_.viewportOrg += pt(1, 0); break;
        case META_SCALEVIEWPORTEXT: break;
        case META_MOVETO: if (need(2)) state_.current = pt(1, 0); break;
        default: break;
    }
}

// A negative count is relative to the top of the stack, a positive one is a level counted from 1.
// With three saved states, -1 restores the third and keeps two, while 1 restores the first and
// keeps none. Zero or a level that does not exist changes nothing.
void MetafilePlayer::restoreDc() {
    if (!need(1) || !spend(kStateWork)) return;
    const int n = w(0);
    std::size_t keep = saved_.size();
    if (n < 0 && static_cast<std::size_t>(-n) <= saved_.size()) keep = saved_.size() - static_cast<std::size_t>(-n);
    else if (n > 0 && static_cast<std::size_t>(n) <= saved_.size()) keep = static_cast<std::size_t>(n) - 1;
    else return;
    // Copy before shrinking, since resize() destroys the entry being restored. Only the clip must
    // be pushed to the painter now; pen, brush and transform are set again by prepare().
    state_ = saved_[keep];
    saved_.resize(keep);
    applyClip();
}

void MetafilePlayer::clipRecord(std::uint16_t function) {
    if (!spend(kStateWork)) return;
    switch (function) {
        case META_INTERSECTCLIPRECT:
        case META_EXCLUDECLIPRECT: {
            if (!need(4)) break;
            // The rectangle is mapped with the window in force now, so later window records do not
            // move the clip. Without a clip yet, the whole box is the starting region.
            const QRegion r = deviceRegion(rectAt(0));
            const QRegion current = state_.clip.value_or(baseClip_);
            // Combining regions walks both.
            if (!spend(static_cast<std::uint64_t>(current.rectCount()) + 1)) return;
            state_.clip = function == META_INTERSECTCLIPRECT ? current & r : current - r;
            applyClip();
            break;
        }
        case META_OFFSETCLIPRGN:
            if (need(2) && state_.clip) {
                if (!spend(static_cast<std::uint64_t>(state_.clip->rectCount()))) return;
                // The offset is logical, so it is scaled but not shifted by the window origin: 100
                // units at a scale of 0.5 move the clip 50 pixels. The clamp keeps the rounded
                // value within an int.
                state_.clip->translate(static_cast<int>(std::lround(std::clamp(w(1) * logicalToDevice().m11(), -1e6, 1e6))),
                                       static_cast<int>(std::lround(std::clamp(w(0) * logicalToDevice().m22(), -1e6, 1e6))));
                applyClip();
            }
            break;
        case META_SELECTCLIPREGION:
            if (!need(1)) break;
            // An index that does not hold a region removes the file's clip, which leaves the box
            // alone as the limit.
            if (GdiObject* o = objects_.at(uw(0)); o && o->kind == GdiObject::Kind::Region) selectClip(o->region);
            else state_.clip.reset();
            applyClip();
            break;
        default: break;
    }
}

// 0x01000003 means entry 3 of the selected palette, and black if there is no palette or no such
// entry. With any other high byte the low three bytes are the colour itself.
QColor MetafilePlayer::colour(std::uint32_t ref) const {
    if ((ref >> 24) == 1) {
        const std::size_t index = ref & 0xFFFF;
        const std::vector<QRgb>* pal = selectedPalette();
        return pal && index < pal->size() ? QColor((*pal)[index]) : QColor(Qt::black);
    }
    return QColor(plainColour(ref));
}

// state_ holds a table index, not a pointer, so the slot is looked up and its kind checked on each
// use: it may have changed since the selection. The result points into the object table and should
// not be kept across object records.
const std::vector<QRgb>* MetafilePlayer::selectedPalette() const {
    if (state_.palette < 0) return nullptr;
    const GdiObject* o = objects_.at(static_cast<unsigned>(state_.palette));
    return o && o->kind == GdiObject::Kind::Palette ? &o->palette : nullptr;
}

// Example: a 1000 by 500 window with origin x = 100 in a 200 by 100 box at left = 10 gives sx =
// 0.2 and an x shift of 10 - 100 * 0.2 = -10, so logical x 100 lands on 10.
QTransform MetafilePlayer::logicalToDevice() const {
    QSizeF ext = state_.windowExt;
    // Metric map modes count y upwards.
    if (state_.mapMode >= MM_LOMETRIC && state_.mapMode <= MM_TWIPS && ext.height() > 0) ext.setHeight(-ext.height());
    double sx = ext.width() != 0 ? target_.width() / ext.width() : 1;
    double sy = ext.height() != 0 ? target_.height() / ext.height() : 1;
    // Both axes take the smaller scale and keep their own sign: 0.2 and -0.5 become 0.2 and -0.2.
    // The window origin stays at the box's corner, so the drawing is not centred.
    if (state_.mapMode == MM_ISOTROPIC) {
        const double s = std::min(std::abs(sx), std::abs(sy));
        sx = std::copysign(s, sx);
        sy = std::copysign(s, sy);
    }
    return QTransform(sx, 0, 0, sy, target_.left() - state_.windowOrg.x() * sx, target_.top() - state_.windowOrg.y() * sy);
}

void MetafilePlayer::applyTransform() {
    // The product applies the logical mapping first and the painter's entry transform second;
    // swapping the factors would scale the caller's offset too.
    if (painting()) p_->setTransform(logicalToDevice() * base_);
}

void MetafilePlayer::applyClip() {
    if (!spend(state_.clip ? static_cast<std::uint64_t>(state_.clip->rectCount()) : 0) || !painting()) return;
    // Clip regions are in entry coordinates, so they must be set under base_ alone. This leaves
    // the painter without the logical mapping, which drawing code has to apply again.
    p_->setTransform(base_);
    // Intersecting with the box stops a region chosen by the file from reaching outside it.
    const QRegion region = state_.clip ? *state_.clip & baseClip_ : baseClip_;
    p_->setClipRegion(region);
}

QRegion MetafilePlayer::deviceRegion(const QRectF& logical) const {
    const QRectF device = logicalToDevice().mapRect(logical);
    // Far outside the box a region is as good as its part near the box; the
    // clamp keeps its integer corners from overflowing.
    const QRectF bound = target_.adjusted(-1e6, -1e6, 1e6, 1e6);
    return QRegion(device.intersected(bound).toAlignedRect());
}

// Horizontal scale stands for both axes. The upper limit, 401 for a 200 by 100 box, keeps huge
// pens from producing huge strokes.
double MetafilePlayer::devicePenWidth() const {
    if (state_.pen.style() == Qt::NoPen) return 0;
    const double device = state_.pen.widthF() * scaleX();
    if (device < 1.5) return 1;
    return std::min(device, 2.0 * std::max(target_.width(), target_.height()) + 1);
}

// Works on copies of the pen and brush, so adjustments for this shape do not leak into state_. It
// charges nothing: callers spend the work first, then draw only if this returns true.
bool MetafilePlayer::prepare(bool stroke, bool fill) {
    if (!drawsAnything() || !painting()) return false;
    QPen pen = stroke ? state_.pen : QPen(Qt::NoPen);
    QBrush brush = fill ? state_.brush : QBrush(Qt::NoBrush);
    if (pen.style() != Qt::NoPen) {
        // Width 0 is Qt's cosmetic pen, one pixel at any scale. A wider pen is divided back into
        // logical units because the transform scales it again; that branch needs a device width of
        // at least 1.5, so scaleX() is not zero there.
        const double device = pen.widthF() * scaleX();
        if (device < 1.5) pen.setWidth(0);
        else pen.setWidthF(devicePenWidth() / scaleX());
    }
    // These two ignore the object's colour, so it is replaced here and rop2Mode() can treat them
    // as a plain copy.
    switch (state_.rop2) {
        case R2_BLACK: pen.setColor(Qt::black), brush.setColor(Qt::black); break;
        case R2_WHITE: pen.setColor(Qt::white), brush.setColor(Qt::white); break;
        default: break;
    }
    // The inverse cancels the logical mapping, so hatches and pattern bitmaps keep their pixel
    // size instead of stretching with the window.
    if (brush.style() == Qt::TexturePattern || (brush.style() >= Qt::HorPattern && brush.style() <= Qt::DiagCrossPattern))
        brush.setTransform(logicalToDevice().inverted());
    applyTransform();
    p_->setPen(pen);
    p_->setBrush(brush);
    p_->setBackgroundMode(state_.bkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
    p_->setBackground(state_.bkColour);
    setComposition(rop2Mode(state_.rop2));
    return true;
}

void MetafilePlayer::setComposition(QPainter::CompositionMode mode) {
    // Once set, the flag stays set for the playback. The test is on the mode alone, so
    // RasterOp_NotSource counts too.
    if (mode != QPainter::CompositionMode_SourceOver) readsDestination_ = true;
    p_->setCompositionMode(mode);
}

// R2_NOP would also fall to the default and paint, so prepare() has to stop it beforehand through
// drawsAnything().
QPainter::CompositionMode MetafilePlayer::rop2Mode(int rop2) {
    switch (rop2) {
        case R2_NOTMERGEPEN: return QPainter::RasterOp_NotSourceAndNotDestination;
        case R2_MASKNOTPEN: return QPainter::RasterOp_NotSourceAndDestination;
        case R2_NOTCOPYPEN: return QPainter::RasterOp_NotSource;
        case R2_MASKPENNOT: return QPainter::RasterOp_SourceAndNotDestination;
        case R2_NOT: return QPainter::RasterOp_NotDestination;
        case R2_XORPEN: return QPainter::RasterOp_SourceXorDestination;
        case R2_NOTMASKPEN: return QPainter::RasterOp_NotSourceOrNotDestination;
        case R2_MASKPEN: return QPainter::RasterOp_SourceAndDestination;
        case R2_NOTXORPEN: return QPainter::RasterOp_NotSourceXorDestination;
        case R2_MERGENOTPEN: return QPainter::RasterOp_NotSourceOrDestination;
        case R2_MERGEPENNOT: return QPainter::RasterOp_SourceOrNotDestination;
        case R2_MERGEPEN: return QPainter::RasterOp_SourceOrDestination;
        default: return QPainter::CompositionMode_SourceOver;  // R2_COPYPEN, R2_BLACK, R2_WHITE
    }
}

}  // namespace kestrelle::picture
