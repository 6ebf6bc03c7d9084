#pragma once
// Which desktop the user's session runs, judged from the session's settings
// in this order: XDG_CURRENT_DESKTOP (a colon-separated list, first known
// entry wins, e.g. "ubuntu:GNOME"), XDG_SESSION_DESKTOP, DESKTOP_SESSION,
// SWAYSOCK, then DISPLAY for plain X11. A Wayland session with no X display
// and no known desktop has nothing this program can draw on.

#include "platform/host/host.h"

#include <string>

namespace kestrelle::wallpaper {

enum class Desktop { Gnome, Cinnamon, Mate, Plasma, Xfce, Lxqt, Sway, PlainX11, None };

Desktop detectDesktop(const Host& facts);

// "GNOME", "Cinnamon", ..., "plain X11", "none": the adapters' names.
std::string desktopName(Desktop desktop);

}  // namespace kestrelle::wallpaper
