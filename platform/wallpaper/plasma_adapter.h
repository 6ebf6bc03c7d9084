// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// KDE Plasma 5 and 6: a desktop script run by the Plasma shell over D-Bus
// (org.kde.plasmashell /PlasmaShell org.kde.PlasmaShell.evaluateScript) that
// gives every desktop the image wallpaper with the file, placement and
// colour, then prints what each desktop holds, which is compared with what
// was asked.
//
// Plasma tiles from the middle of the screen, not from its top-left corner,
// and loads every picture at most at the screen's size (a larger one scaled
// down, never cut): a tiled wallpaper is given as a tile of its own per
// monitor size (as many of the picture's tiles as fit, shifted so that
// Plasma's tiling, FillMode 3, starts a tile at the monitor's corner),
// which still covers a larger monitor later; a picture larger than a
// monitor is composed at each monitor's size and shown unscaled. Centred is Plasma's own (FillMode 6), and so are fit,
// fill and stretch (1, 2, 0); span, which Plasma has not, is its fill on
// one monitor, and on several composed per monitor, each its part of the
// one picture, for the screen as it is.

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
    bool composedForTheScreen(const WallpaperRequest& request) const override;

private:
    std::shared_ptr<DBusCaller> bus_;
    ScreenProbe screen_;
};

struct PlasmaWallpaper {
    // file:// URIs of the pictures: `bySize` maps "WIDTHxHEIGHT" of a screen
    // to its own picture (and `byGeometry` "WIDTHxHEIGHT+X+Y", before it);
    // `image` serves every other screen.
    std::string image;
    std::map<std::string, std::string> bySize;
    int fillMode = 6;  // 6 unscaled and centred on the colour, 3 tiled, 0 stretched, 1 fitted, 2 filled
    QRgb color = 0;
    std::map<std::string, std::string> byGeometry = {};
};

// The tile given to Plasma for a monitor of that size (see above).
QImage plasmaTile(const QImage& picture, QSize monitor);

// The script: the Image is first emptied, so that Plasma sees a change even
// when the file name is the one it shows already (every installation writes
// the same file), then each desktop prints one line, "Image<TAB>FillMode<TAB>Color".
std::string plasmaWallpaperScript(const PlasmaWallpaper& wallpaper);

// Compares the script's printed lines with what was asked; an error names
// the first desktop that differs.
Status checkPlasmaReadBack(const std::string& printed, const PlasmaWallpaper& wallpaper);

}  // namespace kestrelle::wallpaper
