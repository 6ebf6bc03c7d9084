// SPDX-License-Identifier: GPL-3.0-or-later
// Parsing a metafile: its headers, the checked record list and the natural
// size, then the cost of playing it at that size.
#include "platform/picture/metafile.h"

#include "platform/picture/byte_reader.h"
#include "platform/picture/metafile_player.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace kestrelle::picture {

using namespace wmf;

namespace {

using detail::Bytes;
using detail::fits;
using detail::i16;
using detail::u16;
using detail::u32;

// Reads a metafile into a list of checked records, works out its frame and natural size, and
// rejects a file that costs too much to play. parse walks the records once, storing offsets into
// the data, while extendBounds gathers the drawn extent in case no window extent turns up. A
// MetafilePlayer without a painter then prices the playback at natural size; play runs the same
// player with a painter, and work prices another target.
bool isWindowRecord(std::uint16_t f) { return f == META_SETWINDOWORG || f == META_SETWINDOWEXT; }

}  // namespace

// The placeable key alone is enough, on as few as four bytes; otherwise type, header size (9
// words, 18 bytes) and version must all match. parse passes just the plain header, after any
// placeable one.
bool Metafile::looksLikeMetafile(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= 4 && u32(bytes, 0) == kPlaceableKey) return true;
    if (bytes.size() < kHeaderSize) return false;
    const std::uint16_t type = u16(bytes, offsetof(MetaHeader, mtType));
    const std::uint16_t version = u16(bytes, offsetof(MetaHeader, mtVersion));
    return (type == 1 || type == 2) && u16(bytes, offsetof(MetaHeader, mtHeaderSize)) == 9 &&
           (version == 0x0100 || version == 0x0300);
}

namespace {

// The extent of what the records draw, for files that give no window.
class Bounds {
public:
    void add(double x, double y) {
        // The first point replaces the zeros; otherwise a drawing from (100, 50) to (200, 80)
        // would stretch back to the origin.
        if (!any_) left_ = right_ = x, top_ = y, bottom_ = y;
        left_ = std::min(left_, x), right_ = std::max(right_, x);
        top_ = std::min(top_, y), bottom_ = std::max(bottom_, y);
        any_ = true;
    }
    void addRect(const QRectF& r) {
        add(r.left(), r.top());
        add(r.right(), r.bottom());
    }
    bool any() const { return any_; }
    QRect rect() const { return QRectF(QPointF(left_, top_), QPointF(right_, bottom_)).toAlignedRect(); }

private:
    double left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
    bool any_ = false;
};

// Parameters are stored last argument first, so y precedes x and a box reads bottom, right, top,
// left. fontHeight carries the height of the latest font created, selected or not, from call to
// call.
void extendBounds(Bounds& bounds, Bytes p, std::uint16_t function, int& fontHeight) {
    const std::size_t words = p.size() / 2;
    const auto w = [&](std::size_t i) { return static_cast<double>(i16(p, i * 2)); };
    switch (function) {
        case META_MOVETO:
        case META_LINETO:
            if (words >= 2) bounds.add(w(1), w(0));
            break;
        case META_RECTANGLE:
        case META_ELLIPSE:
            if (words >= 4) bounds.addRect(QRectF(QPointF(w(3), w(2)), QPointF(w(1), w(0))));
            break;
        case META_ROUNDRECT:
            if (words >= 6) bounds.addRect(QRectF(QPointF(w(5), w(4)), QPointF(w(3), w(2))));
            break;
        case META_ARC:
        case META_PIE:
        case META_CHORD:
            if (words >= 8) bounds.addRect(QRectF(QPointF(w(7), w(6)), QPointF(w(5), w(4))));
            break;
        case META_POLYGON:
        case META_POLYLINE: {
            const std::size_t n = words >= 1 ? u16(p, 0) : 0;
            for (std::size_t i = 0; i < n && 2 + i * 2 < words; ++i) bounds.add(w(1 + i * 2), w(2 + i * 2));
            break;
        }
        case META_CREATEFONTINDIRECT:
            if (words >= 1) fontHeight = std::abs(i16(p, 0));
            break;
        case META_TEXTOUT: {
            if (words < 1) break;
            const std::size_t n = u16(p, 0);
            // The string is padded to whole words: 5 characters take 3, which puts y at word 4 and
            // x at word 5.
            const std::size_t at = 1 + (n + 1) / 2;
            if (at + 1 < words) {
                const int height = fontHeight > 0 ? fontHeight : 12;
                bounds.add(w(at + 1), w(at));
                bounds.add(w(at + 1) + static_cast<double>(n) * height * 0.6, w(at) + height);
            }
            break;
        }
        case META_EXTTEXTOUT:
            if (words >= 3) {
                const int height = fontHeight > 0 ? fontHeight : 12;
                bounds.add(w(1), w(0));
                bounds.add(w(1) + static_cast<double>(u16(p, 4)) * height * 0.6, w(0) + height);
            }
            break;
        default: break;
    }
}

}  // namespace

Result<std::shared_ptr<const Metafile>> Metafile::parse(std::span<const std::uint8_t> bytes, const Limits& limits) {
    std::shared_ptr<Metafile> mf(new Metafile());
    std::size_t at = 0;
    QRect placeableBounds;
    int inch = 0;
    if (bytes.size() >= 4 && u32(bytes, 0) == kPlaceableKey) {
        if (bytes.size() < kPlaceableSize) return makeError("WMF: placeable header truncated");
        mf->placeable_ = true;
        const int left = i16(bytes, offsetof(PlaceableHeader, Left));
        const int top = i16(bytes, offsetof(PlaceableHeader, Top));
        const int right = i16(bytes, offsetof(PlaceableHeader, Right));
        const int bottom = i16(bytes, offsetof(PlaceableHeader, Bottom));
        placeableBounds = QRect(QPoint(left, top), QSize(right - left, bottom - top));
        inch = u16(bytes, offsetof(PlaceableHeader, Inch));
        at = kPlaceableSize;
    }
    if (!fits(bytes, at, kHeaderSize)) return makeError("WMF: header truncated");
    const Bytes header = bytes.subspan(at, kHeaderSize);
    if (!looksLikeMetafile(header)) return makeError("WMF: not a metafile header");
    mf->objectCount_ = u16(header, offsetof(MetaHeader, mtNoObjects));
    at += kHeaderSize;

    std::optional<QPoint> windowOrg;
    std::optional<QSize> windowExt;
    Bounds bounds;
    int fontHeight = 0;
    bool ended = false;
    while (at + 6 <= bytes.size()) {
        const std::uint32_t size = u32(bytes, at);
        const std::uint16_t function = u16(bytes, at + 4);
        // The size counts words, its own 3-word header included; a size of 0 would keep the walk
        // on the same record for ever.
        if (size < 3) return makeError("WMF: record " + std::to_string(mf->records_.size()) + " of size " + std::to_string(size));
        // The product is taken in 64 bits: in 32, a size of 0x80000003 would wrap to 6 bytes and
        // pass.
        if (!fits(bytes, at, std::uint64_t{size} * 2))
            return makeError("WMF: record " + std::to_string(mf->records_.size()) + " runs past the end of the file");
        if (function == META_EOF) {
            ended = true;
            break;
        }
        if (mf->records_.size() == kMaxRecords) return makeError("WMF: more than " + std::to_string(kMaxRecords) + " records");
        const Record record{static_cast<std::uint32_t>(at + 6), size - 3, function};
        mf->records_.push_back(record);
        const Bytes params = bytes.subspan(record.offset, std::size_t{record.words} * 2);
        if (isWindowRecord(function) && record.words >= 2) {
            const int y = i16(params, 0);
            const int x = i16(params, 2);
            // The first origin wins, and the first extent with both sides non-zero; later ones do
            // not alter the frame.
            if (function == META_SETWINDOWORG && !windowOrg) windowOrg = QPoint(x, y);
            if (function == META_SETWINDOWEXT && !windowExt && x != 0 && y != 0) windowExt = QSize(x, y);
        }
        if (!windowExt) extendBounds(bounds, params, function, fontHeight);
        at += std::size_t{size} * 2;
    }
    // A file without an end record is accepted if its last record stops exactly at the last byte;
    // 1 to 5 bytes left over are an error.
    if (!ended && at != bytes.size()) return makeError("WMF: truncated inside a record header");
    if (mf->records_.empty()) return makeError("WMF: no records");

    // The window extent outranks the placeable box, which outranks the drawn bounds. An extent may
    // be negative, so the frame's sides can be too, and the natural size takes their absolute
    // values.
    if (windowExt) {
        const QPoint org = windowOrg.value_or(QPoint(0, 0));
        mf->frame_ = QRect(org, *windowExt);
    } else if (mf->placeable_ && !placeableBounds.isEmpty()) {
        mf->frame_ = placeableBounds;
    } else if (bounds.any()) {
        // The extra unit gives flat drawings a size: a horizontal line from 0 to 100 has height 0
        // and becomes 101 by 1.
        mf->frame_ = bounds.rect().adjusted(0, 0, 1, 1);
    } else {
        return makeError("WMF: no window extent and nothing drawn");
    }

    QSizeF natural;
    if (mf->placeable_ && placeableBounds.width() != 0 && placeableBounds.height() != 0) {
        // A zero inch would divide by zero, so 1440 is used instead. A box 2880 wide at 1440 per
        // inch comes to 2880 * 96 / 1440 = 192 pixels.
        const double perInch = inch > 0 ? inch : 1440;
        natural = QSizeF(std::abs(placeableBounds.width()) * 96.0 / perInch, std::abs(placeableBounds.height()) * 96.0 / perInch);
    } else {
        natural = QSizeF(std::abs(mf->frame_.width()), std::abs(mf->frame_.height()));
    }
    const double longest = std::max(natural.width(), natural.height());
    // One factor for both sides keeps the proportions; a very thin picture can then round to 0, so
    // each side is held at 1 or more.
    if (longest > kMaxNaturalSide) natural *= kMaxNaturalSide / longest;
    mf->natural_ = QSize(std::max(1, static_cast<int>(std::lround(natural.width()))),
                         std::max(1, static_cast<int>(std::lround(natural.height()))));
    // The record offsets count from the start of the file, placeable header included, so all of it
    // is copied and playback does not depend on the caller's span.
    mf->data_.assign(bytes.begin(), bytes.end());
    mf->limits_ = limits;

    // What playing it at its natural size costs, without drawing.
    MetafilePlayer costing(*mf, nullptr, QRectF(QPointF(0, 0), QSizeF(mf->natural_)), limits.metafileWork);
    if (!costing.run())
        return makeError("WMF: drawing it needs more than the " + std::to_string(limits.metafileWork) + " units of work allowed");
    mf->naturalWork_ = costing.spent();
    return std::shared_ptr<const Metafile>(std::move(mf));
}

// Returns false when the work limit runs out, which a target larger than the natural size can
// cause, since area costs grow with it. What was drawn until then stays on the painter.
bool Metafile::play(QPainter& painter, const QRectF& target, bool* readsDestination) const {
    if (readsDestination) *readsDestination = false;
    if (target.isEmpty()) return true;
    // Playing costs exactly what costing counted: a metafile accepted at load
    // is played whole at its natural size.
    MetafilePlayer player(*this, &painter, target, limits_.metafileWork);
    const bool complete = player.run();
    if (readsDestination) *readsDestination = player.readsDestination();
    return complete;
}

std::uint64_t Metafile::work(const QRectF& target, std::uint64_t limit) const {
    MetafilePlayer costing(*this, nullptr, target, limit);
    // The outcome is not needed: an exhausted budget reports its limit as spent, so a result equal
    // to limit can mean that the real cost is higher.
    costing.run();
    return costing.spent();
}


}  // namespace kestrelle::picture
