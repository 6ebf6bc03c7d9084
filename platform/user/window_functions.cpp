// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/user/window_functions.h"

#include "platform/forms/list_box.h"
#include "platform/host/host.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

namespace kestrelle {

// Carries classic window calls over to Qt widgets: forms turns a handle into a widget and back,
// and the host handles stacking and the active window. A handle that finds no widget makes
// SetWindowPos and SendMessage return 0 at once.
int SetWindowPos(HWND window, int insertAfter, int x, int y, int width, int height, int flags) {
    QWidget* widget = forms::windowFromHandle(window);
    if (!widget) return 0;
    // The handle may be a control's; what is stacked, moved and sized is the window holding it.
    QWidget* top = widget->window();
    Status ordered;
    if (insertAfter == HWND_TOPMOST) ordered = host().setTopmost(*top, true);
    else if (insertAfter == HWND_NOTOPMOST) ordered = host().setTopmost(*top, false);
    if (!(flags & SWP_NOMOVE)) top->move(x, y);
    if (!(flags & SWP_NOSIZE)) top->resize(width, height);
    return ordered ? 1 : 0;
}

HWND GetActiveWindow() {
    QWidget* active = host().activeWindow();
    return active ? forms::handleFromWindow(active) : 0;
}

HWND GetFocus() {
    QWidget* focus = forms::focusedWidget();
    return focus ? forms::handleFromWindow(focus) : 0;
}

HWND SetFocus(HWND window) {
    // Must be read before setFocus, which may already change what GetFocus reports.
    const HWND previous = GetFocus();
    if (QWidget* widget = forms::windowFromHandle(window)) {
        widget->setFocus(Qt::OtherFocusReason);
        forms::focusGiven(widget);
    }
    return previous;
}

std::int32_t SendMessage(HWND window, int message, int wParam, std::int32_t lParam) {
    (void)wParam;
    (void)lParam;
    QWidget* widget = forms::windowFromHandle(window);
    if (!widget) return 0;
    // The list box hangs on the widget as a property; a widget without it, or with another
    // control, gives null here and the message is ignored.
    auto* control = qobject_cast<forms::ListBox*>(widget->property("kestrelle.control").value<QObject*>());
    if (message == LB_RESETCONTENT && control) {
        control->Clear();
        return 0;
    }
    return 0;
}

}  // namespace kestrelle
