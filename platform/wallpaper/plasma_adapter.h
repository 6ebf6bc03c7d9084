#pragma once
// KDE Plasma 5 and 6: a desktop script run by the Plasma shell over D-Bus
// (org.kde.plasmashell /PlasmaShell org.kde.PlasmaShell.evaluateScript) that
// gives every desktop the image wallpaper with the file, placement and colour.

#include "platform/wallpaper/adapter.h"
#include "platform/wallpaper/dbus_caller.h"

#include <memory>

namespace kestrelle::wallpaper {

class PlasmaAdapter : public Adapter {
public:
    explicit PlasmaAdapter(std::shared_ptr<DBusCaller> bus);
    std::string name() const override { return "KDE Plasma"; }
    Status apply(const WallpaperRequest& request) override;

private:
    std::shared_ptr<DBusCaller> bus_;
};

// The script for a file:// URI: FillMode 6 centres, 3 tiles.
std::string plasmaWallpaperScript(const std::string& uri, bool tiled, QRgb color);

}  // namespace kestrelle::wallpaper
