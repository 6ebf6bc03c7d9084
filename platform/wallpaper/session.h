// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which desktop the user's session runs, judged from the session's settings
// against the table of desktops (desktops.h), in this order:
// XDG_CURRENT_DESKTOP (a colon-separated list, first known entry wins, e.g.
// "ubuntu:GNOME"), XDG_SESSION_DESKTOP, DESKTOP_SESSION, then the
// compositors' own sockets (SWAYSOCK, HYPRLAND_INSTANCE_SIGNATURE), then
// WAYLAND_DISPLAY, then DISPLAY for plain X11.
//
// The session decides, never the windowing platform of the program's own
// windows: under a Wayland compositor the program's windows may run through
// Xwayland (DISPLAY is set there too), but the root window of a rootless
// Xwayland is seen by nobody, so a Wayland session this program does not
// know is reported as not supported instead of being taken for X11.

#include "platform/host/host.h"
#include "platform/wallpaper/desktops.h"

namespace kestrelle::wallpaper {

// Never without a desktop: a session that names none and has no display is
// the table's last row.
Session detectSession(const Host& facts);

}  // namespace kestrelle::wallpaper
