// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wallpaper/adapter.h"

#include "platform/wallpaper/command_runner.h"
#include "platform/wallpaper/dbus_caller.h"
#include "platform/wallpaper/session.h"

namespace kestrelle::wallpaper {

// Picks the adapter for the running session and holds what adapters share: the configuration
// folder, the error for a desktop that is not running, and the two adapters that only refuse. The
// choice runs from the host's settings through detectSession to a table row, whose factory builds
// the adapter.
std::filesystem::path configFolder(const Host& facts) {
    if (auto config = facts.setting("XDG_CONFIG_HOME"); config && !config->empty()) return *config;
    if (auto home = facts.setting("HOME"); home && !home->empty()) return std::filesystem::path(*home) / ".config";
    return {};
}

std::unique_ptr<Adapter> chooseForSession(const Host& facts) {
    return chooseForSession(facts, {std::make_shared<ProcessRunner>(), std::make_shared<SessionBusCaller>(), {}});
}

std::unique_ptr<Adapter> chooseForSession(const Host& facts, const SessionTools& given) {
    SessionTools tools = given;
    const std::string display = facts.setting("DISPLAY").value_or("");
    // Only an empty probe is replaced, so one given by the caller stays. The display name is
    // captured by value because the probe can be called after this function has returned.
    if (!tools.screen) tools.screen = [display] { return readX11Layout(display); };
    const Session session = detectSession(facts);
    // The context holds references to the local tools and session, so a factory must copy what its
    // adapter keeps.
    return session.desktop->adapter({facts, tools, session});
}

Error desktopNotRunning(const std::string& desktop, const std::string& component, const std::filesystem::path& file) {
    // Deferred rather than failed, so that systemParametersInfo still records the choice.
    return makeDeferred("The " + desktop + " desktop (" + component +
                        ") is not running, so the screen does not show the new wallpaper yet; " + desktop +
                        " keeps it and shows it when the desktop starts. The picture is saved as " + file.string() +
                        ".");
}

Status UnsupportedDesktopAdapter::apply(const WallpaperRequest& request) {
    return makeUnsupported("Kestrelle cannot set the wallpaper on " + desktop_ +
                     ": this desktop is not supported, so its wallpaper was not changed. The picture is saved as " +
                     request.file.string() + "; choose that file in the desktop's own settings.");
}

Status NoDesktopAdapter::apply(const WallpaperRequest& request) {
    return makeUnsupported("There is no desktop to set the wallpaper on (neither WAYLAND_DISPLAY nor DISPLAY is set). "
                     "The picture is saved as " + request.file.string() + ".");
}

}  // namespace kestrelle::wallpaper
