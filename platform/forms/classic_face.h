// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The classic faces: the free "MS Sans Serif" of Debian's fonts-wine, a
// bitmap face of three strikes (13, 16 and 20 pixels high, which is what
// FreeType lists in the file: one face, not scalable), and its outline kin
// Tahoma for the sizes the strikes do not reach. Qt's font database sees
// only the first strike of a bitmap face, so the strikes are read through
// QRawFont and the text drawn by classic_text.h.

#include <QFont>
#include <QRawFont>
#include <QString>

#include <vector>

namespace kestrelle::forms {

// The strike heights of the bitmap face, in pixels, smallest first; empty
// when the face is not installed.
const std::vector<int>& classicStrikes();

// The classic face at a point size: the bitmap face at the strike the size
// asks for (the font's pixel size is the strike's height), or the outline
// face at that point size.
QFont classicFont(double pointSize, bool bold);

// The strike a font stands for, 0 when it is not the bitmap face.
int classicStrikeOf(const QFont& font);

// The strike of the given height, as FreeType holds it.
const QRawFont& classicStrike(int height);

// The outline face: the larger sizes, and glyphs the bitmap face lacks.
QString classicOutlineFamily();

// Registers the faces with Qt's font database; idempotent.
void registerClassicFaces();

// For windows that are never drawn (a command-line tool's hidden windows):
// the faces are not looked for and Qt's font database is left unread (on
// the offscreen platform reading it is most of the start of Qt), and
// classicFont gives Qt's default face at the size asked. Called before any
// font is asked for; the faces cannot be registered after it.
void leaveClassicFacesOut();

// How a strike is drawn at a device pixel ratio: at scale 1, or at any
// whole ratio, the strike itself scaled by that whole number. At another
// ratio (1.25, 1.5, 1.75 ...) the nearest strike, or strike times a whole
// factor no larger than the ratio's whole part, that is at least the scaled
// height (half a device pixel short will do), so the text grows with the
// layout and keeps its strokes; when
// that is more than an eighth above the scaled height (the text would
// outgrow its control), none: the outline face is drawn at the scaled size
// instead (height 0). Either way bold is struck twice (classic_text.h) and
// keeps its weight beside regular text.
struct ScaledStrike {
    int height;  // of the strike drawn; 0 for the outline face at the scaled size
    int factor;  // whole pixels per strike pixel
};
ScaledStrike scaledStrike(int strike, double devicePixelRatio);

}  // namespace kestrelle::forms
