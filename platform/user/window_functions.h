// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// USER functions on windows: stacking order, the active window, the keyboard
// focus and the messages the program sends to its list boxes.

#include "platform/forms/handles.h"

#include <cstdint>

namespace kestrelle {

using forms::HWND;

inline constexpr int HWND_TOPMOST = -1;
inline constexpr int HWND_NOTOPMOST = -2;
inline constexpr int SWP_NOSIZE = 0x0001;
inline constexpr int SWP_NOMOVE = 0x0002;
inline constexpr int LB_RESETCONTENT = 0x0405;

// Changes a top-level window's stacking class (HWND_TOPMOST or
// HWND_NOTOPMOST) and, unless the flags say otherwise, its position and size
// in pixels. Returns nonzero on success; 0 for a window that is not one of
// the program's, or an order that nothing keeps here (the host's
// setTopmost failed), which still moves and sizes the window.
int SetWindowPos(HWND window, int insertAfter, int x, int y, int width, int height, int flags);
// The program's own active top-level window, 0 when another application is active.
HWND GetActiveWindow();
// The window (control) with the keyboard focus, 0 when none of the program's has it.
HWND GetFocus();
// Moves the keyboard focus; returns the window that had it.
HWND SetFocus(HWND window);
// LB_RESETCONTENT empties a list box; other messages are not handled (0).
std::int32_t SendMessage(HWND window, int message, int wParam, std::int32_t lParam);

}  // namespace kestrelle
