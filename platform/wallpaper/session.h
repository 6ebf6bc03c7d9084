// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which desktop the user's session runs, judged from the session's settings
// in this order: XDG_CURRENT_DESKTOP (a colon-separated list, first known
// entry wins, e.g. "ubuntu:GNOME"), XDG_SESSION_DESKTOP, DESKTOP_SESSION,
// then the compositors' own sockets (SWAYSOCK, HYPRLAND_INSTANCE_SIGNATURE),
// then WAYLAND_DISPLAY, then DISPLAY for plain X11.
//
// The session decides, never the windowing platform of the program's own
// windows: under a Wayland compositor the program's windows may run through
// Xwayland (DISPLAY is set there too), but the root window of a rootless
// Xwayland is seen by nobody, so a Wayland session this program does not
// know is reported as not supported instead of being taken for X11.

#include "platform/host/host.h"

#include <string>

namespace kestrelle::wallpaper {

enum class Desktop {
    Gnome,
    Cinnamon,
    Mate,
    Plasma,
    Xfce,
    Lxqt,
    Sway,
    Hyprland,
    LayerShell,  // another wlroots-style compositor: labwc, wayfire, river, niri
    PlainX11,
    Unsupported,  // a desktop or compositor without an adapter
    None,         // no display at all
};

struct Session {
    Desktop desktop = Desktop::None;
    // The name to show the user: the desktop's own name as the session gives
    // it ("labwc", "Hyprland", "Deepin"), or the adapter's name.
    std::string name;
};

Session detectSession(const Host& facts);
Desktop detectDesktop(const Host& facts);

// "GNOME", "Cinnamon", ..., "plain X11", "none": the adapters' names.
std::string desktopName(Desktop desktop);

}  // namespace kestrelle::wallpaper
