// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/form.h"

#include "platform/forms/command_button.h"
#include "platform/forms/control.h"
#include "platform/forms/classic_face.h"
#include "platform/forms/runtime.h"
#include "platform/forms/twips.h"
#include "platform/host/host.h"

#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>

namespace kestrelle::forms {

namespace {
// Runs a form on top of a Qt top-level window. FormWindow receives the Qt events and passes them
// to its Form, which owns the window and its drawing surface and runs the program's handlers
// through runHandler. The state goes from Built through Loaded and Shown to Unloaded and decides
// which events reach those handlers. Qt places the client area in pixels while callers give the
// outer frame in twips, so a requested geometry is held until the frame's margins are known. Tab
// movement follows the controls' tab indexes.
Qt::WindowFlags flagsFor(const FormDesign& d) {
    Qt::WindowFlags f = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (d.border == BorderStyle::None) return Qt::Window | Qt::FramelessWindowHint;
    if (d.controlBox) {
        f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (d.minButton) f |= Qt::WindowMinimizeButtonHint;
        if (d.maxButton) f |= Qt::WindowMaximizeButtonHint;
    }
    return f;
}
// A form without a border counts as fixed too, so its size is locked as well.
bool fixedBorder(BorderStyle b) { return b != BorderStyle::Sizable; }
}  // namespace

// --- FormWindow ---

FormWindow::FormWindow(Form& form) : QWidget(nullptr), form_(form) {
    // Qt then does not erase the background first, so paintEvent has to cover the whole exposed
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FormWindow::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    form_.surface_->paint(p, QPoint(0, 0), event->rect());
}

void FormWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The surface takes the new size before the Resize handler runs, so the handler draws on a
    // surface that already fits.
    form_.surface_->setClientSize(size());
    form_.frameMayHaveChanged();
    if (isVisible()) form_.raiseResize();
}

void FormWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    form_.frameMayHaveChanged();
}

void FormWindow::watchPresses() {
    // Every press in the window passes its window (QWindow) before Qt hands
    // it to the widget under the pointer; installing twice is installing once.
    if (QWindow* handle = windowHandle()) handle->installEventFilter(this);
}

bool FormWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && event->type() == QEvent::MouseButtonPress) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        // childAt gives null over bare client area; the window itself then stands for the form.
        QWidget* target = childAt(at);
        pressedBefore_ = pressedLast_;
        pressedLast_ = target ? target : this;
    }
    // The press is only noted, not consumed, so it still reaches the widget under the pointer.
    return QWidget::eventFilter(watched, event);
}

bool FormWindow::bothPressesOn(const QWidget* widget) const {
    // After presses on A, B and B the pair is B and B, so B gets its double click; after A and B
    // neither does. The pointers are QPointers, so a deleted widget becomes null and cannot match.
    return widget && pressedBefore_ == widget && pressedLast_ == widget;
}

void FormWindow::showEvent(QShowEvent* event) {
    watchPresses();
    QWidget::showEvent(event);
    form_.frameMayHaveChanged();
    // A form gets Resize when it is first shown: Qt delivers the window's
    // first size while it is still hidden, which resizeEvent passes over.
    if (form_.state_ == Form::State::Loaded) {
        // Set before the handler runs, so hiding and showing the form from inside it does not
        // raise this first Resize again.
        form_.state_ = Form::State::Shown;
        form_.raiseResize();
    }
}

void FormWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        const int state = form_.WindowState();
        // Other changes of Qt's window state leave this value the same and raise nothing.
        // setWindowState also records here what it asked of a hidden window, so applying that
        // state in Show is not taken for a new change.
        if (state != form_.lastState_) {
            form_.lastState_ = state;
            // A hidden window that is set back to normal (the viewer once it
            // has hidden itself on being minimised) gets no Resize: its
            // handler would show it again behind the minimised main window.
            if (isVisible()) form_.raiseResize();
        }
    }
}

void FormWindow::closeEvent(QCloseEvent* event) {
    // Unload sets Unloaded before it closes the window, so its own close is let through. Any other
    // close is refused and turned into Unload, whose handler may cancel it.
    if (form_.state_ == Form::State::Unloaded || programEnded()) {
        event->accept();
        return;
    }
    event->ignore();
    form_.Unload();
}

void FormWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    QWidget::mouseDoubleClickEvent(event);
    if (form_.DblClickEvent && bothPressesOn(this)) runHandler(form_.DblClickEvent);
}

bool FormWindow::event(QEvent* event) {
    // Qt passes a key the focused control ignored up to its window, so Enter and Esc are tried
    // here before Qt's own key handling.
    if (event->type() == QEvent::KeyPress && form_.handleKey(static_cast<QKeyEvent*>(event))) return true;
    const bool handled = QWidget::event(event);
    // A window activated with nothing focused starts at its first tab stop.
    if (event->type() == QEvent::WindowActivate && !focusWidget()) form_.focusNextStop(true);
    return handled;
}

bool FormWindow::focusNextPrevChild(bool next) { return form_.focusNextStop(next); }

// --- Form ---

Form::Form(std::string name, const FormDesign& design)
    : name_(std::move(name)),
      caption_(design.caption),
      border_(design.border),
      scaleMode_(design.scaleMode),
      dialog_(design.dialog) {
    window_ = std::make_unique<FormWindow>(*this);
    window_->setObjectName(QString::fromStdString(name_));
    window_->setWindowFlags(flagsFor(design));
    window_->setWindowTitle(QString::fromStdString(caption_));
    if (!design.icon.isNull()) window_->setWindowIcon(QIcon(QPixmap::fromImage(design.icon)));
    // Set before the surface is made, as the surface copies its starting font from the window
    // below.
    window_->setFont(classicFont(8.25, true));
    surface_ = std::make_unique<Surface>(*window_);
    surface_->setBackColor(design.backColor);
    surface_->setForeColor(design.foreColor);
    surface_->setFont(window_->font());
    // The design gives the client area's place, which is what setGeometry takes, so no frame
    // margins are added here, unlike in applyOuterRequest.
    const QRect client(twipsToPixels(design.clientLeft), twipsToPixels(design.clientTop),
                       twipsToPixels(design.clientWidth), twipsToPixels(design.clientHeight));
    window_->setGeometry(client);
    if (fixedBorder(border_)) window_->setFixedSize(client.size());
    surface_->setClientSize(client.size());
    handle_ = registerWindow(window_.get());
    WindowDecorations decorations;
    // The minimise and maximise boxes depend on the system menu: with controlBox false and
    // minButton true the form gets neither, matching flagsFor.
    decorations.systemMenu = design.controlBox && design.border != BorderStyle::None;
    decorations.minimizeBox = decorations.systemMenu && design.minButton;
    decorations.maximizeBox = decorations.systemMenu && design.maxButton;
    decorations.resizable = !fixedBorder(border_);
    // Where the window manager cannot be asked, the form has the frame it
    // gives; the form's own behaviour does not depend on its buttons.
    if (design.border != BorderStyle::None) (void)host().decorate(*window_, decorations);
}

Form::~Form() {
    // The handle is withdrawn while the window still exists. The members go after this body in
    // reverse order of declaration, so surface_ is destroyed before the window_ it was built on;
    // keep that order in the class.
    unregisterWindow(handle_);
    // Controls are children of the window and go with it.
    controls_.clear();
}

void Form::addControl(Control* control) { controls_.push_back(control); }

void Form::applyTabOrder() {
    std::vector<Control*> order;
    for (Control* c : controls_) {
        if (c->widget()->focusPolicy() & Qt::TabFocus) order.push_back(c);
    }
    // Stable, so controls with equal tab indexes keep the order in which they were added.
    std::stable_sort(order.begin(), order.end(),
                     [](const Control* a, const Control* b) { return a->TabIndex() < b->TabIndex(); });
    // Links neighbours in pairs: for A, B and C with indexes 2, 0 and 1 it links B to C, then C to
    // A.
    for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1]->widget(), order[i]->widget());
}

std::vector<Control*> Form::visibleControls() const {
    const QRect client(QPoint(0, 0), window_->size());
    std::vector<Control*> visible;
    for (Control* c : controls_) {
        QWidget* w = c->widget();
        // isVisibleTo asks whether the control would show if the window did, so this also works
        // while the form is hidden.
        if (w->isVisibleTo(window_.get()) && client.intersects(w->geometry())) visible.push_back(c);
    }
    return visible;
}

std::vector<Control*> Form::tabStops() const {
    std::vector<Control*> stops;
    for (Control* c : visibleControls()) {
        QWidget* w = c->widget();
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled()) stops.push_back(c);
    }
    std::stable_sort(stops.begin(), stops.end(),
                     [](const Control* a, const Control* b) { return a->TabIndex() < b->TabIndex(); });
    return stops;
}

Control* Form::focusedControl() const {
    // The focus may sit on a widget inside a control, so the search climbs the parents until one
    // carries the property that names its Control.
    for (QWidget* w = window_->focusWidget(); w && w != window_.get(); w = w->parentWidget()) {
        if (auto* c = qobject_cast<Control*>(w->property("kestrelle.control").value<QObject*>())) return c;
    }
    return nullptr;
}

bool Form::focusNextStop(bool next) {
    const std::vector<Control*> stops = tabStops();
    if (stops.empty()) return false;
    const Control* current = focusedControl();
    // The starting value is the wrap-round: with stops 1, 3 and 5, Tab from 3 finds 5, while Tab
    // from 5 finds nothing higher and keeps 1. The current control need not be a stop itself,
    // since only its index is compared.
    Control* target = next ? stops.front() : stops.back();
    if (current) {
        // The next stop after the current control's tab index, round the end.
        if (next) {
            for (Control* c : stops) {
                if (c->TabIndex() > current->TabIndex()) {
                    target = c;
                    break;
                }
            }
        } else {
            for (auto it = stops.rbegin(); it != stops.rend(); ++it) {
                if ((*it)->TabIndex() < current->TabIndex()) {
                    target = *it;
                    break;
                }
            }
        }
    }
    target->widget()->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void Form::Load() {
    if (state_ != State::Built) return;
    // Advanced before the handler runs, so a Load handler that calls Load or Show does not start
    // itself again.
    state_ = State::Loaded;
    if (LoadEvent) runHandler(LoadEvent);
}

void Form::Show() {
    Load();
    // The Load handler may have unloaded the form or ended the program, and then nothing must be
    // shown.
    if (state_ == State::Unloaded || programEnded()) return;
    // A state asked for while the window was hidden is applied before it appears. It is cleared
    // first, so WindowState reports the window's real state from here on.
    if (pendingState_) {
        const int state = *pendingState_;
        pendingState_.reset();
        applyWindowState(state);
    }
    if (window_->isMinimized()) window_->showMinimized();
    else window_->show();
    window_->raise();
    // A form held in another window (form_holder.h) shows with it.
    if (QWidget* holder = window_->window(); holder != window_.get()) holder->show();
}

void Form::Hide() { window_->hide(); }

bool Form::Unload() {
    if (state_ == State::Unloaded) return true;
    int cancel = 0;
    if (UnloadEvent) runHandler([&] { UnloadEvent(cancel); });
    // If the handler ended the program, this reports success and leaves the window and state
    // alone.
    if (programEnded()) return true;
    if (cancel != 0) return false;
    // Set only once the handler has not cancelled; a cancelled unload leaves the form usable as
    // before.
    state_ = State::Unloaded;
    window_->close();
    // When the unload began in closeEvent, that event was ignored, so hiding takes the window off
    // the screen. The deletion waits for the event loop because the form's own window code may
    // still be running.
    window_->hide();
    deleteLater();
    return true;
}

void Form::setCaption(const std::string& caption) {
    caption_ = caption;
    window_->setWindowTitle(QString::fromStdString(caption));
}

QMargins Form::margins() const { return host().frameMargins(*window_); }

// The outer edge lies outside the client area: with the client at x 104 and a left margin of 4,
// the frame starts at pixel 100.
double Form::Left() const { return pixelsToTwips(window_->geometry().x() - margins().left()); }
double Form::Top() const { return pixelsToTwips(window_->geometry().y() - margins().top()); }
double Form::Width() const {
    const QMargins m = margins();
    return pixelsToTwips(window_->geometry().width() + m.left() + m.right());
}
double Form::Height() const {
    const QMargins m = margins();
    return pixelsToTwips(window_->geometry().height() + m.top() + m.bottom());
}

void Form::setLeft(double twips) {
    // Each setter asks for a whole outer rectangle, taking the sides it does not change from the
    // present geometry.
    outerRequest_ = QRect(twipsToPixels(twips), twipsToPixels(Top()), twipsToPixels(Width()), twipsToPixels(Height()));
    applyOuterRequest();
}
void Form::setTop(double twips) {
    outerRequest_ = QRect(twipsToPixels(Left()), twipsToPixels(twips), twipsToPixels(Width()), twipsToPixels(Height()));
    applyOuterRequest();
}
void Form::setWidth(double twips) {
    outerRequest_ = QRect(twipsToPixels(Left()), twipsToPixels(Top()), twipsToPixels(twips), twipsToPixels(Height()));
    applyOuterRequest();
}
void Form::setHeight(double twips) {
    outerRequest_ = QRect(twipsToPixels(Left()), twipsToPixels(Top()), twipsToPixels(Width()), twipsToPixels(twips));
    applyOuterRequest();
}
void Form::Move(double left, double top) {
    outerRequest_ = QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(Width()), twipsToPixels(Height()));
    applyOuterRequest();
}

void Form::applyOuterRequest() {
    if (!outerRequest_) return;
    const QMargins m = margins();
    // Noted before the geometry changes, because the resize and move events that follow call
    // frameMayHaveChanged, which would otherwise see different margins and apply the request
    // again.
    appliedMargins_ = m;
    const QRect& o = *outerRequest_;
    // An outer width of 300 with margins of 4 on both sides leaves a client width of 292; a
    // request smaller than the frame still leaves 1 pixel. The rectangle is worked out in full
    // here, since the events raised below may reset outerRequest_.
    const QRect client(o.x() + m.left(), o.y() + m.top(), std::max(1, o.width() - m.left() - m.right()),
                       std::max(1, o.height() - m.top() - m.bottom()));
    // The old fixed size would otherwise limit what setGeometry can do, so the limits move first.
    if (fixedBorder(border_)) window_->setFixedSize(client.size());
    window_->setGeometry(client);
}

void Form::frameMayHaveChanged() {
    // The window manager's frame is known only once it has framed the
    // window; the outer geometry asked for before then is applied again.
    if (!outerRequest_ || !window_->isVisible()) return;
    const QMargins m = margins();
    // If the request was applied with no margins and the frame then turns out 4 wide and 24 high
    // at the top, the client area moves in by that much and the outer corner lands where it was
    // asked for.
    if (m != appliedMargins_) applyOuterRequest();
    // Once the real frame has been allowed for, the request is done with: a
    // later move by the user stays where the user put it.
    if (!m.isNull()) outerRequest_.reset();
}

QSize Form::clientSize() const { return window_->size(); }

int Form::WindowState() const {
    // For a hidden window the state waiting for its next showing is reported, so a caller reads
    // back what it set.
    if (pendingState_) return *pendingState_;
    const Qt::WindowStates s = window_->windowState();
    // Qt can hold both flags for a maximised window that was minimised; it counts as minimised.
    if (s & Qt::WindowMinimized) return kStateMinimized;
    if (s & Qt::WindowMaximized) return kStateMaximized;
    return kStateNormal;
}

void Form::setWindowState(int state) {
    // A hidden window keeps the state for its next showing: on X, taking a
    // hidden window out of the minimised state would map it again.
    if (!window_->isVisible()) {
        pendingState_ = state;
        lastState_ = state;
        return;
    }
    applyWindowState(state);
}

void Form::applyWindowState(int state) {
    // Only these two flags are replaced, the others being kept; a value that is neither minimised
    // nor maximised gives a normal window.
    Qt::WindowStates s = window_->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (state == kStateMinimized) s |= Qt::WindowMinimized;
    if (state == kStateMaximized) s |= Qt::WindowMaximized;
    window_->setWindowState(s);
}

bool Form::Visible() const { return window_->isVisible(); }

void Form::setVisible(bool visible) {
    if (visible) Show();
    else Hide();
}

void Form::SetFocus() {
    window_->raise();
    window_->activateWindow();
    // The window remembers its last focused child even while inactive, so that control gets the
    // focus back; otherwise the first tab stop does.
    if (QWidget* w = window_->focusWidget()) w->setFocus(Qt::ActiveWindowFocusReason);
    else focusNextStop(true);
}

double Form::fromPixels(int pixels) const {
    // Every scale mode other than twips is treated as pixels, here and in toPixels.
    return scaleMode_ == kScaleTwips ? pixelsToTwips(pixels) : static_cast<double>(pixels);
}
int Form::toPixels(double units) const {
    return scaleMode_ == kScaleTwips ? twipsToPixels(units) : roundHalfEven(units);
}

void Form::raiseResize() {
    // Nothing is raised before Load has begun or after the unload, so a Resize handler does not
    // run on a form that has not started loading.
    if ((state_ == State::Loaded || state_ == State::Shown) && ResizeEvent) runHandler(ResizeEvent);
}

bool Form::handleKey(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // A focused push button takes Enter ahead of the default button.
        if (auto* focused = qobject_cast<QPushButton*>(window_->focusWidget())) {
            focused->click();
            return true;
        }
        // With a disabled default button the key counts as unhandled and goes on to Qt.
        if (defaultButton_ && defaultButton_->Enabled()) {
            defaultButton_->press();
            return true;
        }
    } else if (key == Qt::Key_Escape && cancelButton_ && cancelButton_->Enabled()) {
        cancelButton_->press();
        return true;
    } else if (key == Qt::Key_Escape && dialog_ && !cancelButton_) {
        // Unloading deletes the form later, not under this event.
        Unload();
        return true;
    }
    return false;
}

}  // namespace kestrelle::forms
