// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The scaled placements of a picture on a monitor (or, for span, on the
// rectangle round every monitor): fit, fill, stretch and span, composed
// where the desktop cannot scale the picture itself, and the limits a scaled
// picture must keep.
//
// Scaling is smooth, as Qt's smooth scale does it: each pixel the average of
// the pixels it covers when the picture shrinks, bilinear between the four
// nearest when it grows. (The viewer's mouse stretch keeps the classic
// nearest-pixel rule; that is StretchBlt's.)

#include "platform/common/result.h"
#include "platform/host/host.h"

#include <QImage>
#include <QPoint>
#include <QSize>

#include <QRect>

#include <string>
#include <vector>

namespace kestrelle::wallpaper {

// The size the whole picture is scaled to on an area of that size: Fit the
// largest of the picture's proportions inside the area, Fill (and Span, on
// its rectangle) the smallest covering it, Stretch the area itself; None
// the picture's own size. Sides round to the nearest pixel, at least 1.
// Each side is computed in 64 bits and may exceed what an image can hold.
struct ScaledSize {
    long long width = 0;
    long long height = 0;
};
ScaledSize scaledSize(QSize picture, QSize area, WallpaperScaling scaling);

// What an area shows of the scaled picture: `image` drawn with its top-left
// corner at `at` (relative to the area's own top-left corner). For Fill and
// Span only the part inside the area is made, so a picture much longer
// than the area never becomes a huge image; for Fit the whole scaled
// picture, centred (the area's colour around it is the caller's); for
// Stretch the area's size. A corner at a fraction of a pixel goes to the
// pixel above and to the left. A null picture or an empty area gives a
// null image.
struct Placed {
    QImage image;  // QImage::Format_RGB32
    QPoint at;
};
Placed placeScaled(const QImage& picture, QSize area, WallpaperScaling scaling);

// Whether the picture, scaled for an area of that size, stays within what a
// picture may be (picture/limits.h: 256 Mi pixels, and QImage's longest
// side): a desktop that scales it itself builds the whole scaled picture.
// The error names the placement, the sizes and the limit, as the end of a
// sentence for the user.
Status checkScaledSize(QSize picture, QSize area, WallpaperScaling scaling);

// The picture a desktop is given to scale for monitors up to `largest`
// (span: the rectangle round them all): never larger than that placement
// shows of it there, so that no detail is lost that a monitor could show,
// and never enlarged. Shrunk smoothly when it is larger; shared, not
// copied, when it is not.
QImage pictureForScaling(const QImage& picture, QSize largest, WallpaperScaling scaling);

// The area a scaled picture is scaled to at most on these monitors: the
// largest of them, or for span the rectangle round them all; empty when
// there are none.
QSize scaledArea(const std::vector<QRect>& monitors, WallpaperScaling scaling);

// "fit", "fill", "stretch", "span"; "centre or tile" for None.
std::string scalingName(WallpaperScaling scaling);

}  // namespace kestrelle::wallpaper
