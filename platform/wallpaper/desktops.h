// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktops the program knows, one row each: its id, the names a session
// gives it, the setting only its session has, the name the user reads and
// the adapter that sets its wallpaper. Detection (session.cpp), the names in
// messages and the choice of adapter (adapter.cpp) all read this table, so a
// new desktop is a new row and its adapter.

#include "platform/wallpaper/adapter.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelle::wallpaper {

struct Desktop;

// The desktop a session runs, and the name to show the user: the desktop's
// own name as the session gives it ("labwc", "Weston"), or the row's.
struct Session {
    const Desktop* desktop = nullptr;
    std::string name;
};

// What an adapter is made from.
struct AdapterContext {
    const Host& facts;
    const SessionTools& tools;  // with the screen probe filled in
    const Session& session;
};

struct Desktop {
    // A short fixed word for tests and logs ("gnome", "plain-x11").
    std::string_view id;
    // What detects it in XDG_CURRENT_DESKTOP (each entry) and in the session
    // names: lower-case prefixes of the name, which is taken without a
    // session file's folder and without an "X-" in front ("gnome" detects
    // "ubuntu:GNOME"'s second entry, "gnome-xorg" and "X-GNOME").
    std::vector<std::string_view> names;
    // A setting that detects it when no name does: a compositor's socket
    // ("SWAYSOCK"), or the display itself for the fallbacks at the end.
    std::string_view socket;
    // The name the user reads ("KDE Plasma"). For a row that stands for a
    // kind of session rather than one desktop (any layer-shell compositor),
    // the session's own name is read instead, and this one only when the
    // session gives none.
    std::string_view displayName;
    bool sessionNamesIt = false;
    std::unique_ptr<Adapter> (*adapter)(const AdapterContext& context) = nullptr;
};

// Every row, in the order detection tries them: first by name (each entry
// of XDG_CURRENT_DESKTOP in turn, then XDG_SESSION_DESKTOP, then
// DESKTOP_SESSION), then by socket in row order. The last row, which nothing
// detects, is the session without a display.
const std::vector<Desktop>& desktops();

}  // namespace kestrelle::wallpaper
