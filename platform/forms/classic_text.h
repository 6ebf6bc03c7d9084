// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text as the classic system drew it in a control: one face for the whole
// text, lines broken at word boundaries within the control's width (a word
// wider than the width is broken where it must, so nothing is cut), aligned
// as asked, never clipped to the rectangle, and a line of wrapped text that
// would not fit below the rectangle is not drawn at all (only the first line
// may overhang). Bold in a face without a bold style is its regular struck
// twice, one pixel apart.
//
// The bitmap face is drawn from its strikes through QRawFont; at a device
// pixel ratio other than 1 each strike pixel becomes a square of whole
// device pixels (classic_face.h), so that the text keeps its proportions
// with the layout. Glyphs the bitmap face lacks are drawn in the outline
// face at the same pixel size; a line holding right-to-left script is drawn
// whole in the outline face, left to right as its paragraph.
//
// Every text is shown as plain text: nothing in it is markup, and the
// controls of bidirectional text (and other control characters) in a name
// are shown as the replacement character, never obeyed.

#include <QRect>
#include <QSize>
#include <QString>

class QFont;
class QPainter;

namespace kestrelle::forms {

// The text as it is shown: bidirectional controls, and control characters
// other than line breaks where `keepLineBreaks` (the rest as well where
// not), become U+FFFD; CR LF, CR and the Unicode separators become LF.
QString visibleText(const QString& text, bool keepLineBreaks);

// Draws the text in the painter's pen within the rectangle (logical
// coordinates) as Qt's drawText flags ask: alignment, Qt::TextWordWrap,
// Qt::TextSingleLine, mnemonics (the '&' is taken out, "&&" shows one).
void drawClassicText(QPainter& painter, const QRect& rect, int flags, const QString& text, const QFont& font);

// The size the text takes, in logical pixels at the device pixel ratio, laid
// out as drawClassicText lays it out, wrapped within `width` when the flags
// ask for it.
QSize classicTextSize(const QFont& font, const QString& text, int flags, int width, double devicePixelRatio);

}  // namespace kestrelle::forms
