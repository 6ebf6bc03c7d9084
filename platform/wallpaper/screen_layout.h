// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The screen the desktop draws on, as the X server describes it: its size,
// its monitors with their RandR names, and the number of workspaces the
// window manager keeps. Desktops that cannot draw the classic placement
// themselves get a picture composed for this screen.

#include "platform/common/result.h"

#include <QRect>
#include <QSize>

#include <functional>
#include <string>
#include <vector>

namespace kestrelle::wallpaper {

struct Monitor {
    QRect rect;
    std::string name;  // the RandR output name ("eDP-1", "HDMI-A-1"; "screen" on Xvfb)
};

struct ScreenLayout {
    QSize size;
    std::vector<Monitor> monitors;  // none when RandR is missing
    int workspaces = 1;             // _NET_NUMBER_OF_DESKTOPS, 1 when unset
    // WM_CLASS of a window of type _NET_WM_WINDOW_TYPE_DESKTOP, when one
    // covers the root window (a desktop that draws its own background).
    std::string desktopWindow;
    // The largest width and the largest height any output can take (the
    // modes RandR lists for it); empty when unknown.
    QSize largestMode = {};
};

// Reads the layout; tests pass a fixed one.
using ScreenProbe = std::function<Result<ScreenLayout>()>;

// The layout of the X display (DISPLAY's form; empty for Xlib's default),
// read over a connection of its own.
Result<ScreenLayout> readX11Layout(const std::string& display);

}  // namespace kestrelle::wallpaper
