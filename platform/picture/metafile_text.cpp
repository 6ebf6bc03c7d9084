// SPDX-License-Identifier: GPL-3.0-or-later
// The text records: TextOut and ExtTextOut in the selected font, aligned,
// with their background and clipping rectangle.
#include "platform/picture/metafile_player.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace kestrelle::picture {

using namespace wmf;

namespace {

// Turns the two text records into painter calls. textRecord() picks a parser, which reads the
// parameter words, decodes the string and hands position, text, advances and rectangles to
// drawText(). There the work is charged first, then the text is either measured or painted,
// depending on painting(). Sizes come from the selected font in state_ and the current window
// mapping, so the same record gives other pixels after either changes. With TA_UPDATECP,
// drawText() also reads and moves state_.current, which makes the order of records matter.
constexpr int kGreekCharset = 161;
constexpr int kLargestPixelSize = 2000;

bool haveFonts() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

}  // namespace

void MetafilePlayer::textRecord(std::uint16_t function) {
    if (function == META_TEXTOUT) textOut();
    else extTextOut();
}

// The Greek charset uses greek_ when that decoder is valid; everything else is read as Latin-1,
// one character per byte, which keeps characters in step with the per-character advances of
// ExtTextOut.
QString MetafilePlayer::decodeText(Bytes raw) {
    const QByteArray bytes(reinterpret_cast<const char*>(raw.data()), static_cast<qsizetype>(raw.size()));
    if (state_.font.charset == kGreekCharset && greek_.isValid()) return greek_.decode(bytes);
    return QString::fromLatin1(bytes);
}

// Works from the height alone and asks no font, so it gives the same number with or without an
// application. Height 0 counts as 12 pixels, and the result stays within 1 to 2000.
double MetafilePlayer::estimatedPixelSize() const {
    const int height = state_.font.height;
    const double px = height == 0 ? 12 : std::abs(height) * scaleY();
    return std::clamp(px, 1.0, double{kLargestPixelSize});
}

// Charges for a font the first time its combination of face, device size, angle, weight, style and
// spacing turns up; later uses are free. Sizes are keyed in whole device pixels, so heights that
// round to the same pixel count share an entry. Returns false when the budget does not cover a new
// font, which is then not recorded.
bool MetafilePlayer::spendFont() {
    const FontSpec& f = state_.font;
    // The clamp comes before lround(), whose result is unspecified for values outside the range of
    // long.
    const auto device = [](double v) { return std::lround(std::clamp(v, -1e9, 1e9)); };
    const int style = (f.italic ? 1 : 0) | (f.underline ? 2 : 0) | (f.strikeout ? 4 : 0);
    const auto key = std::make_tuple(f.face, device(f.height * scaleY()), device(f.width * scaleX()), long{f.escapement},
                                     f.weight, style, device(state_.charExtra * scaleX()));
    if (fontsUsed_.contains(key)) return true;
    if (!spend(kNewFontWork)) return false;
    fontsUsed_.insert(key);
    return true;
}

QFont MetafilePlayer::deviceFont() const {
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
        // Scales the cell height down to the em size Qt expects. If the probe measures 125 pixels
        // high at size 100, a cell of 50 pixels gives a font of 40.
        px *= 100 / QFontMetricsF(probe).height();
    }
    font.setPixelSize(static_cast<int>(std::lround(std::clamp(px, 1.0, double{kLargestPixelSize}))));
    // A non-zero width asks for an average character width, reached by stretching: 10 pixels
    // wanted where the font averages 8 gives 125 percent. The font needs its final pixel size
    // before it is measured here.
    if (f.width != 0) {
        const double average = QFontMetricsF(font).averageCharWidth();
        if (average > 0)
            font.setStretch(static_cast<int>(std::lround(std::clamp(std::abs(f.width) * scaleX() / average * 100, 1.0, 4000.0))));
    }
    if (state_.charExtra != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, state_.charExtra * scaleX());
    return font;
}

void MetafilePlayer::drawText(QPointF logical, const QString& text, const std::vector<int>& dx, std::optional<QRectF> opaque,
                              std::optional<QRectF> clipRect) {
    if (!drawsAnything()) return;
    const bool updateCp = state_.textAlign & TA_UPDATECP;
    // With TA_UPDATECP the position stored in the record is ignored in favour of the current one.
    if (updateCp) logical = state_.current;
    const QTransform t = logicalToDevice();
    const double sx = t.m11();
    // Each character costs its layout and at most its cell's pixels; the
    // estimate leaves the installed fonts out of it.
    const double px = estimatedPixelSize();
    // A character's cell is charged at no more than the target's area, so a huge font on a small
    // target does not cost more than the pixels there are.
    const double cell = std::min(px * px, target_.width() * target_.height());
    std::uint64_t work = kTextWork + timesWork(static_cast<std::uint64_t>(text.size()), kGlyphWork + static_cast<std::uint64_t>(std::ceil(cell)));
    if (opaque) work += areaWork(t.mapRect(*opaque), target_);
    // Runs in both modes, before any measuring or painting. Empty text, as in a record that just
    // fills its rectangle, is not charged for a font.
    if (!spendDrawing(work) || (!text.isEmpty() && !spendFont())) return;

    double width = 0;
    std::vector<double> advances;
    if (!dx.empty()) {
        // The advances are in logical units. A mirrored x axis makes sx negative, so its magnitude
        // is used and the width stays positive.
        for (int d : dx) advances.push_back(d * std::abs(sx));
        for (double a : advances) width += a;
    }
    const auto moveCurrent = [&] {
        if (!updateCp) return;
        // Steps along x in device pixels, then maps back. With sx = -2 and a width of 30 the
        // device step is -30, which is +15 in logical units. The lambda holds width by reference,
        // so width must be final before the call.
        const QPointF back = t.inverted().map(t.map(logical) + QPointF(std::copysign(width, sx), 0));
        state_.current = QPointF(back.x(), logical.y());
    };
    if (!painting()) {
        // Costing moves the current position as playing will, so that both
        // count the same work; without fonts (no application) by estimate.
        if (updateCp && dx.empty())
            width = haveFonts() ? QFontMetricsF(deviceFont()).horizontalAdvance(text) : static_cast<double>(text.size()) * px * 0.6;
        moveCurrent();
        return;
    }

    const QFont font = deviceFont();
    const QFontMetricsF fm(font);
    if (dx.empty()) width = fm.horizontalAdvance(text);
    // The rectangle is in logical coordinates, hence the full transform. It is filled before the
    // record's own clip is set.
    if (opaque) {
        p_->setTransform(t * base_);
        setComposition(QPainter::CompositionMode_SourceOver);
        p_->fillRect(*opaque, state_.bkColour);
    }
    p_->save();
    // Set under the logical transform; the painter keeps the clip where it is when the transform
    // changes below.
    if (clipRect) {
        p_->setTransform(t * base_);
        p_->setClipRect(*clipRect, Qt::IntersectClip);
    }
    // From here on drawing is in device pixels around the reference point, so the window mapping
    // does not scale or mirror the glyphs a second time. Escapement is in tenths of a degree
    // counterclockwise while Qt turns clockwise: 900 becomes -90, text running upwards.
    p_->setTransform(base_);
    p_->translate(t.map(logical));
    p_->rotate(-state_.font.escapement / 10.0);
    double x = 0;
    // TA_CENTER contains the bit of TA_RIGHT, so the masked value is compared as a whole. A width
    // of 60 starts at -60 for right and -30 for centre.
    switch (state_.textAlign & TA_CENTER) {
        case TA_RIGHT: x = -width; break;
        case TA_CENTER: x = -width / 2; break;
        default: break;
    }
    double y = 0;
    // Qt places text by its baseline, so top alignment moves down by the ascent and bottom
    // alignment up by the descent.
    switch (state_.textAlign & TA_BASELINE) {
        case TA_BASELINE: break;
        case TA_BOTTOM: y = -fm.descent(); break;
        default: y = fm.ascent(); break;
    }
    p_->setFont(font);
    // The background box is drawn here when the mode asks for it; the
    // painter's own background mode, left by the last shape, must not add one.
    p_->setBackgroundMode(Qt::TransparentMode);
    setComposition(rop2Mode(state_.rop2));
    if (state_.bkMode == OPAQUE && !opaque) p_->fillRect(QRectF(x, y - fm.ascent(), width, fm.height()), state_.bkColour);
    p_->setPen(state_.textColour);
    if (advances.empty()) {
        p_->drawText(QPointF(x, y), text);
    } else {
        double at = x;
        for (qsizetype i = 0; i < text.size(); ++i) {
            p_->drawText(QPointF(at, y), QString(text[i]));
            // Characters beyond the end of the advances fall back on the font's own advance.
            at += static_cast<std::size_t>(i) < advances.size() ? advances[static_cast<std::size_t>(i)] : fm.horizontalAdvance(text[i]);
        }
    }
    p_->restore();
    applyClip();
    moveCurrent();
}

void MetafilePlayer::textOut() {
    if (!need(1)) return;
    const std::size_t n = uw(0);
    // Parameters are the byte count, the string padded to a whole word, then y and x. Five
    // characters fill words 1 to 3, so y is word 4 and x word 5.
    const std::size_t at = 1 + (n + 1) / 2;
    if (!need(at + 2)) return;
    drawText(pt(at + 1, at), decodeText(params_.subspan(2, n)), {}, std::nullopt, std::nullopt);
}

void MetafilePlayer::extTextOut() {
    if (!need(4)) return;
    const QPointF origin = pt(1, 0);
    const std::size_t n = uw(2);
    const unsigned options = uw(3);
    std::size_t at = 4;
    std::optional<QRectF> rect;
    // The four rectangle words are present just when one of these options is set; otherwise the
    // string starts at word 4.
    if (options & (ETO_OPAQUE | ETO_CLIPPED)) {
        if (!need(8)) return;
        rect = QRectF(QPointF(w(4), w(5)), QPointF(w(6), w(7))).normalized();
        at = 8;
    }
    // A string cut short is dropped whole, but an opaque rectangle is still filled.
    if (params_.size() < at * 2 + n) {
        if (rect && (options & ETO_OPAQUE)) drawText(origin, {}, {}, rect, std::nullopt);
        return;
    }
    const QString text = decodeText(params_.subspan(at * 2, n));
    std::vector<int> dx;
    // The advances follow the padded string: with a rectangle and five characters they are words
    // 11 to 15. If they are not all there, dx stays empty and the font's own widths apply.
    const std::size_t dxAt = at + (n + 1) / 2;
    if (need(dxAt + n))
        for (std::size_t i = 0; i < n; ++i) dx.push_back(w(dxAt + i));
    drawText(origin, text, dx, options & ETO_OPAQUE ? rect : std::nullopt, options & ETO_CLIPPED ? rect : std::nullopt);
}

}  // namespace kestrelle::picture
