// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/surface.h"

#include "platform/forms/off_thread.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

#include <cmath>
#include <utility>

namespace kestrelle::forms {

Surface::Surface(QWidget& widget) : widget_(widget), font_(widget.font()) {
    persistentDc_ = registerContext(this, false);
    screenDc_ = registerContext(this, true);
}

Surface::~Surface() {
    unregisterContext(persistentDc_);
    unregisterContext(screenDc_);
}

QImage Surface::background() const {
    if (size_.isEmpty()) return QImage();
    // An opaque picture of exactly the client size covers the whole area:
    // it is the background as it is, shared rather than drawn.
    if (picture_.opaque() && picture_.size() == size_) return picture_.raster();
    // A loaded picture with transparency, of exactly the client size: in its
    // own pixels, composed over this colour once, shared.
    if (picture_.size() == size_) {
        const QImage composed = picture_.composedOver(back_);
        if (!composed.isNull()) return composed;
    }
    QImage img(size_, QImage::Format_RGB32);
    if (img.isNull()) return img;
    img.fill(back_);
    if (!picture_.empty()) {
        QPainter p(&img);
        picture_.draw(p, QRect(QPoint(0, 0), size_));
    }
    return img;
}

const QImage& Surface::persistentImage() const {
    if (retainedCurrent_) return persistent_;
    const QSize kept = keptSize_.boundedTo(size_);
    if (!retainedDrawn_ || persistent_.isNull() || kept.isEmpty()) {
        persistent_ = background();
    } else if (kept == size_) {
        // Only smaller since the drawing: what was drawn covers it all.
        persistent_ = persistent_.copy(QRect(QPoint(0, 0), size_));
    } else {
        QImage grown = background();
        if (!grown.isNull()) {
            QPainter p(&grown);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(QPoint(0, 0), persistent_, QRect(QPoint(0, 0), kept));
        }
        persistent_ = grown;
    }
    retainedCurrent_ = true;
    return persistent_;
}

const QImage& Surface::screenImage() const { return screenOwn_ ? screen_ : persistentImage(); }

QImage& Surface::drawingImage(bool screen) {
    if (screen || !autoRedraw_) {
        // The screen shows the retained image until something is drawn on it
        // alone; drawing into the retained image while it is off does not
        // show before the next repaint either.
        if (!screenOwn_) {
            screen_ = persistentImage();
            screenOwn_ = true;
        }
        if (screen) return screen_;
    }
    persistentImage();
    retainedDrawn_ = true;
    return persistent_;
}

void Surface::setClientSize(QSize size) {
    size = size.expandedTo(QSize(0, 0));
    if (size == size_) return;
    if (retainedDrawn_) {
        // The retained image keeps what was drawn in it, cut to the smallest
        // size it had since; the new area shows the background.
        if (retainedCurrent_) keptSize_ = persistent_.size();
        keptSize_ = keptSize_.boundedTo(size);
        if (keptSize_.isEmpty()) dropDrawing();
    } else {
        persistent_ = QImage();
    }
    size_ = size;
    retainedCurrent_ = false;
    repaintFromRetained();
}

void Surface::dropDrawing() {
    retainedDrawn_ = false;
    retainedCurrent_ = false;
    persistent_ = QImage();
    keptSize_ = QSize(0, 0);
}

void Surface::setBackColor(QRgb color) {
    back_ = color;
    dropDrawing();
    repaintFromRetained();
}

void Surface::setAutoRedraw(bool on) {
    if (on == autoRedraw_) return;
    autoRedraw_ = on;
    // Switched off, the screen goes on showing what the retained image held;
    // switched on, the screen keeps what was drawn on it until the next
    // repaint, so it can still be copied into the retained image.
    if (!on) {
        screenOwn_ = false;
        screen_ = QImage();
    }
    widget_.update();
}

void Surface::setPicture(const StdPicture& picture) {
    StdPicture previous = std::exchange(picture_, picture);
    dropDrawing();
    repaintFromRetained();
    letGoOffThread(std::move(previous));
}

StdPicture Surface::Image() const { return StdPicture::fromImage(persistentImage()); }

void Surface::Cls() {
    if (autoRedraw_) dropDrawing();
    repaintFromRetained();
    currentX_ = 0;
    currentY_ = 0;
}

void Surface::Print(const QString& text) {
    QImage& target = drawingImage(!autoRedraw_);
    if (!target.isNull()) {
        QPainter p(&target);
        p.setFont(font_);
        p.setPen(QColor(fore_));
        const QFontMetrics fm(font_);
        p.drawText(QPointF(currentX_, currentY_ + fm.ascent()), text);
        currentY_ += fm.height();
    }
    currentX_ = 0;
    drawn();
}

void Surface::Refresh() { repaintFromRetained(); }

void Surface::repaintFromRetained() {
    screenOwn_ = false;
    screen_ = QImage();
    widget_.update();
}

void Surface::drawn() { widget_.update(); }

void Surface::paint(QPainter& painter, const QPoint& clientOrigin, const QRect& exposed) const {
    const QImage& image = autoRedraw_ ? persistentImage() : screenImage();
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const bool whole = std::abs(ratio - std::round(ratio)) < 0.01;
    if (image.isNull() || whole || ratio < 1 || painter.worldTransform().type() > QTransform::TxTranslate) {
        painter.drawImage(clientOrigin, image);
        return;
    }
    // Only the part shown (a large picture box is mostly outside its
    // window), its edges on pixels that fall on whole device pixels: q of
    // them make whole device pixels (1.25 = 5/4, 1.5 = 3/2, 1.75 = 7/4).
    int q = 1;
    while (q < 8 && std::abs(q * ratio - std::round(q * ratio)) > 1e-6) ++q;
    QRect part(QPoint(0, 0), image.size());
    if (exposed.isValid()) {
        const QRect shown = exposed.translated(-clientOrigin);
        const int left = (std::max(shown.left(), 0) / q) * q;
        const int top = (std::max(shown.top(), 0) / q) * q;
        const int right = (shown.right() / q + 1) * q;
        const int bottom = (shown.bottom() / q + 1) * q;
        part &= QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    }
    if (part.isEmpty()) return;
    // Pixels made squares of the next whole number of device pixels, then
    // averaged over each device pixel (Qt's smooth reduction averages what
    // each covers): the share of every pixel is the same.
    const int up = static_cast<int>(std::ceil(ratio));
    const QSize device(static_cast<int>(std::lround(part.width() * ratio)),
                       static_cast<int>(std::lround(part.height() * ratio)));
    const QImage shown = image.copy(part)
                             .scaled(part.size() * up, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                             .scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    painter.drawImage(QRectF(part.translated(clientOrigin)), shown);
}

}  // namespace kestrelle::forms
