// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Plain X11, with a window manager or none and no desktop window of its own:
// the picture becomes the root window's background pixmap. The pixmap is
// published in _XROOTPMAP_ID and ESETROOT_PMAP_ID so that compositors and
// terminals see it, and it outlives the program (RetainPermanent on a
// connection of its own, so that the next setter's XKillClient on the old
// pixmap ends only that connection's resources, not the program).

#include "platform/wallpaper/adapter.h"

#include <string>

namespace kestrelle::wallpaper {

class X11RootAdapter : public Adapter {
public:
    // display: the X display name (DISPLAY); empty means Xlib's default.
    explicit X11RootAdapter(std::string display);
    std::string name() const override { return "plain X11"; }
    Status apply(const WallpaperRequest& request) override;
    // The root window's picture ends with the X server.
    bool remembersWallpaper() const override { return false; }
    // The X server repeats the root's pixmap from its corner: tiles go on
    // tiling, but a picture centred or scaled for each monitor moves with
    // them.
    bool composedForTheScreen(const WallpaperRequest& request) const override {
        return !request.tiled || request.scaling != WallpaperScaling::None;
    }

private:
    std::string display_;
};

}  // namespace kestrelle::wallpaper
