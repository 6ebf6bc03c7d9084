/*
 * Reads Windows metafiles and plays them on a QPainter. Parsing walks the records once, checks
 * that each lies inside the data, and works out the logical frame and a natural pixel size; the
 * result keeps a copy of the bytes and an index of the records. Playing builds a fresh player that
 * runs the records in file order against a device state, a stack of saved states and an object
 * table, so the parsed metafile stays unchanged. Record order matters throughout: objects are
 * known by slot number, and drawing uses whatever state earlier records left.
 */
#include "platform/picture/metafile.h"

#include "platform/picture/byte_reader.h"
#include "platform/picture/dib.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>

namespace kestrelle::picture {

namespace {

using detail::Bytes;
using detail::fits;
using detail::i16;
using detail::u16;
using detail::u32;

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kPlaceableSize = 22;
constexpr std::size_t kHeaderSize = 18;

// The placeable header and METAHEADER, for their field names and sizes.
struct PlaceableHeader {
    std::uint32_t Key;
    std::uint16_t HWmf;
    std::int16_t Left, Top, Right, Bottom;
    std::uint16_t Inch;
    std::uint32_t Reserved;
    std::uint16_t Checksum;
} __attribute__((packed));
static_assert(sizeof(PlaceableHeader) == kPlaceableSize);

// Packing matters for offsetof as well as for the size: mtSize belongs at byte 6, right after
// three 16-bit fields, while normal alignment would move it to byte 8 and shift what follows.
struct MetaHeader {
    std::uint16_t mtType;
    std::uint16_t mtHeaderSize;
    std::uint16_t mtVersion;
    std::uint32_t mtSize;
    std::uint16_t mtNoObjects;
    std::uint32_t mtMaxRecord;
    std::uint16_t mtNoParameters;
} __attribute__((packed));
static_assert(sizeof(MetaHeader) == kHeaderSize);

// Record functions.
enum : std::uint16_t {
    META_EOF = 0x0000,
    META_SAVEDC = 0x001E,
    META_REALIZEPALETTE = 0x0035,
    META_SETPALENTRIES = 0x0037,
    META_CREATEPALETTE = 0x00F7,
    META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103,
    META_SETROP2 = 0x0104,
    META_SETPOLYFILLMODE = 0x0106,
    META_SETTEXTCHAREXTRA = 0x0108,
    META_RESTOREDC = 0x0127,
    META_INVERTREGION = 0x012A,
    META_PAINTREGION = 0x012B,
    META_SELECTCLIPREGION = 0x012C,
    META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E,
    META_RESIZEPALETTE = 0x0139,
    META_DIBCREATEPATTERNBRUSH = 0x0142,
    META_DELETEOBJECT = 0x01F0,
    META_CREATEPATTERNBRUSH = 0x01F9,
    META_SETBKCOLOR = 0x0201,
    META_SETTEXTCOLOR = 0x0209,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_SETVIEWPORTORG = 0x020D,
    META_SETVIEWPORTEXT = 0x020E,
    META_OFFSETWINDOWORG = 0x020F,
    META_OFFSETVIEWPORTORG = 0x0211,
    META_LINETO = 0x0213,
    META_MOVETO = 0x0214,
    META_OFFSETCLIPRGN = 0x0220,
    META_FILLREGION = 0x0228,
    META_SELECTPALETTE = 0x0234,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_SCALEWINDOWEXT = 0x0410,
    META_SCALEVIEWPORTEXT = 0x0412,
    META_EXCLUDECLIPRECT = 0x0415,
    META_INTERSECTCLIPRECT = 0x0416,
    META_ELLIPSE = 0x0418,
    META_RECTANGLE = 0x041B,
    META_SETPIXEL = 0x041F,
    META_FRAMEREGION = 0x0429,
    META_ANIMATEPALETTE = 0x0436,
    META_TEXTOUT = 0x0521,
    META_POLYPOLYGON = 0x0538,
    META_ROUNDRECT = 0x061C,
    META_PATBLT = 0x061D,
    META_CREATEREGION = 0x06FF,
    META_ARC = 0x0817,
    META_PIE = 0x081A,
    META_CHORD = 0x0830,
    META_BITBLT = 0x0922,
    META_DIBBITBLT = 0x0940,
    META_EXTTEXTOUT = 0x0A32,
    META_STRETCHBLT = 0x0B23,
    META_DIBSTRETCHBLT = 0x0B41,
    META_SETDIBTODEV = 0x0D33,
    META_STRETCHDIB = 0x0F43,
};

// The metric modes run from 2 to 6, so MM_HIENGLISH + 1 is the last of them (twips);
// logicalToDevice tests for that range.
enum { MM_TEXT = 1, MM_HIENGLISH = 5, MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8 };
enum { TRANSPARENT = 1, OPAQUE = 2 };
// These values overlap as bit fields: TA_CENTER (6) contains TA_RIGHT (2), and TA_BASELINE (24)
// contains TA_BOTTOM (8). Mask with the larger value and compare the result; testing a single bit
// would take centred text for right-aligned.
enum { TA_UPDATECP = 1, TA_RIGHT = 2, TA_CENTER = 6, TA_BOTTOM = 8, TA_BASELINE = 24 };
enum { ETO_OPAQUE = 2, ETO_CLIPPED = 4 };
enum { R2_NOP = 11, R2_COPYPEN = 13 };

bool isWindowRecord(std::uint16_t f) { return f == META_SETWINDOWORG || f == META_SETWINDOWEXT; }

// A colour reference holds red in its lowest byte: 0x000000FF is red and 0x00FF0000 is blue. The
// top byte is left to MetafilePlayer::colour.
QRgb plainColour(std::uint32_t ref) {
    return qRgb(static_cast<int>(ref & 0xFF), static_cast<int>((ref >> 8) & 0xFF), static_cast<int>((ref >> 16) & 0xFF));
}

}  // namespace

bool Metafile::looksLikeMetafile(std::span<const std::uint8_t> bytes) {
    // The placeable key alone is enough here; parse then checks the length of that header and the
    // standard header behind it.
    if (bytes.size() >= 4 && u32(bytes, 0) == kPlaceableKey) return true;
    if (bytes.size() < kHeaderSize) return false;
    const std::uint16_t type = u16(bytes, offsetof(MetaHeader, mtType));
    const std::uint16_t version = u16(bytes, offsetof(MetaHeader, mtVersion));
    // The header size is counted in 16-bit words: 9 words are the 18 bytes of kHeaderSize.
    return (type == 1 || type == 2) && u16(bytes, offsetof(MetaHeader, mtHeaderSize)) == 9 &&
           (version == 0x0100 || version == 0x0300);
}

namespace {

// The extent of what the records draw, for files that give no window.
class Bounds {
public:
    void add(double x, double y) {
        // The comma operators make the whole line one statement under the if, so the first point
        // sets all four sides. Without it, the zeros the fields start with would pull the origin
        // into the extent.
        if (!any_) left_ = right_ = x, top_ = y, bottom_ = y;
        left_ = std::min(left_, x), right_ = std::max(right_, x);
        top_ = std::min(top_, y), bottom_ = std::max(bottom_, y);
        any_ = true;
    }
    // The corners may come in either order, since add sorts each coordinate by itself.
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

// Adds one record's extent in logical units. Parameters are stored last argument first, so y comes
// before x and a rectangle reads bottom, right, top, left. fontHeight carries over between calls:
// the font created last sets the height used to estimate later text.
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
            // Words 3 and 2 are left and top, words 1 and 0 right and bottom. The round rectangle
            // has its two corner sizes in front and the arcs their two radial points, which moves
            // the same four words to 2 and 4.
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
            // Points follow the count as x, y pairs, in the usual order. The loop also stops at
            // the record's end, so a count too large for the record adds the points that are
            // there.
            for (std::size_t i = 0; i < n && 2 + i * 2 < words; ++i) bounds.add(w(1 + i * 2), w(2 + i * 2));
            break;
        }
        case META_CREATEFONTINDIRECT:
            if (words >= 1) fontHeight = std::abs(i16(p, 0));
            break;
        case META_TEXTOUT: {
            if (words < 1) break;
            const std::size_t n = u16(p, 0);
            // The string is padded to a whole word, and y and x follow it: with n = 5 it fills
            // words 1 to 3, y is word 4 and x word 5.
            const std::size_t at = 1 + (n + 1) / 2;
            if (at + 1 < words) {
                const int height = fontHeight > 0 ? fontHeight : 12;
                bounds.add(w(at + 1), w(at));
                // No font is measured here; a character is taken as 0.6 of the height wide. Ten
                // characters at height 20 add 10 * 20 * 0.6 = 120 units.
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

// Checks the structure in one pass and fails on the first broken record. What a record's
// parameters mean is left to playback, where each handler tests for the words it needs.
Result<std::shared_ptr<const Metafile>> Metafile::parse(std::span<const std::uint8_t> bytes) {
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
        // Built from a size, not from two corners, because QRect counts its right and bottom
        // corner as inside and would come out one unit too large. Swapped edges give a negative
        // size, which isEmpty reports below.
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
    // Six bytes are a record's size and function. A file that stops exactly at the end of a record
    // is accepted without META_EOF; one to five bytes left over are reported after the loop.
    while (at + 6 <= bytes.size()) {
        const std::uint32_t size = u32(bytes, at);
        const std::uint16_t function = u16(bytes, at + 4);
        // The size counts 16-bit words and includes the three words of the record header. Anything
        // below 3 is invalid, and 0 would keep the loop in place for ever.
        if (size < 3) return makeError("WMF: record " + std::to_string(mf->records_.size()) + " of size " + std::to_string(size));
        // The product is taken in 64 bits, since doubling a large 32-bit size could wrap round and
        // pass the test.
        if (!fits(bytes, at, std::uint64_t{size} * 2))
            return makeError("WMF: record " + std::to_string(mf->records_.size()) + " runs past the end of the file");
        if (function == META_EOF) {
            ended = true;
            break;
        }
        if (mf->records_.size() == kMaxRecords) return makeError("WMF: more than " + std::to_string(kMaxRecords) + " records");
        // Stores where the parameters start and how many words they take. A META_LINETO record of
        // size 5 has 5 - 3 = 2 parameter words, its y and x.
        const Record record{static_cast<std::uint32_t>(at + 6), size - 3, function};
        mf->records_.push_back(record);
        const Bytes params = bytes.subspan(record.offset, std::size_t{record.words} * 2);
        if (isWindowRecord(function) && record.words >= 2) {
            const int y = i16(params, 0);
            const int x = i16(params, 2);
            // The first origin and the first extent without a zero side define the frame; later
            // ones matter during playback. The extent may be negative, and the sign is kept
            // because it flips the axis.
            if (function == META_SETWINDOWORG && !windowOrg) windowOrg = QPoint(x, y);
            if (function == META_SETWINDOWEXT && !windowExt && x != 0 && y != 0) windowExt = QSize(x, y);
        }
        // Bounds serve as a fallback, so collecting them stops once an extent is known.
        if (!windowExt) extendBounds(bounds, params, function, fontHeight);
        at += std::size_t{size} * 2;
    }
    if (!ended && at != bytes.size()) return makeError("WMF: truncated inside a record header");
    if (mf->records_.empty()) return makeError("WMF: no records");

    // The window comes first, as it is what the records' coordinates refer to; then the placeable
    // box, then the extent of the drawing. A placeable box with swapped edges is passed over here
    // but still sets the natural size below.
    if (windowExt) {
        const QPoint org = windowOrg.value_or(QPoint(0, 0));
        mf->frame_ = QRect(org, *windowExt);
    } else if (mf->placeable_ && !placeableBounds.isEmpty()) {
        mf->frame_ = placeableBounds;
    } else if (bounds.any()) {
        // One unit more on the right and bottom takes in the last coordinates and gives a drawing
        // that is a single horizontal or vertical line a frame with some thickness.
        mf->frame_ = bounds.rect().adjusted(0, 0, 1, 1);
    } else {
        return makeError("WMF: no window extent and nothing drawn");
    }

    QSizeF natural;
    if (mf->placeable_ && placeableBounds.width() != 0 && placeableBounds.height() != 0) {
        // The placeable box is in units of which inch make one inch, shown at 96 pixels per inch:
        // 2880 units at 1440 per inch become 192 pixels. A zero inch falls back to 1440 and so
        // avoids a division by zero.
        const double perInch = inch > 0 ? inch : 1440;
        natural = QSizeF(std::abs(placeableBounds.width()) * 96.0 / perInch, std::abs(placeableBounds.height()) * 96.0 / perInch);
    } else {
        natural = QSizeF(std::abs(mf->frame_.width()), std::abs(mf->frame_.height()));
    }
    const double longest = std::max(natural.width(), natural.height());
    // Both sides shrink by the same factor, so the proportions hold; rounding below keeps at least
    // one pixel a side.
    if (longest > kMaxNaturalSide) natural *= kMaxNaturalSide / longest;
    mf->natural_ = QSize(std::max(1, static_cast<int>(std::lround(natural.width()))),
                         std::max(1, static_cast<int>(std::lround(natural.height()))));
    // The copy keeps the record offsets valid after the caller's buffer is gone. They count from
    // the start of the file, so a placeable header must stay in.
    mf->data_.assign(bytes.begin(), bytes.end());
    return std::shared_ptr<const Metafile>(std::move(mf));
}

// ---------------------------------------------------------------------------
// Playback.

struct FontSpec {
    // The sign carries meaning: positive is the height of the cell, negative that of the
    // characters, and 0 asks for a default.
    int height = 0;
    int width = 0;
    int escapement = 0;
    int weight = 400;
    bool italic = false, underline = false, strikeout = false;
    int charset = 0;
    QString face;
};

// One slot of the object table. kind tells which of the other fields counts; a Free slot is empty
// and is taken by the next object created.
struct GdiObject {
    enum class Kind { Free, Pen, Brush, Font, Palette, Region, Other };
    Kind kind = Kind::Free;
    QPen pen;
    QBrush brush;
    FontSpec font;
    std::vector<QRgb> palette;
    QRegion region;  // logical coordinates
};

// Everything META_SAVEDC stores and META_RESTOREDC brings back, copied as a whole. Pen, brush and
// font are copies made at selection, so deleting the object leaves them in use. The palette is
// held by index, so changes to its entries show in later colour lookups.
struct DcState {
    QPointF windowOrg;
    QSizeF windowExt{1, 1};
    QPointF viewportOrg;
    QSizeF viewportExt{1, 1};
    int mapMode = MM_TEXT;
    // Width 0 is Qt's cosmetic pen, one pixel wide at any scale.
    QPen pen{QColor(Qt::black), 0};
    QBrush brush{Qt::white};
    FontSpec font;
    QColor textColour{Qt::black};
    QColor bkColour{Qt::white};
    int bkMode = OPAQUE;
    int textAlign = 0;
    int charExtra = 0;
    Qt::FillRule fillRule = Qt::OddEvenFill;
    int rop2 = R2_COPYPEN;
    QPointF current;
    // Kept in device pixels, so a later change of the window does not move it. Having no value
    // means that no clip was set, and baseClip_ stands in; an empty region would hide everything
    // instead.
    std::optional<QRegion> clip;  // device pixels
    int palette = -1;             // object index of the selected palette
};

// Plays one metafile once. Handlers read the current record through params_, change state_ or
// objects_, and draw through p_. The painter's transform differs from one handler to the next, so
// a handler that draws must set it first: base_ alone for device coordinates, logicalToDevice() *
// base_ for logical ones.
class MetafilePlayer {
public:
    MetafilePlayer(const Metafile& mf, QPainter& painter, const QRectF& target)
        : mf_(mf), p_(painter), target_(target), objects_(mf.objectCount_) {
        // The window starts as the frame found by parse, so a file without window records still
        // fills the target.
        state_.windowOrg = mf.frame_.topLeft();
        state_.windowExt = mf.frame_.size();
        greek_ = QStringDecoder("windows-1253");
    }

    void run() {
        p_.save();
        p_.setRenderHint(QPainter::Antialiasing, false);
        p_.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // Taken before any record runs. The transforms set later are built on it, which keeps the
        // caller's own offset and scale.
        base_ = p_.transform();
        baseClip_ = QRegion(target_.toAlignedRect());
        for (const Metafile::Record& record : mf_.records_) {
            // params_ is a view into the metafile's bytes and changes with each record; nothing
            // may keep it beyond the record. parse has checked the range.
            params_ = Bytes(mf_.data_).subspan(record.offset, std::size_t{record.words} * 2);
            play(record.function);
        }
        p_.restore();
    }

private:
    // -- parameters ---------------------------------------------------------
    std::size_t words() const { return params_.size() / 2; }
    // w reads signed words, for coordinates and sizes, uw unsigned ones, for counts and indexes,
    // and dw two words from index i on. They test nothing themselves, so a handler makes sure of
    // the length first, mostly with need().
    int w(std::size_t i) const { return i16(params_, i * 2); }
    unsigned uw(std::size_t i) const { return u16(params_, i * 2); }
    std::uint32_t dw(std::size_t i) const { return u32(params_, i * 2); }
    bool need(std::size_t n) const { return words() >= n; }

    QColor colour(std::uint32_t ref) const {
        // A top byte of 1 marks a palette index in the low word: 0x01000003 is entry 3 of the
        // selected palette. Without such an entry the result is black. The colour is looked up
        // here and now, so a pen made earlier keeps its colour when the palette changes.
        if ((ref >> 24) == 1) {
            const std::size_t index = ref & 0xFFFF;
            const std::vector<QRgb>* pal = selectedPalette();
            return pal && index < pal->size() ? QColor((*pal)[index]) : QColor(Qt::black);
        }
        return QColor(plainColour(ref));
    }
    const std::vector<QRgb>* selectedPalette() const {
        // The index may point to a slot that has since been deleted or filled with another kind of
        // object, so range and kind are tested on each use.
        if (state_.palette < 0 || static_cast<std::size_t>(state_.palette) >= objects_.size()) return nullptr;
        const GdiObject& o = objects_[static_cast<std::size_t>(state_.palette)];
        return o.kind == GdiObject::Kind::Palette ? &o.palette : nullptr;
    }

    // -- coordinates --------------------------------------------------------
    // Logical coordinates to the painter's coordinates on entry: the window
    // (origin and extent) fills the box; a negative extent flips that axis.
    QTransform logicalToDevice() const {
        QSizeF ext = state_.windowExt;
        // Metric map modes count y upwards.
        if (state_.mapMode > MM_TEXT && state_.mapMode <= MM_HIENGLISH + 1 && ext.height() > 0) ext.setHeight(-ext.height());
        double sx = ext.width() != 0 ? target_.width() / ext.width() : 1;
        double sy = ext.height() != 0 ? target_.height() / ext.height() : 1;
        if (state_.mapMode == MM_ISOTROPIC) {
            // Both axes take the smaller scale, each with its own sign, so the drawing keeps its
            // proportions and any flip. It stays at the target's top left and is not centred.
            const double s = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(s, sx);
            sy = std::copysign(s, sy);
        }
        return QTransform(sx, 0, 0, sy, target_.left() - state_.windowOrg.x() * sx, target_.top() - state_.windowOrg.y() * sy);
    }
    void applyTransform() { p_.setTransform(logicalToDevice() * base_); }
    double scaleX() const { return std::abs(logicalToDevice().m11()); }
    double scaleY() const { return std::abs(logicalToDevice().m22()); }
    QPointF pt(std::size_t xIndex, std::size_t yIndex) const { return QPointF(w(xIndex), w(yIndex)); }
    // The four words of a rectangle stored bottom, right, top, left.
    QRectF rectAt(std::size_t i) const { return QRectF(QPointF(w(i + 3), w(i + 2)), QPointF(w(i + 1), w(i))).normalized(); }

    // Combines the file's clip with the target box and replaces the painter's clip. The region is
    // in device coordinates, so base_ must be set first; it also stays set, and later drawing in
    // logical units has to call applyTransform again.
    void applyClip() {
        p_.setTransform(base_);
        QRegion region = state_.clip ? *state_.clip & baseClip_ : baseClip_;
        p_.setClipRegion(region);
    }
    QRegion deviceRegion(const QRectF& logical) const {
        return QRegion(logicalToDevice().mapRect(logical).toAlignedRect());
    }

    // -- drawing state --------------------------------------------------------
    bool prepare(bool stroke, bool fill) {
        if (state_.rop2 == R2_NOP) return false;
        QPen pen = stroke ? state_.pen : QPen(Qt::NoPen);
        QBrush brush = fill ? state_.brush : QBrush(Qt::NoBrush);
        if (pen.style() != Qt::NoPen) {
            const double device = pen.widthF() * scaleX();
            // Thin lines become one-pixel hairlines: a width of 4 at scale 0.2 is 0.8 pixels.
            // Wider ones are capped a little above twice the target's longer side, then divided by
            // the scale because the transform multiplies it in again. The division cannot meet a
            // zero scale, as device is at least 1.5 there.
            if (device < 1.5) pen.setWidth(0);
            else pen.setWidthF(std::min(device, 2.0 * std::max(target_.width(), target_.height()) + 1) / scaleX());
        }
        switch (state_.rop2) {
            case 1: pen.setColor(Qt::black), brush.setColor(Qt::black); break;    // R2_BLACK
            case 16: pen.setColor(Qt::white), brush.setColor(Qt::white); break;   // R2_WHITE
            default: break;
        }
        if (brush.style() == Qt::TexturePattern || (brush.style() >= Qt::HorPattern && brush.style() <= Qt::DiagCrossPattern))
            brush.setTransform(logicalToDevice().inverted());
        applyTransform();
        p_.setPen(pen);
        p_.setBrush(brush);
        p_.setBackgroundMode(state_.bkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
        p_.setBackground(state_.bkColour);
        p_.setCompositionMode(rop2Mode(state_.rop2));
        return true;
    }
    // Operations 1 and 16 have no mode here because prepare recolours pen and brush for them, and
    // 11 has none because it draws nothing. Values outside the known range are treated as a plain
    // copy.
    static QPainter::CompositionMode rop2Mode(int rop2) {
        switch (rop2) {
            case 2: return QPainter::RasterOp_NotSourceAndNotDestination;  // R2_NOTMERGEPEN
            case 3: return QPainter::RasterOp_NotSourceAndDestination;     // R2_MASKNOTPEN
            case 4: return QPainter::RasterOp_NotSource;                   // R2_NOTCOPYPEN
            case 5: return QPainter::RasterOp_SourceAndNotDestination;     // R2_MASKPENNOT
            case 6: return QPainter::RasterOp_NotDestination;              // R2_NOT
            case 7: return QPainter::RasterOp_SourceXorDestination;        // R2_XORPEN
            case 8: return QPainter::RasterOp_NotSourceOrNotDestination;   // R2_NOTMASKPEN
            case 9: return QPainter::RasterOp_SourceAndDestination;        // R2_MASKPEN
            case 10: return QPainter::RasterOp_NotSourceXorDestination;    // R2_NOTXORPEN
            case 12: return QPainter::RasterOp_NotSourceOrDestination;     // R2_MERGENOTPEN
            case 14: return QPainter::RasterOp_SourceOrNotDestination;     // R2_MERGEPENNOT
            case 15: return QPainter::RasterOp_SourceOrDestination;        // R2_MERGEPEN
            default: return QPainter::CompositionMode_SourceOver;          // R2_COPYPEN, R2_BLACK, R2_WHITE
        }
    }

    // -- objects --------------------------------------------------------------
    void addObject(GdiObject object) {
        for (GdiObject& slot : objects_)
            if (slot.kind == GdiObject::Kind::Free) {
                slot = std::move(object);
                return;
            }
        if (objects_.size() < 65535) objects_.push_back(std::move(object));
    }
    // Returns null for an index out of range and for an empty slot. The pointer is valid until
    // addObject runs, which may move the table.
    GdiObject* objectAt(unsigned index) {
        return index < objects_.size() && objects_[index].kind != GdiObject::Kind::Free ? &objects_[index] : nullptr;
    }

    void createPen() {
        if (!need(5)) return;
        GdiObject o;
        o.kind = GdiObject::Kind::Pen;
        const unsigned style = uw(0);
        const int width = std::abs(w(1));
        // Word 1 is the width and word 2, its y part, is not used; the colour takes words 3 and 4.
        // Width 0 gives the hairline pen.
        QPen pen(colour(dw(3)), width);
        // The style packs three choices: the line in the low four bits, the cap in 0x0F00 and the
        // join in 0xF000. 0x2201 is a dashed line with flat caps and mitred joins.
        switch (style & 0x0F) {
            case 1: pen.setStyle(Qt::DashLine); break;
            case 2: pen.setStyle(Qt::DotLine); break;
            case 3: pen.setStyle(Qt::DashDotLine); break;
            case 4: pen.setStyle(Qt::DashDotDotLine); break;
            case 5: pen.setStyle(Qt::NoPen); break;
            default: pen.setStyle(Qt::SolidLine); break;
        }
        switch (style & 0x0F00) {
            case 0x100: pen.setCapStyle(Qt::SquareCap); break;
            case 0x200: pen.setCapStyle(Qt::FlatCap); break;
            default: pen.setCapStyle(Qt::RoundCap); break;
        }
        switch (style & 0xF000) {
            case 0x1000: pen.setJoinStyle(Qt::BevelJoin); break;
            case 0x2000: pen.setJoinStyle(Qt::MiterJoin); break;
            default: pen.setJoinStyle(Qt::RoundJoin); break;
        }
        o.pen = pen;
        addObject(std::move(o));
    }

    static Qt::BrushStyle hatch(unsigned h) {
        switch (h) {
            case 0: return Qt::HorPattern;
            case 1: return Qt::VerPattern;
            case 2: return Qt::FDiagPattern;
            case 3: return Qt::BDiagPattern;
            case 4: return Qt::CrossPattern;
            default: return Qt::DiagCrossPattern;
        }
    }

    void createBrush() {
        if (!need(4)) return;
        GdiObject o;
        o.kind = GdiObject::Kind::Brush;
        const unsigned style = uw(0);
        const QColor c = colour(dw(1));
        switch (style) {
            case 0: o.brush = QBrush(c); break;
            case 1: o.brush = QBrush(Qt::NoBrush); break;
            case 2: o.brush = QBrush(c, hatch(uw(3))); break;
            default: o.brush = QBrush(c); break;  // pattern brushes come through their own records
        }
        addObject(std::move(o));
    }

    void createDibPatternBrush() {
        GdiObject o;
        o.kind = GdiObject::Kind::Brush;
        // Black stands in when the bitmap cannot be decoded. The object is added all the same,
        // since leaving it out would shift the slot numbers of later objects.
        o.brush = QBrush(Qt::black);
        if (need(2)) {
            // Word 1 tells how the bitmap's colour table is read: 1 means indexes into the
            // selected palette instead of colours. The bitmap itself starts at byte 4.
            const bool palColours = uw(1) == 1;
            if (auto image = decodeDib(params_.subspan(4), palColours)) o.brush = QBrush(image->image);
        }
        addObject(std::move(o));
    }

    // A 16-bit BITMAP structure: only the monochrome ones, drawn in the text
    // and background colours.
    std::optional<QImage> bitmap16(Bytes b) const {
        if (b.size() < 10) return std::nullopt;
        const int width = i16(b, 2);
        const int height = i16(b, 4);
        const int widthBytes = i16(b, 6);
        const int planes = b[8];
        const int bits = b[9];
        if (width <= 0 || height <= 0 || widthBytes <= 0 || planes != 1 || bits != 1) return std::nullopt;
        // Width and height are each at most 32767, but their product can pass dib::kMaxPixels; the
        // test comes before the image is allocated.
        if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > dib::kMaxPixels) return std::nullopt;
        const std::size_t start = 10;
        if (!fits(b, start, static_cast<std::uint64_t>(widthBytes) * static_cast<std::uint64_t>(height))) return std::nullopt;
        QImage image(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* row = b.data() + start + static_cast<std::size_t>(y) * static_cast<std::size_t>(widthBytes);
            QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(y));
            // The leftmost pixel is the highest bit of a byte: x = 10 is in byte 1 under mask 0x80
            // >> 2 = 0x20. A set bit takes the background colour and a clear one the text colour,
            // both as they are now.
            for (int x = 0; x < width && x / 8 < widthBytes; ++x)
                out[x] = (row[x / 8] & (0x80 >> (x % 8))) ? state_.bkColour.rgb() : state_.textColour.rgb();
        }
        return image;
    }

    void createPatternBrush() {
        GdiObject o;
        o.kind = GdiObject::Kind::Brush;
        o.brush = QBrush(Qt::black);
        if (auto image = bitmap16(params_)) o.brush = QBrush(*image);
        addObject(std::move(o));
    }

    void createFont() {
        GdiObject o;
        o.kind = GdiObject::Kind::Font;
        // A record too short for the nine fixed words still adds a font with default values, so
        // the numbering of later objects holds.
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
            // The face name starts at byte 18 and ends at a zero byte, after 32 bytes or at the
            // end of the record, whichever comes first.
            for (std::size_t i = 18; i < params_.size() && i < 18 + 32 && params_[i] != 0; ++i)
                face.push_back(static_cast<char>(params_[i]));
            f.face = QString::fromLatin1(face);
        }
        addObject(std::move(o));
    }

    void createPalette() {
        GdiObject o;
        o.kind = GdiObject::Kind::Palette;
        if (need(2)) {
            // The count is cut to the four-byte entries the record really holds; need(2) keeps the
            // subtraction from wrapping. Of an entry's four bytes the first three are red, green
            // and blue, and the last is not used.
            const std::size_t n = std::min<std::size_t>(uw(1), (params_.size() - 4) / 4);
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t at = 4 + i * 4;
                o.palette.push_back(qRgb(params_[at], params_[at + 1], params_[at + 2]));
            }
        }
        addObject(std::move(o));
    }

    void setPaletteEntries() {
        if (!need(2) || state_.palette < 0) return;
        GdiObject* o = objectAt(static_cast<unsigned>(state_.palette));
        if (!o || o->kind != GdiObject::Kind::Palette) return;
        const std::size_t start = uw(0);
        const std::size_t n = std::min<std::size_t>(uw(1), (params_.size() - 4) / 4);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t at = 4 + i * 4;
            // Entries past the palette's end are dropped; the palette changes size through
            // META_RESIZEPALETTE alone.
            if (start + i >= o->palette.size()) break;
            o->palette[start + i] = qRgb(params_[at], params_[at + 1], params_[at + 2]);
        }
    }

    void createRegion() {
        GdiObject o;
        o.kind = GdiObject::Kind::Region;
        // Header: next, type, count (2), size, scan count, max scan, bounds (4).
        if (need(11)) {
            const std::size_t scans = uw(5);
            std::size_t i = 11;
            for (std::size_t s = 0; s < scans && i + 3 <= words(); ++s) {
                // A scan has its value count, top and bottom, then pairs of left and right edges,
                // then the count again. A count of 4 gives two rectangles between the same top and
                // bottom.
                const std::size_t count = uw(i);
                const int top = w(i + 1);
                const int bottom = w(i + 2);
                i += 3;
                // The right and bottom edges lie outside the region, while QRect's second corner
                // lies inside, hence the - 1.
                for (std::size_t k = 0; k + 1 < count && i + 1 < words(); k += 2, i += 2)
                    o.region += QRect(QPoint(w(i), top), QPoint(w(i + 1) - 1, bottom - 1));
                i += 1;  // trailing count
            }
            // A region without scans is taken to be its bounding box.
            if (scans == 0) o.region = QRegion(QRect(QPoint(w(7), w(8)), QPoint(w(9) - 1, w(10) - 1)));
        }
        addObject(std::move(o));
    }

    void selectObject(unsigned index) {
        GdiObject* o = objectAt(index);
        if (!o) return;
        switch (o->kind) {
            case GdiObject::Kind::Pen: state_.pen = o->pen; break;
            case GdiObject::Kind::Brush: state_.brush = o->brush; break;
            case GdiObject::Kind::Font: state_.font = o->font; break;
            case GdiObject::Kind::Region: selectClip(o->region); break;
            default: break;
        }
    }

    // Turns the region into device pixels with the mapping in force now. It only stores the clip;
    // applyClip hands it to the painter.
    void selectClip(const QRegion& logical) {
        QRegion device;
        const QTransform t = logicalToDevice();
        for (const QRect& r : logical) device += t.mapRect(QRectF(r)).toAlignedRect();
        state_.clip = device;
    }

    // -- bitmaps --------------------------------------------------------------
    std::optional<dib::Decoded> decodeDib(Bytes bytes, bool palColours) const {
        dib::Options options{.mode = dib::Mode::Packed};
        if (palColours) {
            options.paletteIndices = true;
            if (const std::vector<QRgb>* pal = selectedPalette()) options.logicalPalette = *pal;
        }
        auto decoded = dib::decode(bytes, options);
        // The reason for a failure is dropped: a bitmap that cannot be decoded costs its own
        // drawing, and the playback goes on.
        if (!decoded) return std::nullopt;
        return std::move(*decoded);
    }

    static QPainter::CompositionMode ropMode(std::uint32_t rop) {
        // The operation is told by bits 16 to 23 alone: SRCAND is 0x008800C6, which gives 0x88.
        switch ((rop >> 16) & 0xFF) {
            case 0xEE: return QPainter::RasterOp_SourceOrDestination;         // SRCPAINT
            case 0x88: return QPainter::RasterOp_SourceAndDestination;        // SRCAND
            case 0x66: return QPainter::RasterOp_SourceXorDestination;        // SRCINVERT
            case 0x44: return QPainter::RasterOp_SourceAndNotDestination;     // SRCERASE
            case 0x33: return QPainter::RasterOp_NotSource;                   // NOTSRCCOPY
            case 0x11: return QPainter::RasterOp_NotSourceAndNotDestination;  // NOTSRCERASE
            case 0xBB: return QPainter::RasterOp_NotSourceOrDestination;      // MERGEPAINT
            default: return QPainter::CompositionMode_SourceOver;             // SRCCOPY and the rest
        }
    }

    // Raster operations that use no source: fill the rectangle.
    void patternBlt(const QRectF& logical, std::uint32_t rop) {
        const unsigned code = (rop >> 16) & 0xFF;
        if (code == 0xAA) return;  // destination unchanged
        applyTransform();
        p_.setPen(Qt::NoPen);
        QBrush brush = state_.brush;
        QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
        switch (code) {
            case 0x00: brush = QBrush(Qt::black); break;                                     // BLACKNESS
            case 0xFF: brush = QBrush(Qt::white); break;                                     // WHITENESS
            // The mode inverts what is there whatever the colour, but the brush must be solid: a
            // hollow selected brush would fill nothing.
            case 0x55: brush = QBrush(Qt::white), mode = QPainter::RasterOp_NotDestination; break;  // DSTINVERT
            case 0x5A: mode = QPainter::RasterOp_SourceXorDestination; break;                // PATINVERT
            default: break;                                                                  // PATCOPY
        }
        p_.setCompositionMode(mode);
        p_.fillRect(logical, brush);
        p_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }

    // Draws source (in image pixels, top-down) into the logical destination;
    // a destination whose device extent runs the other way mirrors the image.
    void drawBitmap(const QImage& image, QRectF source, const QRectF& destLogical, std::uint32_t rop) {
        if (image.isNull()) return;
        const QTransform t = logicalToDevice();
        // Mapping two opposite corners shows the direction of each axis, whether a flip comes from
        // the window or from a negative width or height.
        const QPointF a = t.map(destLogical.topLeft());
        const QPointF b = t.map(destLogical.bottomRight());
        bool flipX = b.x() < a.x();
        bool flipY = b.y() < a.y();
        // A negative source size mirrors as well, so together with a mirrored destination it
        // cancels out. The rectangle is rewritten with positive sides because the intersection
        // below needs them: left 50 and width -20 become left 30 and width 20.
        if (source.width() < 0) flipX = !flipX, source = QRectF(source.right(), source.top(), -source.width(), source.height());
        if (source.height() < 0) flipY = !flipY, source = QRectF(source.left(), source.bottom(), source.width(), -source.height());
        source = source.intersected(QRectF(image.rect()));
        if (source.isEmpty()) return;
        QImage piece = image.copy(source.toAlignedRect());
        if (flipX || flipY) piece = piece.mirrored(flipX, flipY);
        // The corners are already mapped, so base_ alone applies; the logical transform would
        // scale them twice.
        p_.setTransform(base_);
        p_.setCompositionMode(ropMode(rop));
        p_.drawImage(QRectF(a, b).normalized(), piece);
        p_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }

    // The four block-transfer records and their 16-bit-bitmap ancestors:
    //   rop, [usage], [srcH, srcW], ySrc, xSrc, [reserved], destH, destW, yDest, xDest, bitmap
    // where the reserved word marks a record without a bitmap, which fills
    // the destination with the raster operation alone.
    void blt(std::uint16_t function) {
        const bool deviceIndependent = function == META_DIBBITBLT || function == META_DIBSTRETCHBLT || function == META_STRETCHDIB;
        const bool stretch = function != META_DIBBITBLT && function != META_BITBLT;
        const bool withUsage = function == META_STRETCHDIB;
        if (!need(8)) return;
        const std::uint32_t rop = dw(0);
        // A function's high byte is the number of parameter words of its form without a bitmap.
        // META_DIBBITBLT is 0x0940: rop 2, source point 2, reserved 1 and destination 4 make 9
        // words.
        const bool noBitmap = !withUsage && words() == (function >> 8);
        std::size_t i = 2;
        bool palColours = false;
        if (withUsage) palColours = uw(i++) == 1;
        // The words ahead of the bitmap. META_STRETCHDIB has 2 + 1 + 2 + 2 + 4 = 11, so its bitmap
        // starts at byte 22.
        const std::size_t fixed = i + (stretch ? 2 : 0) + 2 + (noBitmap ? 1 : 0) + 4;
        if (!need(fixed)) return;
        int srcH = 0, srcW = 0;
        if (stretch) srcH = w(i), srcW = w(i + 1), i += 2;
        const int ySrc = w(i), xSrc = w(i + 1);
        i += 2;
        if (noBitmap) ++i;
        const int destH = w(i), destW = w(i + 1), yDest = w(i + 2), xDest = w(i + 3);
        // Records without stretching carry no source size; the destination's size serves for both.
        if (!stretch) srcH = destH, srcW = destW;
        const QRectF dest(xDest, yDest, destW, destH);
        if (noBitmap) {
            patternBlt(dest, rop);
            return;
        }
        const Bytes bitmap = params_.subspan(fixed * 2);
        if (!deviceIndependent) {
            if (auto image = bitmap16(bitmap)) drawBitmap(*image, QRectF(xSrc, ySrc, srcW, srcH), dest, rop);
            return;
        }
        auto decoded = decodeDib(bitmap, palColours);
        if (!decoded) return;
        // StretchDIBits counts source rows from the bottom of a bottom-up bitmap.
        double top = ySrc;
        // The decoded image is top-down, so the row is turned round: for 40 rows from row 0 of an
        // image 100 high, top is 100 - 0 - 40 = 60.
        if (withUsage && !decoded->topDown) top = decoded->image.height() - ySrc - srcH;
        drawBitmap(decoded->image, QRectF(xSrc, top, srcW, srcH), dest, rop);
    }

    void setDibToDevice() {
        // usage, scan count, start scan, ySrc, xSrc, height, width, yDest, xDest, DIB
        if (!need(9)) return;
        auto decoded = decodeDib(params_.subspan(18), uw(0) == 1);
        if (!decoded) return;
        const int h = w(5), wd = w(6);
        // Same reversal of the source row as in blt for bottom-up bitmaps. The bitmap follows nine
        // words, at byte 18.
        const double top = decoded->topDown ? w(3) : decoded->image.height() - w(3) - h;
        drawBitmap(decoded->image, QRectF(w(4), top, wd, h), QRectF(w(8), w(7), wd, h), 0x00CC0020);
    }

    // -- shapes -----------------------------------------------------------------
    std::optional<QPolygonF> polygonAt(std::size_t countIndex) const {
        if (!need(countIndex + 1)) return std::nullopt;
        const std::size_t n = uw(countIndex);
        // All points must be present, or the shape is dropped whole. This is stricter than
        // extendBounds, which takes the points it finds.
        if (!need(countIndex + 1 + n * 2)) return std::nullopt;
        QPolygonF poly;
        poly.reserve(static_cast<qsizetype>(n));
        for (std::size_t k = 0; k < n; ++k) poly << pt(countIndex + 1 + k * 2, countIndex + 2 + k * 2);
        return poly;
    }

    void polyPolygon() {
        if (!need(1)) return;
        const std::size_t polys = uw(0);
        if (!need(1 + polys)) return;
        std::size_t total = 0;
        for (std::size_t k = 0; k < polys; ++k) total += uw(1 + k);
        // All counts come first, then all points, so one test covers every read below. Polygons of
        // 4 and 3 points need 1 + 2 + 7 * 2 = 17 words; their points start at words 3 and 11.
        if (!need(1 + polys + total * 2)) return;
        QPainterPath path;
        path.setFillRule(state_.fillRule);
        std::size_t at = 1 + polys;
        for (std::size_t k = 0; k < polys; ++k) {
            const std::size_t n = uw(1 + k);
            QPolygonF poly;
            for (std::size_t j = 0; j < n; ++j, at += 2) poly << pt(at, at + 1);
            if (!poly.isEmpty()) {
                // addPolygon leaves the outline open, so the first point is repeated to have the
                // pen draw the last side. One path holds all polygons, which lets the fill rule
                // cut holes where they overlap.
                poly << poly.first();
                path.addPolygon(poly);
            }
        }
        if (prepare(true, true)) p_.drawPath(path);
    }

    // Arcs, chords and pies, counter-clockwise on the screen from the radial
    // line through the start point to the one through the end point.
    void arcLike(std::uint16_t function) {
        if (!need(8)) return;
        const QTransform t = logicalToDevice();
        // The work is done in device space, where a flipped axis has already taken effect, so
        // counter-clockwise means what the viewer sees. Words 4 to 7 are the box, 2 and 3 the
        // start point, 0 and 1 the end point.
        const QRectF box = t.mapRect(rectAt(4));
        if (box.width() <= 0 || box.height() <= 0) return;
        const QPointF c = box.center();
        const auto angle = [&](QPointF logical) {
            const QPointF d = t.map(logical);
            // arcTo wants the angle on a circle stretched into the box, so each offset is divided
            // by its side: in a box of 200 x 100 an offset of 100 right and 50 up gives 45
            // degrees. The minus is there because y grows downwards.
            return std::atan2(-(d.y() - c.y()) / box.height(), (d.x() - c.x()) / box.width()) * 180 / std::numbers::pi;
        };
        const double start = angle(pt(3, 2));
        const double end = angle(pt(1, 0));
        double sweep = end - start;
        // From 90 to 0 degrees the difference is -90, and the sweep becomes 270. Equal angles give
        // 360, the full ellipse.
        if (sweep <= 0) sweep += 360;
        QPainterPath path;
        if (function == META_PIE) {
            path.moveTo(c);
            path.arcTo(box, start, sweep);
            path.closeSubpath();
        } else {
            path.arcMoveTo(box, start);
            path.arcTo(box, start, sweep);
            if (function == META_CHORD) path.closeSubpath();
        }
        path.setFillRule(state_.fillRule);
        // prepare sets the logical transform, so the device path is mapped back first; the pen
        // width and patterns then work as for other shapes. An arc has no area to fill, so it gets
        // no brush.
        if (prepare(true, function != META_ARC)) p_.drawPath(t.inverted().map(path));
    }

    // -- text -------------------------------------------------------------------
    QString decodeText(Bytes raw) {
        const QByteArray bytes(reinterpret_cast<const char*>(raw.data()), static_cast<qsizetype>(raw.size()));
        // Charset 161 is Greek and read as windows-1253; other text, or Greek without that
        // decoder, is read as Latin-1, one character a byte.
        if (state_.font.charset == 161 && greek_.isValid()) return greek_.decode(bytes);
        return QString::fromLatin1(bytes);
    }

    // The font is sized in device pixels because drawText draws under base_ without the logical
    // scale. Spacing and width are scaled here for the same reason.
    QFont deviceFont() const {
        const FontSpec& f = state_.font;
        QFont font(f.face.isEmpty() ? QStringLiteral("Sans Serif") : f.face);
        font.setWeight(static_cast<QFont::Weight>(std::clamp(f.weight == 0 ? 400 : f.weight, 100, 900)));
        font.setItalic(f.italic);
        font.setUnderline(f.underline);
        font.setStrikeOut(f.strikeout);
        double px = f.height == 0 ? 12 : std::abs(f.height) * scaleY();
        if (f.height > 0) {
            // A positive height is the cell height: ascent plus descent.
            QFont probe = font;
            probe.setPixelSize(100);
            // The probe shows how much taller than its pixel size the cell is: if it measures 125
            // at 100 pixels, a cell height of 20 needs a font of 20 * 100 / 125 = 16. A negative
            // height is used directly.
            px *= 100 / QFontMetricsF(probe).height();
        }
        font.setPixelSize(std::clamp(static_cast<int>(std::lround(px)), 1, 2000));
        if (f.width != 0) {
            const double average = QFontMetricsF(font).averageCharWidth();
            if (average > 0)
                font.setStretch(std::clamp(static_cast<int>(std::lround(std::abs(f.width) * scaleX() / average * 100)), 1, 4000));
        }
        if (state_.charExtra != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, state_.charExtra * scaleX());
        return font;
    }

    void drawText(QPointF logical, const QString& text, const std::vector<int>& dx, std::optional<QRectF> opaque,
                  std::optional<QRectF> clipRect) {
        if (state_.rop2 == R2_NOP) return;
        const bool updateCp = state_.textAlign & TA_UPDATECP;
        // With TA_UPDATECP the record's own point is ignored and text continues at the current
        // position, which moves on at the end.
        if (updateCp) logical = state_.current;
        const QTransform t = logicalToDevice();
        const QFont font = deviceFont();
        const QFontMetricsF fm(font);
        const double sx = t.m11();
        double width = 0;
        std::vector<double> advances;
        if (!dx.empty()) {
            // Given spacings are logical distances. The absolute scale keeps the text running left
            // to right even on a flipped axis.
            for (int d : dx) advances.push_back(d * std::abs(sx));
            for (double a : advances) width += a;
        } else {
            width = fm.horizontalAdvance(text);
        }
        if (opaque) {
            p_.setTransform(t * base_);
            p_.setCompositionMode(QPainter::CompositionMode_SourceOver);
            p_.fillRect(*opaque, state_.bkColour);
        }
        p_.save();
        if (clipRect) {
            p_.setTransform(t * base_);
            p_.setClipRect(*clipRect, Qt::IntersectClip);
        }
        p_.setTransform(base_);
        // The origin moves to the mapped reference point before the rotation, so text turns about
        // that point and the offsets x and y follow its baseline.
        p_.translate(t.map(logical));
        // Escapement runs counter-clockwise in tenths of a degree, and rotate turns clockwise: 900
        // becomes -90, text running upwards.
        p_.rotate(-state_.font.escapement / 10.0);
        double x = 0;
        switch (state_.textAlign & TA_CENTER) {
            case TA_RIGHT: x = -width; break;
            case TA_CENTER: x = -width / 2; break;
            default: break;
        }
        double y = 0;
        switch (state_.textAlign & TA_BASELINE) {
            case TA_BASELINE: break;
            case TA_BOTTOM: y = -fm.descent(); break;
            // drawText takes the baseline. For top alignment, the default, the baseline lies one
            // ascent below the reference point; for TA_BOTTOM it lies one descent above.
            default: y = fm.ascent(); break;
        }
        p_.setFont(font);
        p_.setCompositionMode(rop2Mode(state_.rop2));
        if (state_.bkMode == OPAQUE && !opaque) p_.fillRect(QRectF(x, y - fm.ascent(), width, fm.height()), state_.bkColour);
        p_.setPen(state_.textColour);
        if (advances.empty()) {
            p_.drawText(QPointF(x, y), text);
        } else {
            double at = x;
            for (qsizetype i = 0; i < text.size(); ++i) {
                p_.drawText(QPointF(at, y), QString(text[i]));
                // Characters without a spacing of their own advance by the font's width.
                at += static_cast<std::size_t>(i) < advances.size() ? advances[static_cast<std::size_t>(i)] : fm.horizontalAdvance(text[i]);
            }
        }
        p_.restore();
        applyClip();
        if (updateCp) {
            // The width is in device pixels, so the step is added there and mapped back: 30 pixels
            // at scale 0.5 are 60 units. Taking the sign of sx makes the position grow in logical
            // x on a flipped axis too.
            const QPointF back = t.inverted().map(t.map(logical) + QPointF(std::copysign(width, sx), 0));
            state_.current = QPointF(back.x(), logical.y());
        }
    }

    void textOut() {
        if (!need(1)) return;
        const std::size_t n = uw(0);
        const std::size_t at = 1 + (n + 1) / 2;
        // The point lies behind the string, so this one test covers the string as well.
        if (!need(at + 2)) return;
        drawText(pt(at + 1, at), decodeText(params_.subspan(2, n)), {}, std::nullopt, std::nullopt);
    }

    void extTextOut() {
        if (!need(4)) return;
        const QPointF origin = pt(1, 0);
        const std::size_t n = uw(2);
        const unsigned options = uw(3);
        std::size_t at = 4;
        std::optional<QRectF> rect;
        if (options & (ETO_OPAQUE | ETO_CLIPPED)) {
            if (!need(8)) return;
            // The rectangle is stored left, top, right, bottom, not in the reversed order that
            // rectAt reads.
            rect = QRectF(QPointF(w(4), w(5)), QPointF(w(6), w(7))).normalized();
            at = 8;
        }
        if (params_.size() < at * 2 + n) {
            // If the string is cut short, an opaque rectangle is still filled; records may use it
            // for the fill alone.
            if (rect && (options & ETO_OPAQUE)) drawText(origin, {}, {}, rect, std::nullopt);
            return;
        }
        const QString text = decodeText(params_.subspan(at * 2, n));
        std::vector<int> dx;
        const std::size_t dxAt = at + (n + 1) / 2;
        // The spacings are optional and used when all n are there. For n = 5 without a rectangle
        // the string takes words 4 to 6 and the spacings words 7 to 11.
        if (need(dxAt + n))
            for (std::size_t i = 0; i < n; ++i) dx.push_back(w(dxAt + i));
        drawText(origin, text, dx, options & ETO_OPAQUE ? rect : std::nullopt, options & ETO_CLIPPED ? rect : std::nullopt);
    }

    // -- the records ------------------------------------------------------------
    void play(std::uint16_t function) {
        switch (function) {
            case META_SAVEDC: saved_.push_back(state_); break;
            case META_RESTOREDC: {
                if (!need(1)) break;
                const int n = w(0);
                std::size_t keep = saved_.size();
                // A negative number counts back from the latest save, a positive one from the
                // first. With three saves, -1 gives keep = 2 and 1 gives keep = 0; the restored
                // state and those above it leave the stack. Other numbers change nothing.
                if (n < 0 && static_cast<std::size_t>(-n) <= saved_.size()) keep = saved_.size() - static_cast<std::size_t>(-n);
                else if (n > 0 && static_cast<std::size_t>(n) <= saved_.size()) keep = static_cast<std::size_t>(n) - 1;
                else break;
                state_ = saved_[keep];
                saved_.resize(keep);
                // The clip is part of the state, but the painter does not follow state_ by itself.
                applyClip();
                break;
            }
            case META_SETBKMODE: if (need(1)) state_.bkMode = w(0); break;
            case META_SETMAPMODE: if (need(1)) state_.mapMode = w(0); break;
            case META_SETROP2: if (need(1)) state_.rop2 = w(0); break;
            case META_SETPOLYFILLMODE: if (need(1)) state_.fillRule = w(0) == 2 ? Qt::WindingFill : Qt::OddEvenFill; break;
            case META_SETTEXTCHAREXTRA: if (need(1)) state_.charExtra = w(0); break;
            case META_SETTEXTALIGN: if (need(1)) state_.textAlign = static_cast<int>(uw(0)); break;
            case META_SETBKCOLOR: if (need(2)) state_.bkColour = colour(dw(0)); break;
            case META_SETTEXTCOLOR: if (need(2)) state_.textColour = colour(dw(0)); break;
            case META_SETWINDOWORG: if (need(2)) state_.windowOrg = pt(1, 0); break;
            // Zero is refused because logicalToDevice divides by the extent; the words are y
            // first, then x.
            case META_SETWINDOWEXT: if (need(2) && w(0) != 0 && w(1) != 0) state_.windowExt = QSizeF(w(1), w(0)); break;
            case META_OFFSETWINDOWORG: if (need(2)) state_.windowOrg += pt(1, 0); break;
            case META_SCALEWINDOWEXT:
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
            case META_LINETO:
                if (!need(2)) break;
                if (prepare(true, false)) p_.drawLine(state_.current, pt(1, 0));
                // The position moves even when the raster operation drew nothing, as the next line
                // starts from here.
                state_.current = pt(1, 0);
                break;
            case META_RECTANGLE: if (need(4) && prepare(true, true)) p_.drawRect(rectAt(0)); break;
            case META_ROUNDRECT:
                if (need(6) && prepare(true, true))
                    p_.drawRoundedRect(rectAt(2), std::abs(w(1)) / 2.0, std::abs(w(0)) / 2.0, Qt::AbsoluteSize);
                break;
            case META_ELLIPSE: if (need(4) && prepare(true, true)) p_.drawEllipse(rectAt(0)); break;
            case META_ARC:
            case META_PIE:
            case META_CHORD: arcLike(function); break;
            case META_POLYLINE:
                if (auto poly = polygonAt(0); poly && prepare(true, false)) p_.drawPolyline(*poly);
                break;
            case META_POLYGON:
                if (auto poly = polygonAt(0); poly && prepare(true, true)) p_.drawPolygon(*poly, state_.fillRule);
                break;
            case META_POLYPOLYGON: polyPolygon(); break;
            case META_SETPIXEL:
                if (need(4)) {
                    const QPointF d = logicalToDevice().map(pt(3, 2));
                    p_.setTransform(base_);
                    // A pixel is one device unit at any scale, so the point is mapped by hand and
                    // the square drawn under base_.
                    p_.fillRect(QRectF(std::floor(d.x()), std::floor(d.y()), 1, 1), colour(dw(0)));
                }
                break;
            case META_TEXTOUT: textOut(); break;
            case META_EXTTEXTOUT: extTextOut(); break;
            case META_PATBLT: if (need(6)) patternBlt(QRectF(w(5), w(4), w(3), w(2)), dw(0)); break;
            case META_DIBBITBLT:
            case META_DIBSTRETCHBLT:
            case META_STRETCHDIB:
            case META_BITBLT:
            case META_STRETCHBLT: blt(function); break;
            case META_SETDIBTODEV: setDibToDevice(); break;
            case META_CREATEPENINDIRECT: createPen(); break;
            case META_CREATEBRUSHINDIRECT: createBrush(); break;
            case META_DIBCREATEPATTERNBRUSH: createDibPatternBrush(); break;
            case META_CREATEPATTERNBRUSH: createPatternBrush(); break;
            case META_CREATEFONTINDIRECT: createFont(); break;
            case META_CREATEPALETTE: createPalette(); break;
            case META_CREATEREGION: createRegion(); break;
            case META_SELECTOBJECT: if (need(1)) selectObject(uw(0)); break;
            case META_SELECTPALETTE: if (need(1) && objectAt(uw(0))) state_.palette = static_cast<int>(uw(0)); break;
            case META_SETPALENTRIES:
            case META_ANIMATEPALETTE: setPaletteEntries(); break;
            case META_RESIZEPALETTE:
                if (need(1) && state_.palette >= 0)
                    if (GdiObject* o = objectAt(static_cast<unsigned>(state_.palette)); o && o->kind == GdiObject::Kind::Palette)
                        o->palette.resize(std::min<std::size_t>(uw(0), 1024), qRgb(0, 0, 0));
                break;
            case META_REALIZEPALETTE: break;
            case META_DELETEOBJECT:
                // The slot is emptied, not erased: erasing would shift the index of the objects
                // behind it.
                if (need(1) && uw(0) < objects_.size()) objects_[uw(0)] = GdiObject{};
                break;
            case META_INTERSECTCLIPRECT:
            case META_EXCLUDECLIPRECT: {
                if (!need(4)) break;
                const QRegion r = deviceRegion(rectAt(0));
                // Without a clip the target box is the starting point, so excluding a rectangle
                // leaves the rest of the box.
                const QRegion current = state_.clip.value_or(baseClip_);
                state_.clip = function == META_INTERSECTCLIPRECT ? current & r : current - r;
                applyClip();
                break;
            }
            case META_OFFSETCLIPRGN:
                if (need(2) && state_.clip) {
                    // The scales keep their sign here, so on a flipped axis the clip moves the
                    // same way as the drawing.
                    state_.clip->translate(static_cast<int>(std::lround(w(1) * logicalToDevice().m11())),
                                           static_cast<int>(std::lround(w(0) * logicalToDevice().m22())));
                    applyClip();
                }
                break;
            case META_SELECTCLIPREGION:
                if (!need(1)) break;
                if (GdiObject* o = objectAt(uw(0)); o && o->kind == GdiObject::Kind::Region) selectClip(o->region);
                else state_.clip.reset();
                applyClip();
                break;
            case META_FILLREGION:
            case META_PAINTREGION:
            case META_INVERTREGION:
            case META_FRAMEREGION: regionRecord(function); break;
            default: break;  // not drawn by this player: skipped
        }
    }

    void regionRecord(std::uint16_t function) {
        if (!need(1)) return;
        GdiObject* region = objectAt(uw(0));
        if (!region || region->kind != GdiObject::Kind::Region) return;
        QBrush brush = state_.brush;
        if (function == META_FILLREGION || function == META_FRAMEREGION) {
            if (!need(2)) return;
            GdiObject* b = objectAt(uw(1));
            if (!b || b->kind != GdiObject::Kind::Brush) return;
            brush = b->brush;
        }
        applyTransform();
        p_.setPen(Qt::NoPen);
        if (function == META_INVERTREGION) {
            p_.setCompositionMode(QPainter::RasterOp_NotDestination);
            // The mode ignores the colour, but a solid brush is needed, as the selected one may be
            // hollow.
            brush = QBrush(Qt::white);
        }
        for (const QRect& r : region->region) {
            if (function == META_FRAMEREGION && need(4)) {
                const double fw = std::abs(w(3)), fh = std::abs(w(2));
                const QRectF o(r);
                p_.fillRect(QRectF(o.left(), o.top(), o.width(), fh), brush);
                p_.fillRect(QRectF(o.left(), o.bottom() + 1 - fh, o.width(), fh), brush);
                p_.fillRect(QRectF(o.left(), o.top(), fw, o.height()), brush);
                p_.fillRect(QRectF(o.right() + 1 - fw, o.top(), fw, o.height()), brush);
            } else {
                p_.fillRect(QRectF(r), brush);
            }
        }
        p_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }

    const Metafile& mf_;
    QPainter& p_;
    QRectF target_;
    QTransform base_;
    QRegion baseClip_;
    Bytes params_;
    DcState state_;
    // The states stored by META_SAVEDC, oldest first; META_RESTOREDC cuts the stack from the top.
    std::vector<DcState> saved_;
    std::vector<GdiObject> objects_;
    QStringDecoder greek_;
};

void Metafile::play(QPainter& painter, const QRectF& target) const {
    // An empty target would give zero scales, which cannot be inverted for the pattern and text
    // steps.
    if (target.isEmpty()) return;
    MetafilePlayer player(*this, painter, target);
    player.run();
}

}  // namespace kestrelle::picture
