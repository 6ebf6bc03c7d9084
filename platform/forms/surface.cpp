#include "platform/forms/surface.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

namespace kestrelle::forms {

Surface::Surface(QWidget& widget) : widget_(widget), font_(widget.font()) {
    persistentDc_ = registerContext(this, false);
    screenDc_ = registerContext(this, true);
    persistent_ = background();
    screen_ = persistent_;
}

Surface::~Surface() {
    unregisterContext(persistentDc_);
    unregisterContext(screenDc_);
}

QImage Surface::background() const {
    QImage img(size_.expandedTo(QSize(0, 0)), QImage::Format_RGB32);
    if (img.isNull()) return img;
    img.fill(back_);
    if (!picture_.empty()) {
        QPainter p(&img);
        picture_.draw(p, QRect(QPoint(0, 0), size_));
    }
    return img;
}

void Surface::setClientSize(QSize size) {
    size = size.expandedTo(QSize(0, 0));
    if (size == size_) return;
    size_ = size;
    // The retained image keeps what was drawn in it; the new area shows the
    // background.
    QImage grown = background();
    if (!grown.isNull() && !persistent_.isNull()) {
        QPainter p(&grown);
        p.drawImage(0, 0, persistent_);
    }
    persistent_ = grown;
    repaintFromRetained();
}

void Surface::setBackColor(QRgb color) {
    back_ = color;
    persistent_ = background();
    repaintFromRetained();
}

void Surface::setAutoRedraw(bool on) {
    if (on == autoRedraw_) return;
    autoRedraw_ = on;
    // Switched off, the screen goes on showing what the retained image held;
    // switched on, the screen keeps what was drawn on it until the next
    // repaint, so it can still be copied into the retained image.
    if (!on) screen_ = persistent_.copy();
    widget_.update();
}

void Surface::setPicture(const StdPicture& picture) {
    picture_ = picture;
    persistent_ = background();
    repaintFromRetained();
}

StdPicture Surface::Image() const { return StdPicture::fromImage(persistent_.copy()); }

void Surface::Cls() {
    if (autoRedraw_) persistent_ = background();
    repaintFromRetained();
    currentX_ = 0;
    currentY_ = 0;
}

void Surface::Print(const QString& text) {
    QImage& target = autoRedraw_ ? persistent_ : screen_;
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
    screen_ = persistent_.copy();
    widget_.update();
}

void Surface::drawn() {
    widget_.update();
}

void Surface::paint(QPainter& painter, const QPoint& clientOrigin) const {
    painter.drawImage(clientOrigin, autoRedraw_ ? persistent_ : screen_);
}

}  // namespace kestrelle::forms
