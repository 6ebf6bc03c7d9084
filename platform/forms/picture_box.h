// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A picture box: a control whose client area is a drawing surface, with an
// optional one-pixel single-line border, auto-size to its picture, mouse
// events and Click.

#include "platform/forms/control.h"
#include "platform/forms/scale_mode.h"
#include "platform/forms/surface.h"

#include <QWidget>

class QKeyEvent;
class QMouseEvent;
class QPaintEvent;

#include <memory>
#include <string>

namespace kestrelle::forms {

class PictureBox;

class PictureBoxWidget : public QWidget {
    Q_OBJECT
public:
    explicit PictureBoxWidget(PictureBox& box) : box_(box) {}
    // Whether it serves as a push button (PictureBox::setActsAsButton).
    bool actsAsButton() const { return actsAsButton_; }
    void setActsAsButton(bool on) { actsAsButton_ = on; }
    // Clicks it as Space, Enter or a screen reader's press does.
    void press();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    PictureBox& box_;
    bool actsAsButton_ = false;
};

struct PictureBoxDesign {
    int borderStyle = 1;  // 0 none, 1 single line
    bool autoSize = false;
    bool autoRedraw = false;
    ScaleMode scaleMode = kScalePixels;
    QRgb backColor = qRgb(192, 192, 192);
    QRgb foreColor = qRgb(0, 0, 0);
};

class PictureBox : public Control {
    Q_OBJECT
public:
    PictureBox(Form& form, std::string name, const TwipsRect& design, int tabIndex, const PictureBoxDesign& settings);
    ~PictureBox() override;

    Surface& surface() { return *surface_; }
    const Surface& surface() const { return *surface_; }

    int BorderStyle() const { return border_; }
    void setBorderStyle(int style);  // keeps the outer size
    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool on);

    const StdPicture& Picture() const { return surface_->Picture(); }
    void setPicture(const StdPicture& picture);
    StdPicture Image() const { return surface_->Image(); }
    bool AutoRedraw() const { return surface_->AutoRedraw(); }
    void setAutoRedraw(bool on) { surface_->setAutoRedraw(on); }
    HDC hDC() const { return surface_->hDC(); }
    void Cls() { surface_->Cls(); }
    void Print(const std::string& text) { surface_->Print(QString::fromStdString(text)); }
    void Refresh() { surface_->Refresh(); }
    void setBackColor(QRgb color) override;
    void setForeColor(QRgb color) override;

    // The client area in the box's scale unit.
    double ScaleWidth() const;
    double ScaleHeight() const;
    void setScaleWidth(double w) { userScaleWidth_ = w; }
    void setScaleHeight(double h) { userScaleHeight_ = h; }
    ScaleMode scaleModeValue() const { return scaleMode_; }
    void setScaleMode(ScaleMode mode) { scaleMode_ = mode; }
    QSize clientPixels() const { return surface_->clientSize(); }
    QPoint clientOrigin() const { return QPoint(border_, border_); }

    // A picture box that serves as a push button (an icon the user clicks):
    // Space and Enter click it while it has the focus, which it shows with a
    // focus mark.
    void setActsAsButton(bool on);
    bool ActsAsButton() const;

    std::function<void()> Click;
    std::function<void()> DblClick;
    std::function<void(int button, int shift, float x, float y)> MouseDown;
    std::function<void(int button, int shift, float x, float y)> MouseMove;
    std::function<void(int button, int shift, float x, float y)> MouseUp;

private:
    friend class PictureBoxWidget;
    void geometryChanged() override;
    void fitToPicture();
    void fitTo(const StdPicture& picture);
    void mouseEvent(const std::function<void(int, int, float, float)>& handler, QMouseEvent* event);

    std::unique_ptr<Surface> surface_;
    int border_;
    bool autoSize_;
    ScaleMode scaleMode_;
    double userScaleWidth_ = 0;
    double userScaleHeight_ = 0;
    bool pressed_ = false;
};

}  // namespace kestrelle::forms
