// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's own artwork: the window icons, the icon buttons of the main
// window and the About window's emblem. Each is 32 x 32 pixel art in the
// sixteen VGA colours, stored as text in artwork.cpp and turned into a QImage
// (Format_ARGB32) on request; where an icon has a background it is fully
// transparent, every other pixel is fully opaque.

#include "platform/common/result.h"

#include <QImage>
#include <QRgb>
#include <QString>

#include <array>
#include <span>

namespace kestrelle::artwork {

inline constexpr int kIconSize = 32;

// The sixteen colours in the classic VGA order: black, maroon, green, olive,
// navy, purple, teal, silver, grey, red, lime, yellow, blue, fuchsia, aqua,
// white.
std::span<const QRgb, 16> vgaPalette();

QImage mainWindowIcon();   // a painter's palette with a brush (transparent background)
QImage aboutButtonIcon();  // a hand pressing a button (transparent background)
QImage sinkButtonIcon();   // an arrow pointing down (transparent background)
QImage floatButtonIcon();  // an arrow pointing up (transparent background)
QImage viewerIcon();       // a framed landscape picture (transparent background)
QImage aboutEmblem();      // a hovering kestrel on blue (opaque)

// The sizes at which the desktop icon goes into the hicolor theme, beside
// the scalable one.
inline constexpr std::array<int, 7> kThemeIconSizes{16, 24, 32, 48, 64, 128, 256};

// The icon at size x size. Enlarged, nearest neighbour, so the pixel art
// stays sharp; made smaller (16 and 24 pixels for menus and panels) with
// Qt's smooth scaling, which averages what each pixel covers (at 16 pixels
// exactly each 2 x 2 block), so no detail simply drops out. A null icon or a
// size below 1 gives a null image.
QImage scaledIcon(const QImage& icon, int size);

// The icon as an SVG document: one square per opaque pixel (a path per
// colour, joined along rows) in a 32 x 32 view box, drawn with crisp edges,
// so it scales to any size as sharp pixel art.
QString iconSvg(const QImage& icon);

// Writes mainWindowIcon() at each size as <hicolorRoot>/NxN/apps/kestrelle.png
// and as <hicolorRoot>/scalable/apps/kestrelle.svg, creating the folders.
// Fails, naming the file, when a folder cannot be made or a file cannot be
// written.
Status writeThemeIcons(const QString& hicolorRoot, std::span<const int> sizes = kThemeIconSizes);

}  // namespace kestrelle::artwork
