// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/control.h"

#include "platform/forms/form.h"
#include "platform/forms/classic_face.h"
#include "platform/forms/runtime.h"
#include "platform/forms/twips.h"

#include <QEvent>
#include <QVariant>
#include <QPalette>
#include <QWidget>

namespace kestrelle::forms {

// Ties a Qt widget to its form, and keeps the control's geometry, visibility, enabled state and
// colours in its own fields, which the getters read instead of asking the widget. Positions are
// held in whole pixels and converted through the form on the way in and out. Every later move or
// resize passes through setPixelGeometry, which updates the widget and then calls the
// geometryChanged hook. Focus events reach GotFocus through an event filter installed on the
// widget.
Control::Control(Form& form, std::string name, QWidget* widget, const TwipsRect& design, int tabIndex)
    : form_(form), name_(std::move(name)), widget_(widget), tabIndex_(tabIndex) {
    widget_->setParent(form.window());
    widget_->setObjectName(QString::fromStdString(name_));
    widget_->installEventFilter(this);
    handle_ = registerWindow(widget_);
    widget_->setProperty("kestrelle.control", QVariant::fromValue<QObject*>(this));
    // Design geometry is always in twips, whatever unit the form uses for the later setters.
    geometry_ = QRect(twipsToPixels(design.left), twipsToPixels(design.top), twipsToPixels(design.width),
                      twipsToPixels(design.height));
    widget_->setGeometry(geometry_);
    widget_->setFont(classicFont(8.25, true));
    // Setting a parent hides a widget, so it must be shown explicitly.
    widget_->show();
    // The derived class is not constructed yet at this point, so a virtual call on this control
    // would reach only Control's own version.
    form.addControl(this);
}

// The widget is not deleted here; as a child of the form's window it is destroyed with that
// window.
Control::~Control() { unregisterWindow(handle_); }

double Control::Left() const { return form_.fromPixels(geometry_.x()); }
double Control::Top() const { return form_.fromPixels(geometry_.y()); }
double Control::Width() const { return form_.fromPixels(geometry_.width()); }
double Control::Height() const { return form_.fromPixels(geometry_.height()); }

void Control::setLeft(double v) { setPixelGeometry(QRect(form_.toPixels(v), geometry_.y(), geometry_.width(), geometry_.height())); }
void Control::setTop(double v) { setPixelGeometry(QRect(geometry_.x(), form_.toPixels(v), geometry_.width(), geometry_.height())); }
void Control::setWidth(double v) { setPixelGeometry(QRect(geometry_.x(), geometry_.y(), form_.toPixels(v), geometry_.height())); }
void Control::setHeight(double v) { setPixelGeometry(QRect(geometry_.x(), geometry_.y(), geometry_.width(), form_.toPixels(v))); }
void Control::Move(double left, double top) {
    setPixelGeometry(QRect(form_.toPixels(left), form_.toPixels(top), geometry_.width(), geometry_.height()));
}
void Control::Move(double left, double top, double width, double height) {
    setPixelGeometry(QRect(form_.toPixels(left), form_.toPixels(top), form_.toPixels(width), form_.toPixels(height)));
}

// Negative sizes become 0, so a width of -5 is stored as 0. An unchanged rectangle returns early,
// and geometry_ is set before the hook runs, so geometryChanged sees the new values.
void Control::setPixelGeometry(const QRect& r) {
    QRect g(r.x(), r.y(), std::max(0, r.width()), std::max(0, r.height()));
    if (g == geometry_) return;
    geometry_ = g;
    widget_->setGeometry(geometry_);
    geometryChanged();
}

void Control::setVisible(bool visible) {
    visible_ = visible;
    widget_->setVisible(visible);
}

void Control::setEnabled(bool enabled) {
    enabled_ = enabled;
    widget_->setEnabled(enabled);
}

void Control::applyColours() {
    QPalette pal = widget_->palette();
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) pal.setColor(role, QColor(back_));
    // The disabled group is left alone, so disabled text keeps the palette's own colour instead of
    // fore_.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        pal.setColor(QPalette::Active, role, QColor(fore_));
        pal.setColor(QPalette::Inactive, role, QColor(fore_));
    }
    widget_->setPalette(pal);
    widget_->setAutoFillBackground(true);
}

void Control::setBackColor(QRgb color) {
    back_ = color;
    applyColours();
}

void Control::setForeColor(QRgb color) {
    fore_ = color;
    applyColours();
}

void Control::setFont(const QFont& font) { widget_->setFont(font); }

void Control::setAccessibleName(const std::string& name) { widget_->setAccessibleName(QString::fromStdString(name)); }
void Control::setAccessibleDescription(const std::string& description) {
    widget_->setAccessibleDescription(QString::fromStdString(description));
}

void Control::SetFocus() {
    widget_->setFocus(Qt::OtherFocusReason);
    focusGiven(widget_);
}

// The handler runs before the widget processes its own FocusIn. The base call returns false, so
// the event still reaches the widget.
bool Control::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget_ && event->type() == QEvent::FocusIn && GotFocus) runHandler(GotFocus);
    return QObject::eventFilter(watched, event);
}

}  // namespace kestrelle::forms
