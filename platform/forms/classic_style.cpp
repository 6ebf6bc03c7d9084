// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/classic_style.h"

#include "platform/forms/classic_text.h"
#include "platform/forms/list_control.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QPainter>
#include <QStyleFactory>

#include <algorithm>

namespace kestrelle::forms {

// Routes control text and list rows to drawClassicText while the Windows base style paints the
// rest. Text that the style draws for controls arrives in drawItemText, which only sets the pen,
// adds the etching and puts the pen back. List rows come through the delegate, which has the
// widget's style paint the row without its text and then draws the text itself. When a font does
// not resolve to a bitmap strike, drawClassicText calls needsOverstrike to learn whether bold has
// to be struck twice.
ClassicStyle::ClassicStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Windows"))) {}

bool needsOverstrike(const QFont& font) {
    if (!font.bold()) return false;
    // A face is struck twice when it has no bold style of its own.
    static QHash<QString, bool> hasBold;
    // QFontInfo gives the family actually matched, so a substituted font is judged and cached
    // under the face that is really drawn.
    const QString family = QFontInfo(font).family();
    auto it = hasBold.find(family);
    if (it == hasBold.end()) {
        bool bold = false;
        for (const QString& style : QFontDatabase::styles(family)) {
            // DemiBold is enough to count as bold; a family that lists no styles stays false and
            // is struck twice.
            if (QFontDatabase::weight(family, style) >= QFont::DemiBold) bold = true;
        }
        it = hasBold.insert(family, bold);
    }
    return !it.value();
}

void ClassicStyle::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette,
                                bool enabled, const QString& text, QPalette::ColorRole textRole) const {
    if (text.isEmpty()) return;
    const QPen saved = painter->pen();
    if (textRole != QPalette::NoRole) painter->setPen(QPen(palette.brush(textRole), saved.widthF()));
    // Disabled text is etched, as the Windows style has it.
    if (!enabled && proxy()->styleHint(SH_EtchDisabledText)) {
        // The light copy goes first, one pixel right and down, so that the text proper lies over
        // it.
        const QPen pen = painter->pen();
        painter->setPen(palette.light().color());
        drawClassicText(*painter, rect.adjusted(1, 1, 1, 1), flags, text, painter->font());
        painter->setPen(pen);
    }
    drawClassicText(*painter, rect, flags, text, painter->font());
    painter->setPen(saved);
}

void ClassicItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    // With its text emptied, the item is drawn by the style as background and decoration only;
    // otherwise the text would appear twice.
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget).adjusted(2, 0, 0, 0);
    painter->save();
    const bool selected = (opt.state & QStyle::State_Selected) != 0;
    painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    drawClassicText(*painter, textRect, flags, text, opt.font);
    // A second column, greyed, from a stop past the text (or at half the
    // row, whichever is further), its start elided so its end shows.
    const QString detail = index.data(kDetailRole).toString();
    if (!detail.isEmpty()) {
        const QFontMetrics metrics(opt.font);
        // With left 2, width 200 and a text 60 wide, the stop is max(70, 102) = 102; a text 120
        // wide moves it to 130.
        const int stop = std::max(textRect.left() + metrics.horizontalAdvance(text) + 8,
                                  textRect.left() + textRect.width() / 2);
        const QRect detailRect(stop, textRect.top(), std::max(0, textRect.right() - stop), textRect.height());
        painter->setPen(selected ? opt.palette.color(QPalette::HighlightedText).darker(130)
                                 : opt.palette.color(QPalette::Disabled, QPalette::Text));
        drawClassicText(*painter, detailRect, flags, metrics.elidedText(detail, Qt::ElideLeft, detailRect.width()),
                        opt.font);
    }
    painter->restore();
}

}  // namespace kestrelle::forms
