// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// KDE Plasma 5 and 6: a desktop script run by the Plasma shell over D-Bus
// (org.kde.plasmashell /PlasmaShell org.kde.PlasmaShell.evaluateScript) that
// gives every desktop the image wallpaper with the file, placement and
// colour, then prints what each desktop holds, which is compared with what
// was asked.
//
// Plasma tiles from the middle of the screen, not from its top-left corner,
// so a tiled wallpaper is composed here, one picture per monitor size, and
// shown unscaled.

#include "platform/wallpaper/adapter.h"
#include "platform/wallpaper/dbus_caller.h"

#include <map>
#include <memory>

namespace kestrelle::wallpaper {

class PlasmaAdapter : public Adapter {
public:
    PlasmaAdapter(std::shared_ptr<DBusCaller> bus, ScreenProbe screen);
    std::string name() const override { return "KDE Plasma"; }
    Status apply(const WallpaperRequest& request) override;

private:
    std::shared_ptr<DBusCaller> bus_;
    ScreenProbe screen_;
};

struct PlasmaWallpaper {
    // file:// URIs of the pictures: `bySize` maps "WIDTHxHEIGHT" of a screen
    // to its own picture; `image` serves every other screen.
    std::string image;
    std::map<std::string, std::string> bySize;
    int fillMode = 6;  // 6 unscaled and centred on the colour, 3 tiled
    QRgb color = 0;
};

// The script: the Image is first emptied, so that Plasma sees a change even
// when the file name is the one it shows already (every installation writes
// the same file), then each desktop prints one line, "Image<TAB>FillMode<TAB>Color".
std::string plasmaWallpaperScript(const PlasmaWallpaper& wallpaper);

// Compares the script's printed lines with what was asked; an error names
// the first desktop that differs.
Status checkPlasmaReadBack(const std::string& printed, const PlasmaWallpaper& wallpaper);

}  // namespace kestrelle::wallpaper
