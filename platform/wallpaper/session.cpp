// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wallpaper/session.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

namespace kestrelle::wallpaper {
namespace {

// Maps the session's settings to one Desktop value and a name to show. detectSession tries the
// settings in turn and returns at the first that decides; desktop names go through fromName, which
// drops folders, upper case and an "x-" prefix before it compares beginnings. Sockets and displays
// are consulted only when no setting holds a known name.
std::string lower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// A setting that is present but empty counts as unset, so detection moves on to the next one.
std::optional<std::string> nonEmpty(const Host& facts, const std::string& name) {
    auto value = facts.setting(name);
    if (!value || value->empty()) return std::nullopt;
    return value;
}

// A session name without a session file's folder ("/usr/share/xsessions/plasma").
std::string_view baseName(std::string_view name) {
    if (auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    return name;
}

// One entry of XDG_CURRENT_DESKTOP, or a session name ("gnome-xorg",
// "plasmawayland", "budgie-desktop", "/usr/share/xsessions/plasma").
std::optional<Desktop> fromName(std::string_view raw) {
    std::string name = lower(baseName(raw));
    // This has to follow the lowering: "X-Cinnamon" becomes "x-cinnamon" and then "cinnamon".
    if (name.starts_with("x-")) name.erase(0, 2);
    // Comparing beginnings lets "plasmawayland" and "gnome-xorg" match without listing each
    // variant.
    auto is = [&](std::string_view prefix) { return name.starts_with(prefix); };
    // Budgie and Unity draw their desktop from GNOME's background settings.
    if (is("gnome") || is("ubuntu") || is("budgie") || is("unity")) return Desktop::Gnome;
    if (is("cinnamon")) return Desktop::Cinnamon;
    if (is("mate")) return Desktop::Mate;
    if (is("kde") || is("plasma")) return Desktop::Plasma;
    if (is("xfce")) return Desktop::Xfce;
    if (is("lxqt")) return Desktop::Lxqt;
    if (is("sway")) return Desktop::Sway;
    if (is("hyprland")) return Desktop::Hyprland;
    // Compositors that take a background client on the layer-shell protocol.
    if (is("labwc") || is("wayfire") || is("river") || is("niri")) return Desktop::LayerShell;
    return std::nullopt;
}

// The first entry of a colon-separated list.
std::string firstEntry(std::string_view list) { return std::string(list.substr(0, list.find(':'))); }

}  // namespace

Session detectSession(const Host& facts) {
    // Builds the result with the name to show: "labwc" stays as the session spells it, while
    // "ubuntu" becomes "GNOME".
    auto named = [](Desktop desktop, std::string_view raw) {
        std::string name(baseName(raw));
        // Names that are only a kind of session keep the adapter's name.
        if (desktop != Desktop::LayerShell && desktop != Desktop::Hyprland) name = desktopName(desktop);
        return Session{desktop, name};
    };
    const auto current = nonEmpty(facts, "XDG_CURRENT_DESKTOP");
    if (current) {
        // The view points into current, which must outlive the loop. Only the view is shortened,
        // so the full list is still there for firstEntry below.
        std::string_view list = *current;
        while (!list.empty()) {
            auto colon = list.find(':');
            const auto entry = list.substr(0, colon);
            // Unknown entries are passed over: "Foo:KDE" gives Plasma from its second entry.
            if (auto desktop = fromName(entry)) return named(*desktop, entry);
            // Needed to end the loop after an unknown last entry: npos + 1 wraps to 0, so
            // remove_prefix would take nothing away and the same entry would come round forever.
            if (colon == std::string_view::npos) break;
            list.remove_prefix(colon + 1);
        }
    }
    for (const char* name : {"XDG_SESSION_DESKTOP", "DESKTOP_SESSION"}) {
        if (auto session = nonEmpty(facts, name)) {
            if (auto desktop = fromName(*session)) return named(*desktop, *session);
        }
    }
    if (nonEmpty(facts, "SWAYSOCK")) return {Desktop::Sway, desktopName(Desktop::Sway)};
    if (nonEmpty(facts, "HYPRLAND_INSTANCE_SIGNATURE")) return {Desktop::Hyprland, "Hyprland"};
    if (nonEmpty(facts, "WAYLAND_DISPLAY")) {
        // An unknown "Foo:Bar" is shown to the user as "Foo".
        return {Desktop::Unsupported, current ? firstEntry(*current) : std::string("this Wayland compositor")};
    }
    if (nonEmpty(facts, "DISPLAY")) return {Desktop::PlainX11, desktopName(Desktop::PlainX11)};
    return {Desktop::None, desktopName(Desktop::None)};
}

Desktop detectDesktop(const Host& facts) { return detectSession(facts).desktop; }

std::string desktopName(Desktop desktop) {
    switch (desktop) {
    case Desktop::Gnome: return "GNOME";
    case Desktop::Cinnamon: return "Cinnamon";
    case Desktop::Mate: return "MATE";
    case Desktop::Plasma: return "KDE Plasma";
    case Desktop::Xfce: return "XFCE";
    case Desktop::Lxqt: return "LXQt";
    case Desktop::Sway: return "sway";
    case Desktop::Hyprland: return "Hyprland";
    case Desktop::LayerShell: return "Wayland compositor";
    case Desktop::PlainX11: return "plain X11";
    case Desktop::Unsupported: return "not supported";
    case Desktop::None: return "none";
    }
    // Reached only by a value outside the enumerators. With no default in the switch, a compiler
    // can warn when a new Desktop has no name here.
    return "none";
}

}  // namespace kestrelle::wallpaper
