// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading the screen layout over an open Xlib connection (for the adapters
// that already hold one); readX11Layout in screen_layout.h opens its own.

#include "platform/wallpaper/screen_layout.h"

struct _XDisplay;

namespace kestrelle::wallpaper {

// The first screen's size, RandR monitors with their output names, the
// window manager's workspace count and any desktop window.
ScreenLayout readLayout(_XDisplay* display);

}  // namespace kestrelle::wallpaper
