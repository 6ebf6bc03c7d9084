#pragma once
// The classic look: Qt's "Windows" style, with bold text drawn the way the
// classic system drew bold in a bitmap face that has no bold strike: the
// regular glyphs struck twice, one pixel apart.

#include <QProxyStyle>
#include <QStyledItemDelegate>

namespace kestrelle::forms {

class ClassicStyle : public QProxyStyle {
    Q_OBJECT
public:
    ClassicStyle();
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole textRole = QPalette::NoRole) const override;
};

// Whether a font asks for bold that its face cannot give, so it is struck twice.
bool needsOverstrike(const QFont& font);

// List entries in the classic face, bold struck twice where needed.
class ClassicItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace kestrelle::forms
