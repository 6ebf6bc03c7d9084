// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Window handles and device-context handles: small integers that stand for
// the run time's windows, controls and drawing surfaces, as the classic
// functions take them.

#include <QImage>
#include <QRgb>

class QWidget;

namespace kestrelle::forms {

class Surface;

using HWND = int;
using HDC = int;

HWND registerWindow(QWidget* widget);
void unregisterWindow(HWND handle);
QWidget* windowFromHandle(HWND handle);
// The handle of the widget or of its nearest registered ancestor; 0 if none.
HWND handleFromWindow(const QWidget* widget);

// The keyboard focus as the classic system knew it: the widget that has it,
// or, while none of the program's windows is active (Qt then keeps no focus
// widget), the one it was last given to, where it stays its window's focus.
void focusGiven(QWidget* widget);
QWidget* focusedWidget();

// A device context draws into one image of a surface: its retained image, or
// what it shows on the screen.
struct DeviceContext {
    Surface* surface = nullptr;
    bool screen = false;
};
HDC registerContext(Surface* surface, bool screen);
void unregisterContext(HDC handle);
// The context behind a handle; nullptr for a stale or unknown handle.
const DeviceContext* contextFromHandle(HDC handle);

}  // namespace kestrelle::forms
