// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/picture_box.h"

#include "platform/forms/form.h"
#include "platform/forms/runtime.h"
#include "platform/forms/twips.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace kestrelle::forms {
namespace {
// Draws a bordered control and turns Qt's paint, key and mouse events into calls of the box's
// handlers. The widget receives the events and reaches back into its PictureBox, which owns the
// Surface that paints the client area. Mouse handlers go through mouseEvent, which converts
// buttons, modifiers and position before runHandler calls them. A press flag shared by the two
// classes links a press to its release, so that a release raises Click only after a press on the
// box. Size and border changes reach the surface through geometryChanged.
int buttonCode(Qt::MouseButtons buttons) {
    int code = 0;
    if (buttons & Qt::LeftButton) code |= 1;
    if (buttons & Qt::RightButton) code |= 2;
    if (buttons & Qt::MiddleButton) code |= 4;
    return code;
}
// The bits add up: Ctrl with Alt gives 2 | 4 = 6.
int shiftCode(Qt::KeyboardModifiers m) {
    int code = 0;
    if (m & Qt::ShiftModifier) code |= 1;
    if (m & Qt::ControlModifier) code |= 2;
    if (m & Qt::AltModifier) code |= 4;
    return code;
}
}  // namespace

void PictureBoxWidget::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    box_.surface_->paint(p, box_.clientOrigin(), event->rect());
    if (box_.border_ == 1) {
        p.setPen(QColor(0, 0, 0));
        p.setBrush(Qt::NoBrush);
        // A one-pixel outline drawn by drawRect reaches one pixel past the rectangle's width and
        // height, so both are cut by one: a 100 x 50 widget passes 99 x 49 and the line stays
        // inside.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    if (actsAsButton_ && hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The mark lies one pixel inside the border: with border 1 it is inset by 2 on each side,
        // so a 100 x 50 box gets a 96 x 46 mark.
        focus.rect = rect().adjusted(box_.border_ + 1, box_.border_ + 1, -box_.border_ - 1, -box_.border_ - 1);
        focus.backgroundColor = palette().color(QPalette::Window);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

void PictureBoxWidget::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (actsAsButton_ && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        // Holding the key down clicks once; the repeats are still accepted, so they don't go on to
        // the parent widget.
        if (!event->isAutoRepeat()) press();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PictureBoxWidget::mousePressEvent(QMouseEvent* event) {
    box_.pressed_ = true;
    box_.mouseEvent(box_.MouseDown, event);
}

void PictureBoxWidget::mouseMoveEvent(QMouseEvent* event) { box_.mouseEvent(box_.MouseMove, event); }

// The order is MouseUp, then Click. The flag is cleared before Click runs, so a handler that opens
// a nested event loop doesn't find the old press still pending. A release outside the box raises
// MouseUp without Click.
void PictureBoxWidget::mouseReleaseEvent(QMouseEvent* event) {
    box_.mouseEvent(box_.MouseUp, event);
    const bool wasPressed = box_.pressed_;
    box_.pressed_ = false;
    if (wasPressed && rect().contains(event->position().toPoint())) runHandler(box_.Click);
}

// Qt sends this event in place of the second press, so the work of mousePressEvent is repeated
// here; without it the second MouseDown would be missing and the release after it would raise no
// Click.
void PictureBoxWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    box_.pressed_ = true;
    box_.mouseEvent(box_.MouseDown, event);
    // A second press whose first landed elsewhere is a press, not a double click.
    if (const auto* window = qobject_cast<const FormWindow*>(this->window()); window && window->bothPressesOn(this))
        runHandler(box_.DblClick);
}

PictureBox::PictureBox(Form& form, std::string name, const TwipsRect& design, int tabIndex,
                       const PictureBoxDesign& settings)
    : Control(form, std::move(name), new PictureBoxWidget(*this), design, tabIndex),
      border_(settings.borderStyle == 1 ? 1 : 0),
      autoSize_(settings.autoSize),
      scaleMode_(settings.scaleMode) {
    // The surface must exist before the calls below and before geometryChanged, which all use it.
    surface_ = std::make_unique<Surface>(*widget());
    surface_->setAutoRedraw(settings.autoRedraw);
    Control::setBackColor(settings.backColor);
    Control::setForeColor(settings.foreColor);
    surface_->setBackColor(settings.backColor);
    surface_->setForeColor(settings.foreColor);
    surface_->setFont(widget()->font());
    widget()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt reports moves only while a button is held, and MouseMove would miss
    // plain hovering.
    widget()->setMouseTracking(true);
    widget()->setFocusPolicy(Qt::StrongFocus);
    geometryChanged();
}

PictureBox::~PictureBox() = default;

// Any style other than 1 means no border. The client area gives up or regains one pixel on each
// side, so the surface is resized before the repaint.
void PictureBox::setBorderStyle(int style) {
    border_ = style == 1 ? 1 : 0;
    geometryChanged();
    widget()->update();
}

void PictureBoxWidget::press() { runHandler(box_.Click); }

void PictureBox::setActsAsButton(bool on) {
    static_cast<PictureBoxWidget*>(widget())->setActsAsButton(on);
    widget()->update();
}

bool PictureBox::ActsAsButton() const { return static_cast<PictureBoxWidget*>(widget())->actsAsButton(); }

// Turning it on fits the box at once; turning it off leaves the present size.
void PictureBox::setAutoSize(bool on) {
    autoSize_ = on;
    if (on) fitToPicture();
}

void PictureBox::setPicture(const StdPicture& picture) {
    // Sized first, so that the retained image is drawn once at the new size:
    // a metafile drawn to fit the old size would otherwise stay in its corner.
    if (autoSize_) fitTo(picture);
    surface_->setPicture(picture);
}

void PictureBox::fitToPicture() { fitTo(surface_->Picture()); }

void PictureBox::fitTo(const StdPicture& picture) {
    // An empty picture has the natural size 0 x 0: only the border is left.
    const QSize s = picture.size();
    const QRect g = pixelGeometry();
    // The top-left corner stays and the border is added on both sides: a 32 x 32 picture with a
    // border makes the box 34 x 34.
    setPixelGeometry(QRect(g.topLeft(), QSize(s.width() + 2 * border_, s.height() + 2 * border_)));
}

void PictureBox::setBackColor(QRgb color) {
    Control::setBackColor(color);
    surface_->setBackColor(color);
}

void PictureBox::setForeColor(QRgb color) {
    Control::setForeColor(color);
    surface_->setForeColor(color);
}

double PictureBox::ScaleWidth() const {
    // A user scale of 0 counts as not set, and the width in pixels is returned instead.
    if (scaleMode_ == kScaleUser && userScaleWidth_ != 0) return userScaleWidth_;
    const int px = surface_->clientSize().width();
    return scaleMode_ == kScaleTwips ? pixelsToTwips(px) : px;
}

double PictureBox::ScaleHeight() const {
    if (scaleMode_ == kScaleUser && userScaleHeight_ != 0) return userScaleHeight_;
    const int px = surface_->clientSize().height();
    return scaleMode_ == kScaleTwips ? pixelsToTwips(px) : px;
}

void PictureBox::geometryChanged() {
    const QRect g = pixelGeometry();
    // A box smaller than its two border lines would give a negative size: 1 pixel wide with a
    // border is 1 - 2 = -1, taken as 0.
    surface_->setClientSize(QSize(std::max(0, g.width() - 2 * border_), std::max(0, g.height() - 2 * border_)));
}

void PictureBox::mouseEvent(const std::function<void(int, int, float, float)>& handler, QMouseEvent* event) {
    if (!handler) return;
    const QPointF pos = event->position() - QPointF(clientOrigin());
    // On release, buttons() no longer contains the button let go, so button() names it. Presses
    // and moves report every mapped button held: left with right gives 3.
    const int button = buttonCode(event->type() == QEvent::MouseButtonRelease ? event->button() : event->buttons());
    const int shift = shiftCode(event->modifiers());
    const double factor = scaleMode_ == kScaleTwips ? kTwipsPerPixel : 1.0;
    const auto x = static_cast<float>(pos.x() * factor);
    const auto y = static_cast<float>(pos.y() * factor);
    runHandler([&] { handler(button, shift, x, y); });
}

}  // namespace kestrelle::forms
