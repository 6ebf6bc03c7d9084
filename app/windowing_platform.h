// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The windowing platform of the program's own windows, chosen before the
// QApplication exists.
//
// The classic program places its windows, keeps the main window above the
// others on request, stacks the viewer under it and asks which window is
// active; a native Wayland client can do none of that. So where an X server
// is reachable (Xwayland under a Wayland compositor sets DISPLAY), the
// windows run through it on Qt's xcb platform. KESTRELLE_QPA=wayland asks for
// native Wayland, and Qt's own -platform or QT_QPA_PLATFORM wins over both; on native
// Wayland the program says once, in its log, what is missing. The wallpaper
// does not depend on this: it follows the session (see
// platform/wallpaper/session.h).
//
// Also here: without a session bus, the first D-Bus call of Qt (the
// accessibility bridge) makes libdbus start a bus of its own through
// `dbus-launch --autolaunch`, which outlives the program. When no bus runs
// (no DBUS_SESSION_BUS_ADDRESS, no XDG_RUNTIME_DIR/bus, no bus autolaunched
// for this display by another program) the program goes without one.

#include <map>
#include <optional>
#include <string>

namespace kestrelle {

struct WindowingFacts {
    std::map<std::string, std::string> environment;  // the variables named above, when set
    bool displayReachable = false;   // an X server answers at DISPLAY
    bool sessionBusFound = false;    // a session bus runs for libdbus to find
};

struct WindowingChoice {
    // The value for QT_QPA_PLATFORM; none leaves the choice to the start of
    // the program (which tries X and says when no display answers).
    std::optional<std::string> platform;
    // DBUS_SESSION_BUS_ADDRESS is set to "disabled:" so that libdbus starts no bus.
    bool keepDBusFromAutolaunching = false;
};

WindowingChoice chooseWindowing(const WindowingFacts& facts);

// Reads the facts from the process environment and the X server, applies
// the choice, and arranges for the note about native Wayland once the
// QApplication is up. Call first thing in main(). Qt's options on the
// command line count as the settings they stand for: -platform as
// QT_QPA_PLATFORM, -display as DISPLAY.
void prepareWindowingPlatform(const std::string& platformOption = {}, const std::string& displayOption = {});

// The sentence logged on native Wayland.
std::string nativeWaylandNote();

}  // namespace kestrelle
