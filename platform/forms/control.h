// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The base of every control: position and size in the unit of its form
// (twips or pixels), visibility, enabled state, tab index, colours, font,
// focus and the GotFocus event.

#include "platform/forms/handles.h"

#include <QFont>
#include <QObject>
#include <QRect>
#include <QRgb>

#include <functional>
#include <string>

class QWidget;

namespace kestrelle::forms {

class Form;

// Design-time geometry, in twips, relative to the form's client area.
struct TwipsRect {
    double left, top, width, height;
};

class Control : public QObject {
    Q_OBJECT
public:
    Control(Form& form, std::string name, QWidget* widget, const TwipsRect& design, int tabIndex);
    ~Control() override;

    const std::string& Name() const { return name_; }
    QWidget* widget() const { return widget_; }
    Form& form() const { return form_; }

    // Outer position and size in the form's scale unit.
    double Left() const;
    double Top() const;
    double Width() const;
    double Height() const;
    void setLeft(double v);
    void setTop(double v);
    void setWidth(double v);
    void setHeight(double v);
    void Move(double left, double top);
    void Move(double left, double top, double width, double height);
    QRect pixelGeometry() const { return geometry_; }
    void setPixelGeometry(const QRect& r);

    bool Visible() const { return visible_; }
    void setVisible(bool visible);
    bool Enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    int TabIndex() const { return tabIndex_; }

    QRgb BackColor() const { return back_; }
    virtual void setBackColor(QRgb color);
    QRgb ForeColor() const { return fore_; }
    virtual void setForeColor(QRgb color);
    void setFont(const QFont& font);

    // What a screen reader calls the control, and says of it.
    void setAccessibleName(const std::string& name);
    void setAccessibleDescription(const std::string& description);
    // This control (a label) is the caption another control shows beside
    // it: a screen reader reads it as that control's name, not once more on
    // its own, so it is left out of the form's accessible children while
    // that control is among them. It still shows as it did.
    void setCaptionOf(const Control& control) { captionOf_ = &control; }
    const Control* captionOf() const { return captionOf_; }

    HWND hWnd() const { return handle_; }
    void SetFocus();

    std::function<void()> GotFocus;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Called after the outer pixel geometry changed.
    virtual void geometryChanged() {}
    void applyColours();

private:
    Form& form_;
    std::string name_;
    QWidget* widget_;
    QRect geometry_;
    bool visible_ = true;
    bool enabled_ = true;
    int tabIndex_;
    QRgb back_ = qRgb(192, 192, 192);
    QRgb fore_ = qRgb(0, 0, 0);
    HWND handle_ = 0;
    const Control* captionOf_ = nullptr;
};

}  // namespace kestrelle::forms
