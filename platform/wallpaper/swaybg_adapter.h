// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Wayland compositors without a wallpaper setting of their own that take a
// background client on the layer-shell protocol (labwc, wayfire, river,
// niri; Hyprland without hyprpaper): swaybg, started detached so that it
// outlives the program, and the swaybg this program started before (its
// process id kept in the session's runtime folder) ended once the new one
// runs. Another swaybg, started by the user's own configuration, is left
// alone.

#include "platform/wallpaper/adapter.h"
#include "platform/wallpaper/command_runner.h"

#include <chrono>
#include <filesystem>
#include <memory>

namespace kestrelle::wallpaper {

class SwaybgAdapter : public Adapter {
public:
    // runtimeFolder: XDG_RUNTIME_DIR, where kestrelle-swaybg.pid is kept.
    // settle: how long the new swaybg must stay up to count as running.
    // screen: the layout of the compositor's outputs (through Xwayland),
    // for a centred picture composed at the monitor's size; swaybg centres
    // on fractional pixels and blurs a picture it centres itself.
    SwaybgAdapter(std::string compositor, std::shared_ptr<CommandRunner> runner, std::filesystem::path runtimeFolder,
                  ScreenProbe screen = {}, std::chrono::milliseconds settle = std::chrono::milliseconds(300));
    std::string name() const override { return compositor_; }
    Status apply(const WallpaperRequest& request) override;
    // The background client lasts as long as the compositor runs.
    bool remembersWallpaper() const override { return false; }

private:
    std::string compositor_;
    std::shared_ptr<CommandRunner> runner_;
    std::filesystem::path runtimeFolder_;
    ScreenProbe screen_;
    std::chrono::milliseconds settle_;
};

// swaybg's arguments: every output, the file, the mode (tile, center, fit,
// fill, stretch) and the colour.
std::vector<std::string> swaybgArguments(const std::filesystem::path& file, const std::string& mode, QRgb color);

}  // namespace kestrelle::wallpaper
