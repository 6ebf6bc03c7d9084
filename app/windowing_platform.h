// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The windowing platform of the program's own windows, chosen before the
// QApplication exists.
//
// The classic program places its windows, keeps the main window above the
// others on request, stacks the viewer under it and asks which window is
// active; a native Wayland client can neither place its windows nor keep one
// above the others. So where an X server is reachable (Xwayland under a
// Wayland compositor sets DISPLAY), the windows run through it on Qt's xcb
// platform. KESTRELLE_QPA=wayland asks for native Wayland, and Qt's own
// -platform or QT_QPA_PLATFORM wins over both. On native Wayland the
// compositor places every window (sway centres each, the viewer behind the
// main window), so the two share one window there, the viewer under the main
// window, and a note under them (and once in the log) says what does not
// work. The wallpaper does not depend on this: it follows the session (see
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

// Whether the program places its own top-level windows on the platform the
// application runs on: not on native Wayland. Call once the QApplication is up.
bool programPlacesWindows();

// The note shown under the windows, and logged, on native Wayland.
std::string nativeWaylandNote();

}  // namespace kestrelle
