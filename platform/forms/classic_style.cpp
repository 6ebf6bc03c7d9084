#include "platform/forms/classic_style.h"

#include "platform/forms/classic_text.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QPainter>
#include <QStyleFactory>

namespace kestrelle::forms {

ClassicStyle::ClassicStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Windows"))) {}

bool needsOverstrike(const QFont& font) {
    if (!font.bold()) return false;
    // A face is struck twice when it has no bold style of its own.
    static QHash<QString, bool> hasBold;
    const QString family = QFontInfo(font).family();
    auto it = hasBold.find(family);
    if (it == hasBold.end()) {
        bool bold = false;
        for (const QString& style : QFontDatabase::styles(family)) {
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
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget).adjusted(2, 0, 0, 0);
    painter->save();
    const bool selected = (opt.state & QStyle::State_Selected) != 0;
    painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    drawClassicText(*painter, textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text, opt.font);
    painter->restore();
}

}  // namespace kestrelle::forms
