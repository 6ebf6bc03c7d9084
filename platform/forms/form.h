// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A form: a top-level window with its controls, its client area as a drawing
// surface, its classic properties (caption, border, position and size in
// twips, window state, colours) and its events (Load, Resize, Unload,
// DblClick). Forms are loaded without being shown, shown modeless and
// unloaded; an unloaded form is gone and is built afresh on its next load.

#include "platform/forms/handles.h"
#include "platform/forms/scale_mode.h"
#include "platform/forms/surface.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrelle::forms {

class CommandButton;
class Control;
class Form;

enum class BorderStyle { None = 0, FixedSingle = 1, Sizable = 2, FixedDouble = 3 };
enum WindowStateValue { kStateNormal = 0, kStateMinimized = 1, kStateMaximized = 2 };

// The top-level widget of a form.
class FormWindow : public QWidget {
    Q_OBJECT
public:
    explicit FormWindow(Form& form);
    Form& form() const { return form_; }

    // Whether the last two presses of a mouse button in the window both
    // landed on `widget` (the window itself, or one of its controls). Qt
    // makes a double click of two presses close in time and place wherever
    // they land; a double click counts for a control or the form only when
    // both of its presses are its own, not when the first one changed what
    // lies under the pointer (a picture shrunk by its first press).
    bool bothPressesOn(const QWidget* widget) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void watchPresses();

    Form& form_;
    // What the last two presses in the window landed on, the earlier first.
    QPointer<QWidget> pressedBefore_;
    QPointer<QWidget> pressedLast_;
};

struct FormDesign {
    std::string caption;
    BorderStyle border = BorderStyle::Sizable;
    bool controlBox = true;
    bool minButton = true;
    bool maxButton = true;
    double clientLeft = 0, clientTop = 0;      // twips, the client area's origin on the screen
    double clientWidth = 0, clientHeight = 0;  // twips
    ScaleMode scaleMode = kScaleTwips;
    QRgb backColor = qRgb(192, 192, 192);
    QRgb foreColor = qRgb(0, 0, 0);
    QImage icon;
    // A dialog box: a screen reader announces it as a dialog, and Esc
    // unloads it (as closing it would) when it has no cancel button.
    bool dialog = false;
};

class Form : public QObject {
    Q_OBJECT
public:
    Form(std::string name, const FormDesign& design);
    ~Form() override;

    const std::string& Name() const { return name_; }
    FormWindow* window() const { return window_.get(); }
    bool isDialog() const { return dialog_; }

    // A form's life: built, loaded (its Load event has run), shown at least
    // once, unloaded (gone for good; the next load builds a new form).
    enum class State { Built, Loaded, Shown, Unloaded };
    State state() const { return state_; }

    // Runs the Load event once; Show() loads first when needed.
    void Load();
    bool loaded() const { return state_ != State::Built; }
    void Show();
    void Hide();
    // Runs Unload (which may cancel); then the window closes and the form is
    // discarded. Returns false when the handler cancelled.
    bool Unload();
    bool unloaded() const { return state_ == State::Unloaded; }

    const std::string& Caption() const { return caption_; }
    void setCaption(const std::string& caption);

    // Outer position and size in twips.
    double Left() const;
    double Top() const;
    double Width() const;
    double Height() const;
    void setLeft(double twips);
    void setTop(double twips);
    void setWidth(double twips);
    void setHeight(double twips);
    void Move(double left, double top);

    // The client area in the form's scale unit.
    double ScaleWidth() const { return fromPixels(clientSize().width()); }
    double ScaleHeight() const { return fromPixels(clientSize().height()); }
    ScaleMode scaleModeValue() const { return scaleMode_; }
    void setScaleMode(ScaleMode mode) { scaleMode_ = mode; }
    QSize clientSize() const;

    int WindowState() const;
    void setWindowState(int state);
    bool Visible() const;
    void setVisible(bool visible);
    HWND hWnd() const { return handle_; }
    void SetFocus();

    Surface& client() { return *surface_; }
    const Surface& client() const { return *surface_; }
    QRgb BackColor() const { return surface_->BackColor(); }
    void setBackColor(QRgb color) { surface_->setBackColor(color); }
    bool AutoRedraw() const { return surface_->AutoRedraw(); }
    void setAutoRedraw(bool on) { surface_->setAutoRedraw(on); }
    HDC hDC() const { return surface_->hDC(); }

    // Unit conversion for the controls on this form.
    double fromPixels(int pixels) const;
    int toPixels(double units) const;

    // Events.
    std::function<void()> LoadEvent;
    std::function<void()> ResizeEvent;
    std::function<void(int& cancel)> UnloadEvent;
    std::function<void()> DblClickEvent;

    // The run time's side.
    void addControl(Control* control);
    const std::vector<Control*>& controls() const { return controls_; }
    void setDefaultButton(CommandButton* button) { defaultButton_ = button; }
    void setCancelButton(CommandButton* button) { cancelButton_ = button; }
    // Orders keyboard focus by tab index; called once the controls exist.
    void applyTabOrder();
    // The controls a person can reach with Tab, in tab-index order: shown,
    // enabled, taking the focus, and at least partly inside the client
    // area (the working controls below it are never reached).
    std::vector<Control*> tabStops() const;
    // The controls a person can see: shown, and at least partly inside the
    // client area; in the order they were made.
    std::vector<Control*> visibleControls() const;
    // The control that holds the keyboard focus, or nullptr.
    Control* focusedControl() const;

private:
    friend class FormWindow;
    void raiseResize();
    void applyWindowState(int state);
    void frameMayHaveChanged();
    void applyOuterRequest();
    QMargins margins() const;
    bool handleKey(QKeyEvent* event);
    bool focusNextStop(bool next);

    std::string name_;
    std::unique_ptr<FormWindow> window_;
    std::unique_ptr<Surface> surface_;
    std::string caption_;
    BorderStyle border_;
    ScaleMode scaleMode_;
    bool dialog_;
    HWND handle_ = 0;
    State state_ = State::Built;
    int lastState_ = kStateNormal;
    // The window state asked for while the window was hidden.
    std::optional<int> pendingState_;
    // The outer geometry the program asked for, in pixels; applied again
    // when the window manager's frame becomes known.
    std::optional<QRect> outerRequest_;
    QMargins appliedMargins_;
    std::vector<Control*> controls_;
    CommandButton* defaultButton_ = nullptr;
    CommandButton* cancelButton_ = nullptr;
};

}  // namespace kestrelle::forms
