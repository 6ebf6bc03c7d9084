// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The classic look: Qt's "Windows" style, with every text of the controls
// drawn by classic_text.h (the bitmap face from its strikes, bold struck
// twice one pixel apart, plain text only).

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

// List entries in the classic face.
class ClassicItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace kestrelle::forms
