// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wallpaper/root_picture.h"

#include "platform/wallpaper/placement.h"

#include <QPainter>

namespace kestrelle::wallpaper {
namespace {

// Composes the picture of a whole screen in memory: a canvas filled with the colour, then one way
// of drawing, tested in the order span, other scaling, tiled, centred, so `tiled` counts only when
// the scaling is None. Except when tiling, each monitor is a clip rectangle. The first helper
// halves downwards: a leftover of -5 gives -3, where plain division gives -2.
int floorHalf(int value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); }

}  // namespace

QRect monitorsBounds(QSize screen, const std::vector<QRect>& monitors) {
    // A null QRect adds nothing to a union, so monitors starting at x 1920 and 3840 give bounds
    // from 1920, not from 0.
    QRect bounds;
    for (const QRect& monitor : monitors) bounds |= monitor;
    return bounds.isEmpty() ? QRect(QPoint(0, 0), screen) : bounds;
}

QImage composeRootPicture(const QImage& picture, QSize screen, const std::vector<QRect>& monitors,
                          bool tiled, QRgb color, WallpaperScaling scaling) {
    QImage root(screen, QImage::Format_RGB32);
    root.fill(QColor::fromRgb(qRed(color), qGreen(color), qBlue(color)));
    // A failed allocation is returned as a null image, which callers must test; a null picture
    // leaves the plain colour.
    if (picture.isNull() || root.isNull()) return root;
    const QImage source = picture.convertToFormat(QImage::Format_RGB32);

    QPainter painter(&root);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    std::vector<QRect> areas = monitors;
    if (areas.empty()) areas.push_back(QRect(QPoint(0, 0), screen));
    if (scaling == WallpaperScaling::Span) {
        // One picture over the rectangle round the monitors, each showing
        // its own part of it.
        const QRect bounds = monitorsBounds(screen, monitors);
        const Placed placed = placeScaled(source, bounds.size(), scaling);
        for (const QRect& monitor : areas) {
            painter.setClipRect(monitor);
            // Only the clip changes between monitors, so gaps between them keep the colour.
            painter.drawImage(bounds.topLeft() + placed.at, placed.image);
        }
        return root;
    }
    if (scaling != WallpaperScaling::None) {
        for (const QRect& monitor : areas) {
            const Placed placed = placeScaled(source, monitor.size(), scaling);
            painter.setClipRect(monitor);
            painter.drawImage(monitor.topLeft() + placed.at, placed.image);
        }
        return root;
    }
    if (tiled) {
        // The source is not null here, so both steps are at least 1 and the loops end.
        for (int y = 0; y < screen.height(); y += source.height()) {
            for (int x = 0; x < screen.width(); x += source.width()) painter.drawImage(x, y, source);
        }
        return root;
    }
    for (const QRect& monitor : areas) {
        painter.setClipRect(monitor);
        painter.drawImage(monitor.x() + floorHalf(monitor.width() - source.width()),
                          monitor.y() + floorHalf(monitor.height() - source.height()), source);
    }
    return root;
}

}  // namespace kestrelle::wallpaper
