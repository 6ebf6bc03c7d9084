// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wallpaper/adapter.h"

#include "platform/wallpaper/command_runner.h"
#include "platform/wallpaper/dbus_caller.h"
#include "platform/wallpaper/gsettings_adapter.h"
#include "platform/wallpaper/hyprland_adapter.h"
#include "platform/wallpaper/lxqt_adapter.h"
#include "platform/wallpaper/plasma_adapter.h"
#include "platform/wallpaper/session.h"
#include "platform/wallpaper/sway_adapter.h"
#include "platform/wallpaper/swaybg_adapter.h"
#include "platform/wallpaper/x11_root_adapter.h"
#include "platform/wallpaper/xfce_adapter.h"

namespace kestrelle::wallpaper {
namespace {

// Picks the wallpaper adapter for the session and hands it the tools it needs to reach the
// desktop. The short chooseForSession supplies the real tools and passes on to the longer one,
// which fills in a missing screen probe, detects the session and maps its desktop to an adapter.
// The two fallback adapters defined here change nothing and answer with an unsupported error that
// names the saved picture.
std::filesystem::path runtimeFolder(const Host& facts) {
    auto runtime = facts.setting("XDG_RUNTIME_DIR");
    return runtime && !runtime->empty() ? std::filesystem::path(*runtime) : std::filesystem::path();
}

}  // namespace

// A variable set to the empty string counts as unset: with XDG_CONFIG_HOME empty and HOME at
// /home/u the result is /home/u/.config.
std::filesystem::path configFolder(const Host& facts) {
    if (auto config = facts.setting("XDG_CONFIG_HOME"); config && !config->empty()) return *config;
    if (auto home = facts.setting("HOME"); home && !home->empty()) return std::filesystem::path(*home) / ".config";
    return {};
}

std::unique_ptr<Adapter> chooseForSession(const Host& facts) {
    // The empty last member leaves the screen probe to the other overload.
    return chooseForSession(facts, {std::make_shared<ProcessRunner>(), std::make_shared<SessionBusCaller>(), {}});
}

std::unique_ptr<Adapter> chooseForSession(const Host& facts, const SessionTools& given) {
    SessionTools tools = given;
    const std::string display = facts.setting("DISPLAY").value_or("");
    // The probe holds its own copy of the display name, as it may be called after this function
    // has returned.
    if (!tools.screen) tools.screen = [display] { return readX11Layout(display); };

    const Session session = detectSession(facts);
    switch (session.desktop) {
    case Desktop::Gnome: return std::make_unique<GSettingsAdapter>(GSettingsAdapter::Schema::Gnome, tools.runner);
    case Desktop::Cinnamon:
        return std::make_unique<GSettingsAdapter>(GSettingsAdapter::Schema::Cinnamon, tools.runner);
    case Desktop::Mate: return std::make_unique<GSettingsAdapter>(GSettingsAdapter::Schema::Mate, tools.runner);
    case Desktop::Plasma: return std::make_unique<PlasmaAdapter>(tools.bus, tools.screen);
    case Desktop::Xfce: return std::make_unique<XfceAdapter>(tools.bus, tools.screen);
    case Desktop::Lxqt: return std::make_unique<LxqtAdapter>(tools.runner, tools.bus, tools.screen, configFolder(facts));
    case Desktop::Sway: return std::make_unique<SwayAdapter>(tools.runner, configFolder(facts));
    case Desktop::Hyprland:
        // Hyprland's adapter also owns a swaybg adapter, built just as for the LayerShell case.
        return std::make_unique<HyprlandAdapter>(
            tools.runner, tools.screen,
            std::make_unique<SwaybgAdapter>(session.name, tools.runner, runtimeFolder(facts), tools.screen));
    case Desktop::LayerShell:
        return std::make_unique<SwaybgAdapter>(session.name, tools.runner, runtimeFolder(facts), tools.screen);
    case Desktop::PlainX11: return std::make_unique<X11RootAdapter>(display);
    case Desktop::Unsupported: return std::make_unique<UnsupportedDesktopAdapter>(session.name);
    // Leaves the switch for the adapter that reports that there is no display.
    case Desktop::None: break;
    }
    return std::make_unique<NoDesktopAdapter>();
}

Status UnsupportedDesktopAdapter::apply(const WallpaperRequest& request) {
    // The unsupported mark matters: for such an error systemParametersInfo still records the
    // choice in WIN.INI when asked to, while an ordinary error leaves no record.
    return makeUnsupported("Kestrelle cannot set the wallpaper on " + desktop_ +
                     ": this desktop is not supported, so its wallpaper was not changed. The picture is saved as " +
                     request.file.string() + "; choose that file in the desktop's own settings.");
}

Status NoDesktopAdapter::apply(const WallpaperRequest& request) {
    return makeUnsupported("There is no desktop to set the wallpaper on (neither WAYLAND_DISPLAY nor DISPLAY is set). "
                     "The picture is saved as " + request.file.string() + ".");
}

}  // namespace kestrelle::wallpaper
