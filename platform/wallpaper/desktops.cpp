// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wallpaper/desktops.h"

#include "platform/wallpaper/gsettings_adapter.h"
#include "platform/wallpaper/hyprland_adapter.h"
#include "platform/wallpaper/lxqt_adapter.h"
#include "platform/wallpaper/plasma_adapter.h"
#include "platform/wallpaper/sway_adapter.h"
#include "platform/wallpaper/swaybg_adapter.h"
#include "platform/wallpaper/x11_root_adapter.h"
#include "platform/wallpaper/xfce_adapter.h"

namespace kestrelle::wallpaper {
namespace {

// Holds the table that ties each kind of desktop to the way its adapter is built. Detection picks
// a row, and chooseForSession then calls that row's factory with the host's settings, the tools
// and the session. Row order is part of the behaviour, since the first socket that matches decides
// when no name does.
std::filesystem::path runtimeFolder(const Host& facts) {
    auto runtime = facts.setting("XDG_RUNTIME_DIR");
    // An empty setting counts as unset; both give an empty path.
    return runtime && !runtime->empty() ? std::filesystem::path(*runtime) : std::filesystem::path();
}

// Serves both as the factory of the layer-shell row and as a part of the Hyprland adapter. It
// passes on the session's own name, so messages can name the compositor actually running.
std::unique_ptr<Adapter> swaybgFor(const AdapterContext& c) {
    return std::make_unique<SwaybgAdapter>(c.session.name, c.tools.runner, runtimeFolder(c.facts), c.tools.screen);
}

}  // namespace

const std::vector<Desktop>& desktops() {
    using C = const AdapterContext&;
    // Built once and kept until the program ends, so the Desktop pointer in a Session stays valid.
    // The lambdas capture nothing, as they must to convert to the plain function pointer in
    // Desktop; all they need comes through the context. With no known name but both SWAYSOCK and
    // WAYLAND_DISPLAY set, the sway row wins because it stands before the wayland one.
    static const std::vector<Desktop> rows = {
        // Budgie and Unity draw their desktop from GNOME's background settings.
        {"gnome", {"gnome", "ubuntu", "budgie", "unity"}, {}, "GNOME", false,
         [](C c) -> std::unique_ptr<Adapter> {
             return std::make_unique<GSettingsAdapter>(GSettingsAdapter::Schema::Gnome, c.tools.runner, nullptr,
                                                       c.tools.screen);
         }},
        {"cinnamon", {"cinnamon"}, {}, "Cinnamon", false,
         [](C c) -> std::unique_ptr<Adapter> {
             return std::make_unique<GSettingsAdapter>(GSettingsAdapter::Schema::Cinnamon, c.tools.runner, nullptr,
                                                       c.tools.screen);
         }},
        {"mate", {"mate"}, {}, "MATE", false,
         [](C c) -> std::unique_ptr<Adapter> {
             // Unlike the GNOME and Cinnamon rows, which pass a null bus to the same adapter
             // class, this one hands over the D-Bus caller.
             return std::make_unique<GSettingsAdapter>(GSettingsAdapter::Schema::Mate, c.tools.runner, c.tools.bus,
                                                       c.tools.screen);
         }},
        {"plasma", {"kde", "plasma"}, {}, "KDE Plasma", false,
         [](C c) -> std::unique_ptr<Adapter> { return std::make_unique<PlasmaAdapter>(c.tools.bus, c.tools.screen); }},
        {"xfce", {"xfce"}, {}, "XFCE", false,
         [](C c) -> std::unique_ptr<Adapter> { return std::make_unique<XfceAdapter>(c.tools.bus, c.tools.screen); }},
        {"lxqt", {"lxqt"}, {}, "LXQt", false,
         [](C c) -> std::unique_ptr<Adapter> {
             return std::make_unique<LxqtAdapter>(c.tools.runner, c.tools.bus, c.tools.screen, configFolder(c.facts));
         }},
        {"sway", {"sway"}, "SWAYSOCK", "sway", false,
         [](C c) -> std::unique_ptr<Adapter> {
             // No screen probe is passed here, so this adapter gets nothing from the table to read
             // the monitor layout with.
             return std::make_unique<SwayAdapter>(c.tools.runner, configFolder(c.facts));
         }},
        {"hyprland", {"hyprland"}, "HYPRLAND_INSTANCE_SIGNATURE", "Hyprland", false,
         [](C c) -> std::unique_ptr<Adapter> {
             // The Hyprland adapter takes ownership of a complete swaybg adapter, built from the
             // same context.
             return std::make_unique<HyprlandAdapter>(c.tools.runner, c.tools.screen, swaybgFor(c));
         }},
        // Compositors that take a background client on the layer-shell protocol.
        {"layer-shell", {"labwc", "wayfire", "river", "niri"}, {}, "Wayland compositor", true, swaybgFor},
        // A Wayland session nobody above knows. Its Xwayland sets DISPLAY too,
        // but the root window of a rootless Xwayland is seen by nobody, so it
        // is not taken for X11.
        {"wayland", {}, "WAYLAND_DISPLAY", "this Wayland compositor", true,
         [](C c) -> std::unique_ptr<Adapter> { return std::make_unique<UnsupportedDesktopAdapter>(c.session.name); }},
        // A window manager on X, or no window manager at all.
        {"plain-x11", {}, "DISPLAY", "plain X11", false,
         [](C c) -> std::unique_ptr<Adapter> {
             // Detection reaches this row by its socket, as it has no names, so DISPLAY is
             // normally set; value_or only spares the factory an unset optional.
             return std::make_unique<X11RootAdapter>(c.facts.setting("DISPLAY").value_or(""));
         }},
        {"none", {}, {}, "none", false,
         [](C) -> std::unique_ptr<Adapter> { return std::make_unique<NoDesktopAdapter>(); }},
    };
    return rows;
}

}  // namespace kestrelle::wallpaper
