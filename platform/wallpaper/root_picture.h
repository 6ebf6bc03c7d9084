// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The picture for the whole X screen: the desktop colour, with the picture
// centred on each monitor (clipped to it) or tiled from the screen's
// top-left corner across all of them; or scaled (placement.h) to each
// monitor, or for span to the rectangle round them all.

#include "platform/host/host.h"

#include <QImage>
#include <QRect>
#include <QRgb>
#include <QSize>

#include <vector>

namespace kestrelle::wallpaper {

// monitors: the monitors' rectangles on the screen; none means the whole
// screen is one monitor. A centred picture's corner is at
// monitor + (monitor size - picture size) / 2, rounded down.
QImage composeRootPicture(const QImage& picture, QSize screen, const std::vector<QRect>& monitors,
                          bool tiled, QRgb color, WallpaperScaling scaling = WallpaperScaling::None);

// The rectangle round every monitor (the screen's when there is none).
QRect monitorsBounds(QSize screen, const std::vector<QRect>& monitors);

}  // namespace kestrelle::wallpaper
