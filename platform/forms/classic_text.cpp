// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/classic_text.h"

#include "platform/forms/classic_face.h"
#include "platform/forms/classic_style.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrelle::forms {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool isBidiControl(char16_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool isControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

QString withoutMnemonics(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&') out += u'&';
            ++i;
            if (i < text.size() && text[i] != u'&') out += text[i];
            continue;
        }
        out += text[i];
    }
    return out;
}

// A font resolved for drawing at a device scale: the strike (if the font is
// the bitmap face) and the outline font for everything the strike lacks.
struct Face {
    double scale = 1;           // device pixels per logical pixel
    int strike = 0;             // the strike drawn, 0 for the outline face only
    int factor = 1;             // device pixels per strike pixel
    const QRawFont* raw = nullptr;
    QFont outline;
    double lineHeight = 0;      // device pixels
    double ascent = 0;          // device pixels
    double outlineAscent = 0;   // device pixels, of the outline font
    bool overstrike = false;
    double overstrikeOffset = 0;  // device pixels
};

Face resolve(const QFont& font, double scale) {
    Face f;
    f.scale = scale;
    const int base = classicStrikeOf(font);
    // Bold is struck twice: from a strike one strike pixel apart, as the
    // classic system drew it (each strike is drawn for its own size, so its
    // bold keeps the weight it has beside its regular at any ratio); in the
    // outline face as many device pixels apart as the ratio rounded.
    const double boldOffset = std::max(1.0, std::round(scale));
    bool strikeMetrics = false;
    if (base != 0) {
        const ScaledStrike drawn = scaledStrike(base, scale);
        if (drawn.height != 0 && classicStrike(drawn.height).isValid()) {
            f.strike = drawn.height;
            f.factor = drawn.factor;
            f.raw = &classicStrike(drawn.height);
            f.lineHeight = f.strike * f.factor;
            f.ascent = f.raw->ascent() * f.factor;
            f.overstrikeOffset = f.factor;
        } else if (classicStrike(base).isValid()) {
            // No strike fits this ratio: the outline face, with the strike's
            // cell and ascent at the scaled size.
            f.lineHeight = std::round(base * scale);
            f.ascent = std::round(classicStrike(base).ascent() * scale);
            f.overstrikeOffset = boldOffset;
        }
        strikeMetrics = f.lineHeight > 0;
    }
    if (strikeMetrics) {
        // The outline face of the same pixel size: its em the strike's ascent.
        f.outline = QFont(classicOutlineFamily());
        f.outline.setPixelSize(std::max(1, static_cast<int>(std::lround(f.ascent / scale))));
        f.overstrike = font.bold();
    } else {
        f.outline = font;
        f.overstrike = needsOverstrike(font);
        f.overstrikeOffset = boldOffset;
    }
    const QFontMetricsF fm(f.outline);
    f.outlineAscent = fm.ascent() * scale;
    if (!strikeMetrics) {
        f.lineHeight = std::ceil(fm.height() * scale);
        f.ascent = f.outlineAscent;
    }
    return f;
}

// One paragraph (no line break inside), measured cluster by cluster.
struct Paragraph {
    QString text;
    std::vector<qsizetype> clusterEnds;  // end of each grapheme cluster
    std::vector<bool> classic;           // per cluster: drawn from the strike
    std::vector<double> prefix;          // width (device pixels) up to each position; NaN inside a cluster
};

Paragraph measure(const Face& face, const QString& text) {
    Paragraph p;
    p.text = text;
    p.prefix.assign(static_cast<std::size_t>(text.size() + 1), std::nan(""));
    p.prefix[0] = 0;
    // Right-to-left script is laid out by Qt as a whole, in the outline face.
    bool rtl = false;
    for (QChar c : text) {
        const QChar::Direction d = c.direction();
        if (d == QChar::DirR || d == QChar::DirAL) rtl = true;
    }
    const QFontMetricsF fm(face.outline);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    double x = 0;
    for (qsizetype end = graphemes.toNextBoundary(); end > 0; end = graphemes.toNextBoundary()) {
        const QString cluster = text.mid(start, end - start);
        const bool fromStrike =
            face.strike != 0 && !rtl && cluster.size() == 1 && face.raw->supportsCharacter(cluster.front());
        double width;
        if (fromStrike) {
            const QList<quint32> glyphs = face.raw->glyphIndexesForString(cluster);
            const QList<QPointF> advances = face.raw->advancesForGlyphIndexes(glyphs);
            width = advances.isEmpty() ? 0 : std::round(advances.front().x()) * face.factor;
        } else {
            width = fm.horizontalAdvance(cluster) * face.scale;
        }
        x += width;
        p.clusterEnds.push_back(end);
        p.classic.push_back(fromStrike);
        p.prefix[static_cast<std::size_t>(end)] = x;
        start = end;
    }
    return p;
}

struct Line {
    const Paragraph* paragraph;
    qsizetype start, end;  // positions in the paragraph, end without trailing blanks
    double width;          // device pixels
};

// The width of [start, end) without the blanks it ends with.
Line makeLine(const Paragraph& p, qsizetype start, qsizetype end) {
    qsizetype visibleEnd = end;
    while (visibleEnd > start && p.text[visibleEnd - 1].isSpace()) --visibleEnd;
    while (std::isnan(p.prefix[static_cast<std::size_t>(visibleEnd)])) ++visibleEnd;
    // Blanks are whole clusters, so the prefix is known there.
    return {&p, start, visibleEnd, p.prefix[static_cast<std::size_t>(visibleEnd)] - p.prefix[static_cast<std::size_t>(start)]};
}

void wrap(const Paragraph& p, double maxWidth, std::vector<Line>& lines) {
    const qsizetype n = p.text.size();
    if (n == 0) {
        lines.push_back({&p, 0, 0, 0});
        return;
    }
    std::vector<qsizetype> breaks;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, p.text);
    for (qsizetype b = finder.toNextBoundary(); b > 0; b = finder.toNextBoundary()) breaks.push_back(b);
    if (breaks.empty() || breaks.back() != n) breaks.push_back(n);
    auto fits = [&](qsizetype start, qsizetype end) { return makeLine(p, start, end).width <= maxWidth + 1e-6; };
    qsizetype start = 0;
    std::size_t i = 0;
    while (start < n) {
        qsizetype fit = start;
        while (i < breaks.size() && fits(start, breaks[i])) fit = breaks[i++];
        if (i == breaks.size()) {
            lines.push_back(makeLine(p, start, n));
            return;
        }
        if (fit == start) {
            // One word wider than the line: broken between its clusters,
            // at least one cluster a line.
            for (qsizetype end : p.clusterEnds) {
                if (end <= start) continue;
                if (fit != start && !fits(start, end)) break;
                fit = end;
            }
        }
        lines.push_back(makeLine(p, start, fit));
        start = fit;
        while (i < breaks.size() && breaks[i] <= start) ++i;
    }
}

struct Layout {
    Face face;
    std::vector<Paragraph> paragraphs;
    std::vector<Line> lines;
    double width = 0;  // device pixels, the widest line with its overstrike
};

void layOut(Layout& layout, const QFont& font, const QString& text, int flags, double widthDevice, double scale) {
    layout.face = resolve(font, scale);
    QString shown = visibleText(text, !(flags & Qt::TextSingleLine));
    if (flags & (Qt::TextShowMnemonic | Qt::TextHideMnemonic)) shown = withoutMnemonics(shown);
    const QStringList parts = shown.split(u'\n');
    layout.paragraphs.reserve(static_cast<std::size_t>(parts.size()));
    for (const QString& part : parts) layout.paragraphs.push_back(measure(layout.face, part));
    const bool wordWrap = (flags & Qt::TextWordWrap) && widthDevice > 0;
    for (const Paragraph& p : layout.paragraphs) {
        if (wordWrap) wrap(p, widthDevice, layout.lines);
        else layout.lines.push_back(makeLine(p, 0, p.text.size()));
    }
    for (const Line& line : layout.lines) layout.width = std::max(layout.width, line.width);
    if (layout.face.overstrike && layout.width > 0) layout.width += layout.face.overstrikeOffset;
}

// The scale from logical to device pixels, 0 when the painter turns or
// shears (then Qt draws the text as it would).
double deviceScale(const QPainter& painter) {
    const QTransform& t = painter.worldTransform();
    if (t.type() > QTransform::TxScale || t.m11() != t.m22() || t.m11() <= 0) return 0;
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    return dpr * t.m11();
}

void drawStrikeRun(QPainter& painter, const Face& face, const QString& text, double x, double top) {
    const QRawFont& raw = *face.raw;
    const QList<quint32> glyphs = raw.glyphIndexesForString(text);
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
    QList<QPointF> positions;
    positions.reserve(glyphs.size());
    double pen = 0;
    for (const QPointF& a : advances) {
        positions.append(QPointF(pen, 0));
        pen += std::round(a.x());
    }
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    const double ascent = raw.ascent();
    const QColor color = painter.pen().color();
    const int strikes = face.overstrike ? 2 : 1;
    if (face.factor == 1 && face.scale == 1.0) {
        painter.save();
        painter.setPen(color);
        for (int s = 0; s < strikes; ++s) painter.drawGlyphRun(QPointF(x + s, top + ascent), run);
        painter.restore();
        return;
    }
    // Drawn at the strike's own size, then each pixel made a square of
    // whole device pixels.
    QImage small(static_cast<int>(pen) + strikes, face.strike, QImage::Format_ARGB32_Premultiplied);
    small.fill(Qt::transparent);
    {
        QPainter p(&small);
        p.setPen(color);
        for (int s = 0; s < strikes; ++s) p.drawGlyphRun(QPointF(s, ascent), run);
    }
    QImage big = small.scaled(small.width() * face.factor, small.height() * face.factor, Qt::IgnoreAspectRatio,
                              Qt::FastTransformation);
    big.setDevicePixelRatio(face.scale);
    painter.drawImage(QPointF(x / face.scale, top / face.scale), big);
}

void drawOutlineRun(QPainter& painter, const Face& face, const QString& text, double x, double top) {
    painter.save();
    painter.setFont(face.outline);
    const QPointF baseline(x / face.scale, (top + face.ascent) / face.scale);
    painter.drawText(baseline, text);
    if (face.overstrike) painter.drawText(baseline + QPointF(face.overstrikeOffset / face.scale, 0), text);
    painter.restore();
}

void drawLine(QPainter& painter, const Face& face, const Line& line, double x, double top) {
    const Paragraph& p = *line.paragraph;
    qsizetype runStart = line.start;
    std::size_t c = 0;
    while (c < p.clusterEnds.size() && p.clusterEnds[c] <= line.start) ++c;
    while (runStart < line.end && c < p.clusterEnds.size()) {
        const bool classic = p.classic[c];
        qsizetype runEnd = runStart;
        while (c < p.clusterEnds.size() && p.classic[c] == classic && runEnd < line.end) runEnd = p.clusterEnds[c++];
        runEnd = std::min(runEnd, line.end);
        const QString text = p.text.mid(runStart, runEnd - runStart);
        const double runX = x + p.prefix[static_cast<std::size_t>(runStart)] - p.prefix[static_cast<std::size_t>(line.start)];
        if (classic) drawStrikeRun(painter, face, text, runX, top);
        else drawOutlineRun(painter, face, text, runX, top);
        runStart = runEnd;
    }
}

}  // namespace

QString visibleText(const QString& text, bool keepLineBreaks) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool lineBreak = c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
        if (lineBreak) {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;  // CR LF is one break
            out += keepLineBreaks ? QChar(u'\n') : QChar(kReplacement);
        } else if (isBidiControl(c) || isControl(c)) {
            out += QChar(kReplacement);
        } else {
            out += QChar(c);
        }
    }
    return out;
}

void drawClassicText(QPainter& painter, const QRect& rect, int flags, const QString& text, const QFont& font) {
    if (text.isEmpty()) return;
    const double scale = deviceScale(painter);
    if (scale <= 0) {
        painter.save();
        painter.setFont(font);
        painter.drawText(rect, flags, visibleText(text, !(flags & Qt::TextSingleLine)));
        painter.restore();
        return;
    }
    Layout layout;
    layOut(layout, font, text, flags, rect.width() * scale, scale);
    const Face& face = layout.face;
    const double left = rect.left() * scale;
    const double right = (rect.right() + 1) * scale;
    const double top = rect.top() * scale;
    const double bottom = (rect.bottom() + 1) * scale;
    const double total = face.lineHeight * static_cast<double>(layout.lines.size());
    // Centring keeps to the strike's pixels, so that a text drawn at a whole
    // ratio is the same text blown up.
    const double unit = face.strike != 0 ? face.factor : 1.0;
    auto half = [unit](double room) { return std::floor(room / (2 * unit)) * unit; };
    double y = top;
    if (flags & Qt::AlignBottom) y = bottom - total;
    else if (flags & Qt::AlignVCenter) y = top + half(bottom - top - total);
    y = std::round(y);
    const bool wrapped = (flags & Qt::TextWordWrap) != 0;
    for (std::size_t i = 0; i < layout.lines.size(); ++i, y += face.lineHeight) {
        // A wrapped line that the rectangle cannot hold whole is left out,
        // so no fragment of it peeks out under the lines above.
        if (wrapped && i > 0 && y + face.lineHeight > bottom + 1e-6) break;
        const Line& line = layout.lines[i];
        const double width = line.width + (face.overstrike ? face.overstrikeOffset : 0);
        double x = left;
        if (flags & Qt::AlignRight) x = right - width;
        else if (flags & Qt::AlignHCenter) x = left + half(right - left - width);
        drawLine(painter, face, line, std::round(x), y);
    }
}

QSize classicTextSize(const QFont& font, const QString& text, int flags, int width, double devicePixelRatio) {
    Layout layout;
    layOut(layout, font, text, flags, width * devicePixelRatio, devicePixelRatio);
    const double height = layout.face.lineHeight * static_cast<double>(layout.lines.size());
    return {static_cast<int>(std::ceil(layout.width / devicePixelRatio - 1e-6)),
            static_cast<int>(std::ceil(height / devicePixelRatio - 1e-6))};
}

}  // namespace kestrelle::forms
