// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// LXQt: the desktop of pcmanfm-qt, told through its --set-wallpaper option.
//
// pcmanfm-qt takes no colour, ignores a call whose file and mode equal what
// it shows, keeps the mode it started with (and writes it back when it
// quits) whatever mode it is given, and says nothing when no desktop runs.
// So the picture is composed here for the screen (on the colour, centred or
// tiled), handed over under a new name each time in a mode that shows it
// unscaled, preferably the mode pcmanfm-qt keeps; the desktop's settings file
// gets the file, mode and colour. With no desktop running only the settings
// file is written, for the desktop to read when it starts, and that is said.
//
// FIXME: when pcmanfm-qt started with "none", "color" or "tile" (LXQt's
// default is "stretch"), it writes that mode back when it quits, and the
// next login shows no picture; only its own preferences change that. In
// any mode but "center" it scales a picture composed for the monitor when
// the monitor changes: the program composes it again while it runs, and
// pcmanfm-qt's own preferences set to "center" keep it right after that.

#include "platform/wallpaper/adapter.h"
#include "platform/wallpaper/command_runner.h"
#include "platform/wallpaper/dbus_caller.h"

#include <chrono>
#include <filesystem>
#include <memory>

namespace kestrelle::wallpaper {

class LxqtAdapter : public Adapter {
public:
    // configFolder: the user's XDG_CONFIG_HOME, which holds
    // pcmanfm-qt/<profile>/settings.conf; settleTime: how long to wait for
    // pcmanfm-qt's own save of that file.
    LxqtAdapter(std::shared_ptr<CommandRunner> runner, std::shared_ptr<DBusCaller> bus, ScreenProbe screen,
                std::filesystem::path configFolder,
                std::chrono::milliseconds settleTime = std::chrono::milliseconds(2000));
    std::string name() const override { return "LXQt"; }
    Status apply(const WallpaperRequest& request) override;
    bool composedForTheScreen(const WallpaperRequest& request) const override;

private:
    // The mode pcmanfm-qt keeps, as its settings file says.
    std::string keptMode() const;

    std::shared_ptr<CommandRunner> runner_;
    std::shared_ptr<DBusCaller> bus_;
    ScreenProbe screen_;
    std::filesystem::path configFolder_;
    std::chrono::milliseconds settleTime_;
};

// The settings files of the pcmanfm-qt profiles LXQt uses ("lxqt", then
// "default") that exist; the "lxqt" one when none does.
std::vector<std::filesystem::path> pcmanfmSettingsFiles(const std::filesystem::path& configFolder);

}  // namespace kestrelle::wallpaper
