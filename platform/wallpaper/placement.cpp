// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wallpaper/placement.h"

#include "platform/picture/dib.h"

#include <algorithm>
#include <cmath>

namespace kestrelle::wallpaper {
namespace {

// A scaled picture larger than the area by more than this many times is
// scaled in the part the area shows alone.
constexpr long long kWholeScalingFactor = 4;

long long roundedSide(double value) { return std::max(1LL, std::llround(value)); }

int floorHalf(long long value) { return static_cast<int>(value >= 0 ? value / 2 : -((-value + 1) / 2)); }

QImage opaque(const QImage& picture) {
    return picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
}

QImage smoothlyScaled(const QImage& picture, QSize size) {
    if (picture.size() == size) return picture;
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The part of the picture scaled to `scaled` that an area of `area` shows
// when the scaled picture's corner lies at `corner` (zero or negative) of
// the area. Only the picture's rows and columns under the area, and one
// more on each side for the filter, are scaled.
QImage visiblePart(const QImage& picture, ScaledSize scaled, QSize area, QPoint corner) {
    const double sx = static_cast<double>(scaled.width) / picture.width();
    const double sy = static_cast<double>(scaled.height) / picture.height();
    const int x0 = std::max(0, static_cast<int>(std::floor(-corner.x() / sx)) - 1);
    const int y0 = std::max(0, static_cast<int>(std::floor(-corner.y() / sy)) - 1);
    const int x1 = std::min(picture.width(), static_cast<int>(std::ceil((area.width() - corner.x()) / sx)) + 1);
    const int y1 = std::min(picture.height(), static_cast<int>(std::ceil((area.height() - corner.y()) / sy)) + 1);
    const QImage source = picture.copy(x0, y0, x1 - x0, y1 - y0);
    const QSize size(static_cast<int>(roundedSide((x1 - x0) * sx)), static_cast<int>(roundedSide((y1 - y0) * sy)));
    const QImage part = smoothlyScaled(source, size);
    // Where the area's corner lies in the part.
    const int left = static_cast<int>(std::lround(-corner.x() - x0 * sx));
    const int top = static_cast<int>(std::lround(-corner.y() - y0 * sy));
    QImage shown(area, QImage::Format_RGB32);
    shown.fill(Qt::black);
    for (int y = 0; y < area.height() && top + y < part.height(); ++y) {
        if (top + y < 0) continue;
        const auto* from = reinterpret_cast<const QRgb*>(part.constScanLine(top + y));
        auto* to = reinterpret_cast<QRgb*>(shown.scanLine(y));
        const int columns = std::min(area.width(), part.width() - left);
        for (int x = std::max(0, -left); x < columns; ++x) to[x] = from[left + x];
    }
    return shown;
}

}  // namespace

ScaledSize scaledSize(QSize picture, QSize area, WallpaperScaling scaling) {
    if (picture.isEmpty() || area.isEmpty()) return {};
    const double sx = static_cast<double>(area.width()) / picture.width();
    const double sy = static_cast<double>(area.height()) / picture.height();
    switch (scaling) {
    case WallpaperScaling::None: return {picture.width(), picture.height()};
    case WallpaperScaling::Stretch: return {area.width(), area.height()};
    case WallpaperScaling::Fit: {
        // The side that meets the area's edge is the area's, exactly.
        if (sx <= sy) return {area.width(), std::min<long long>(area.height(), roundedSide(picture.height() * sx))};
        return {std::min<long long>(area.width(), roundedSide(picture.width() * sy)), area.height()};
    }
    case WallpaperScaling::Fill:
    case WallpaperScaling::Span: {
        if (sx >= sy) return {area.width(), std::max<long long>(area.height(), roundedSide(picture.height() * sx))};
        return {std::max<long long>(area.width(), roundedSide(picture.width() * sy)), area.height()};
    }
    }
    return {picture.width(), picture.height()};
}

Placed placeScaled(const QImage& picture, QSize area, WallpaperScaling scaling) {
    if (picture.isNull() || area.isEmpty()) return {};
    const QImage source = opaque(picture);
    const ScaledSize scaled = scaledSize(source.size(), area, scaling);
    const QPoint corner(floorHalf(area.width() - scaled.width), floorHalf(area.height() - scaled.height));
    if (scaling == WallpaperScaling::None) return {source, corner};
    if (scaling == WallpaperScaling::Fit || scaling == WallpaperScaling::Stretch) {
        return {smoothlyScaled(source, QSize(static_cast<int>(scaled.width), static_cast<int>(scaled.height))), corner};
    }
    // Fill and span: the area alone. A scaled picture not much larger than
    // the area is scaled whole, as Qt's smooth scale does it, and cut.
    const long long areaPixels = static_cast<long long>(area.width()) * area.height();
    if (scaled.width * scaled.height <= kWholeScalingFactor * areaPixels) {
        const QImage whole =
            smoothlyScaled(source, QSize(static_cast<int>(scaled.width), static_cast<int>(scaled.height)));
        return {whole.copy(QRect(-corner, area)), QPoint(0, 0)};
    }
    return {visiblePart(source, scaled, area, corner), QPoint(0, 0)};
}

Status checkScaledSize(QSize picture, QSize area, WallpaperScaling scaling) {
    if (scaling == WallpaperScaling::None) return Status::success();
    const ScaledSize scaled = scaledSize(picture, area, scaling);
    const auto pixels = static_cast<unsigned long long>(scaled.width) * static_cast<unsigned long long>(scaled.height);
    const char* done = scaling == WallpaperScaling::Fit       ? "fitted"
                       : scaling == WallpaperScaling::Fill    ? "filled"
                       : scaling == WallpaperScaling::Stretch ? "stretched"
                                                              : "spanned";
    const std::string sizes = "the " + std::to_string(picture.width()) + " x " + std::to_string(picture.height()) +
                              " picture " + done + " to the " + std::to_string(area.width()) + " x " +
                              std::to_string(area.height()) + " screen would be " + std::to_string(scaled.width) +
                              " x " + std::to_string(scaled.height) + " pixels";
    if (scaled.width > picture::dib::kMaxWidth || scaled.height > picture::dib::kMaxWidth) {
        return makeError(sizes + ", longer than the longest side a picture may have (" +
                         std::to_string(picture::dib::kMaxWidth) + " pixels)");
    }
    if (pixels > picture::dib::kMaxPixels) {
        return makeError(sizes + ", more than a picture may have (256 Mi pixels)");
    }
    return Status::success();
}

QImage pictureForScaling(const QImage& picture, QSize largest, WallpaperScaling scaling) {
    if (picture.isNull() || largest.isEmpty() || scaling == WallpaperScaling::None) return picture;
    // Fit shows the picture whole at its fitted size; the others show it
    // at least as large as covers the area, which a stretch then squeezes
    // in one direction only.
    const WallpaperScaling shown = scaling == WallpaperScaling::Fit ? WallpaperScaling::Fit : WallpaperScaling::Fill;
    const ScaledSize needed = scaledSize(picture.size(), largest, shown);
    if (needed.width >= picture.width() || needed.height >= picture.height()) return picture;
    return smoothlyScaled(opaque(picture), QSize(static_cast<int>(needed.width), static_cast<int>(needed.height)));
}

QSize scaledArea(const std::vector<QRect>& monitors, WallpaperScaling scaling) {
    QRect bounds;
    QSize largest;
    for (const QRect& monitor : monitors) {
        bounds |= monitor;
        largest = largest.expandedTo(monitor.size());
    }
    return scaling == WallpaperScaling::Span ? bounds.size() : largest;
}

std::string scalingName(WallpaperScaling scaling) {
    switch (scaling) {
    case WallpaperScaling::Fit: return "fit";
    case WallpaperScaling::Fill: return "fill";
    case WallpaperScaling::Stretch: return "stretch";
    case WallpaperScaling::Span: return "span";
    case WallpaperScaling::None: break;
    }
    return "centre or tile";
}

}  // namespace kestrelle::wallpaper
