// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/handles.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <unordered_map>

namespace kestrelle::forms {
namespace {
// Hands out integer handles for widgets and drawing contexts, resolves them back, and remembers
// the widget last given the focus. All handles live in one shared registry. Each counter moves on
// by 4 and no number is taken back, so an unregistered handle finds nothing rather than a newer
// window.
struct Registry {
    std::unordered_map<int, QPointer<QWidget>> windows;
    std::unordered_map<int, DeviceContext> contexts;
    int nextWindow = 0x1000;
    int nextContext = 0x4000;
};
Registry& registry() {
    static Registry r;
    return r;
}
}  // namespace

namespace {
QPointer<QWidget>& lastFocusGiven() {
    static QPointer<QWidget> widget;
    return widget;
}
}  // namespace

void focusGiven(QWidget* widget) { lastFocusGiven() = widget; }

QWidget* focusedWidget() {
    if (QWidget* focus = QApplication::focusWidget()) return focus;
    QWidget* given = lastFocusGiven().data();
    // The remembered widget counts only while its own top-level window still names it as focus
    // widget.
    if (given && given->window()->focusWidget() == given) return given;
    return nullptr;
}

HWND registerWindow(QWidget* widget) {
    auto& r = registry();
    const int handle = r.nextWindow;
    r.nextWindow += 4;
    r.windows[handle] = widget;
    widget->setProperty("kestrelle.hwnd", handle);
    return handle;
}

void unregisterWindow(HWND handle) { registry().windows.erase(handle); }

QWidget* windowFromHandle(HWND handle) {
    auto& r = registry();
    auto it = r.windows.find(handle);
    // A widget destroyed without being unregistered leaves its entry behind, but its QPointer has
    // turned null, so callers get nullptr.
    return it == r.windows.end() ? nullptr : it->second.data();
}

HWND handleFromWindow(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property("kestrelle.hwnd");
        if (v.isValid()) return v.toInt();
    }
    return 0;
}

HDC registerContext(Surface* surface, bool screen) {
    auto& r = registry();
    const int handle = r.nextContext;
    r.nextContext += 4;
    r.contexts[handle] = DeviceContext{surface, screen};
    return handle;
}

void unregisterContext(HDC handle) { registry().contexts.erase(handle); }

const DeviceContext* contextFromHandle(HDC handle) {
    auto& r = registry();
    auto it = r.contexts.find(handle);
    // The pointer leads into the map: it survives later registrations, since unordered_map keeps
    // its elements in place, but not the unregistering of this handle.
    return it == r.contexts.end() ? nullptr : &it->second;
}

}  // namespace kestrelle::forms
