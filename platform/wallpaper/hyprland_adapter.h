// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Hyprland: its wallpaper service hyprpaper, through `hyprctl hyprpaper`,
// when it runs; swaybg otherwise. hyprpaper scales every picture to cover
// the monitor and has no desktop colour, so it is given the picture composed
// for the screen (the size of the monitor, shown unscaled; every placement
// is composed, and a span across several monitors refused); the picture is
// unloaded and loaded again, since hyprpaper keeps what it loaded by name.

#include "platform/wallpaper/adapter.h"
#include "platform/wallpaper/command_runner.h"

#include <memory>

namespace kestrelle::wallpaper {

class HyprlandAdapter : public Adapter {
public:
    HyprlandAdapter(std::shared_ptr<CommandRunner> runner, ScreenProbe screen, std::unique_ptr<Adapter> withoutHyprpaper);
    std::string name() const override { return "Hyprland"; }
    Status apply(const WallpaperRequest& request) override;
    // The background client lasts as long as the compositor runs.
    bool remembersWallpaper() const override { return false; }

private:
    std::shared_ptr<CommandRunner> runner_;
    ScreenProbe screen_;
    std::unique_ptr<Adapter> withoutHyprpaper_;
};

}  // namespace kestrelle::wallpaper
