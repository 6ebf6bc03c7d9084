// SPDX-License-Identifier: GPL-3.0-or-later
// The bitmap records: the block transfers with and without a bitmap, the DIB
// ones and their 16-bit-bitmap ancestors, and the bitmaps of pattern brushes.
#include "platform/picture/metafile_player.h"

#include <algorithm>

namespace kestrelle::picture {

using namespace wmf;
using detail::fits;
using detail::i16;

void MetafilePlayer::bitmapRecord(std::uint16_t function) {
    switch (function) {
        case META_PATBLT: if (need(6)) patternBlt(QRectF(w(5), w(4), w(3), w(2)), dw(0)); break;
        case META_SETDIBTODEV: setDibToDevice(); break;
        default: blt(function); break;
    }
}

std::optional<QImage> MetafilePlayer::bitmap16(Bytes b, bool kept) {
    if (b.size() < 10) return std::nullopt;
    const int width = i16(b, 2);
    const int height = i16(b, 4);
    const int widthBytes = i16(b, 6);
    const int planes = b[8];
    const int bits = b[9];
    if (width <= 0 || height <= 0 || planes != 1 || bits != 1) return std::nullopt;
    // Every row holds its pixels: a narrower row would leave the image's
    // memory unset.
    if (widthBytes < (width + 7) / 8) return std::nullopt;
    const std::size_t start = 10;
    if (!fits(b, start, static_cast<std::uint64_t>(widthBytes) * static_cast<std::uint64_t>(height))) return std::nullopt;
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    if (!spendImage(pixels, kept) || !painting()) return std::nullopt;
    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull()) return std::nullopt;
    const QRgb one = state_.bkColour.rgb();
    const QRgb zero = state_.textColour.rgb();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = b.data() + start + static_cast<std::size_t>(y) * static_cast<std::size_t>(widthBytes);
        QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) out[x] = (row[x / 8] & (0x80 >> (x % 8))) ? one : zero;
    }
    return image;
}

std::optional<dib::Decoded> MetafilePlayer::decodeDib(Bytes bytes, bool palColours, bool kept) {
    dib::Options options{.mode = dib::Mode::Packed};
    if (palColours) {
        options.paletteIndices = true;
        if (const std::vector<QRgb>* pal = selectedPalette()) options.logicalPalette = *pal;
    }
    // The size first: what the bitmap costs is known before it is decoded.
    const auto info = dib::readInfo(bytes, options);
    if (!info) return std::nullopt;
    const std::uint64_t pixels = static_cast<std::uint64_t>(info->width) * static_cast<std::uint64_t>(info->height);
    if (!spendImage(pixels, kept) || !painting()) return std::nullopt;
    options.maxImageBytes = std::min(mf_.limits_.maxImageBytes, kMaxImagePixels * 4);
    auto decoded = dib::decode(bytes, options);
    if (!decoded) return std::nullopt;
    return std::move(*decoded);
}

QPainter::CompositionMode MetafilePlayer::ropMode(std::uint32_t rop) {
    switch (ropIndex(rop)) {
        case SRCPAINT: return QPainter::RasterOp_SourceOrDestination;
        case SRCAND: return QPainter::RasterOp_SourceAndDestination;
        case SRCINVERT: return QPainter::RasterOp_SourceXorDestination;
        case SRCERASE: return QPainter::RasterOp_SourceAndNotDestination;
        case NOTSRCCOPY: return QPainter::RasterOp_NotSource;
        case NOTSRCERASE: return QPainter::RasterOp_NotSourceAndNotDestination;
        case MERGEPAINT: return QPainter::RasterOp_NotSourceOrDestination;
        default: return QPainter::CompositionMode_SourceOver;  // SRCCOPY and the rest
    }
}

// Raster operations that use no source: fill the rectangle.
void MetafilePlayer::patternBlt(const QRectF& logical, std::uint32_t rop) {
    const unsigned code = ropIndex(rop);
    if (code == DSTCOPY) return;
    if (!spendDrawing(areaWork(logicalToDevice().mapRect(logical), target_)) || !painting()) return;
    applyTransform();
    p_->setPen(Qt::NoPen);
    QBrush brush = state_.brush;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    switch (code) {
        case BLACKNESS: brush = QBrush(Qt::black); break;
        case WHITENESS: brush = QBrush(Qt::white); break;
        case DSTINVERT: brush = QBrush(Qt::white), mode = QPainter::RasterOp_NotDestination; break;
        case PATINVERT: mode = QPainter::RasterOp_SourceXorDestination; break;
        default: break;  // PATCOPY
    }
    setComposition(mode);
    p_->fillRect(logical, brush);
    setComposition(QPainter::CompositionMode_SourceOver);
}

// Draws source (in image pixels, top-down) into the logical destination;
// a destination whose device extent runs the other way mirrors the image.
void MetafilePlayer::drawBitmap(const QImage& image, QRectF source, const QRectF& destLogical, std::uint32_t rop) {
    if (image.isNull() || !painting()) return;
    const QTransform t = logicalToDevice();
    const QPointF a = t.map(destLogical.topLeft());
    const QPointF b = t.map(destLogical.bottomRight());
    bool flipX = b.x() < a.x();
    bool flipY = b.y() < a.y();
    if (source.width() < 0) flipX = !flipX, source = QRectF(source.right(), source.top(), -source.width(), source.height());
    if (source.height() < 0) flipY = !flipY, source = QRectF(source.left(), source.bottom(), source.width(), -source.height());
    source = source.intersected(QRectF(image.rect()));
    if (source.isEmpty()) return;
    const QRectF dest = QRectF(a, b).normalized();
    // The source part is drawn straight from the image, mirrored by the
    // painter's transform: no copy of the bitmap is made.
    p_->setTransform(base_);
    p_->translate(dest.center());
    p_->scale(flipX ? -1 : 1, flipY ? -1 : 1);
    setComposition(ropMode(rop));
    p_->drawImage(QRectF(-dest.width() / 2, -dest.height() / 2, dest.width(), dest.height()), image,
                  QRectF(source.toAlignedRect()));
    setComposition(QPainter::CompositionMode_SourceOver);
    p_->setTransform(base_);
}

// The four block-transfer records and their 16-bit-bitmap ancestors:
//   rop, [usage], [srcH, srcW], ySrc, xSrc, [reserved], destH, destW, yDest, xDest, bitmap
// where the reserved word marks a record without a bitmap, which fills
// the destination with the raster operation alone.
void MetafilePlayer::blt(std::uint16_t function) {
    const bool deviceIndependent = function == META_DIBBITBLT || function == META_DIBSTRETCHBLT || function == META_STRETCHDIB;
    const bool stretch = function != META_DIBBITBLT && function != META_BITBLT;
    const bool withUsage = function == META_STRETCHDIB;
    if (!need(8)) return;
    const std::uint32_t rop = dw(0);
    const bool noBitmap = !withUsage && words() == static_cast<std::size_t>(function >> 8);
    std::size_t i = 2;
    bool palColours = false;
    if (withUsage) palColours = uw(i++) == DIB_PAL_COLORS;
    const std::size_t fixed = i + (stretch ? 2 : 0) + 2 + (noBitmap ? 1 : 0) + 4;
    if (!need(fixed)) return;
    int srcH = 0, srcW = 0;
    if (stretch) srcH = w(i), srcW = w(i + 1), i += 2;
    const int ySrc = w(i), xSrc = w(i + 1);
    i += 2;
    if (noBitmap) ++i;
    const int destH = w(i), destW = w(i + 1), yDest = w(i + 2), xDest = w(i + 3);
    if (!stretch) srcH = destH, srcW = destW;
    const QRectF dest(xDest, yDest, destW, destH);
    if (noBitmap) {
        patternBlt(dest, rop);
        return;
    }
    if (!spendDrawing(areaWork(logicalToDevice().mapRect(dest), target_))) return;
    const Bytes bitmap = params_.subspan(fixed * 2);
    if (!deviceIndependent) {
        if (auto image = bitmap16(bitmap, false)) drawBitmap(*image, QRectF(xSrc, ySrc, srcW, srcH), dest, rop);
        return;
    }
    auto decoded = decodeDib(bitmap, palColours, false);
    if (!decoded) return;
    // StretchDIBits counts source rows from the bottom of a bottom-up bitmap.
    double top = ySrc;
    if (withUsage && !decoded->topDown) top = decoded->image.height() - ySrc - srcH;
    drawBitmap(decoded->image, QRectF(xSrc, top, srcW, srcH), dest, rop);
}

void MetafilePlayer::setDibToDevice() {
    // usage, scan count, start scan, ySrc, xSrc, height, width, yDest, xDest, DIB
    if (!need(9)) return;
    const QRectF dest(w(8), w(7), w(6), w(5));
    if (!spendDrawing(areaWork(logicalToDevice().mapRect(dest), target_))) return;
    auto decoded = decodeDib(params_.subspan(18), uw(0) == DIB_PAL_COLORS, false);
    if (!decoded) return;
    const int h = w(5), wd = w(6);
    const double top = decoded->topDown ? w(3) : decoded->image.height() - w(3) - h;
    drawBitmap(decoded->image, QRectF(w(4), top, wd, h), dest, kSrcCopyRop);
}

}  // namespace kestrelle::picture
