#include "platform/user/system_parameters.h"

#include "platform/files/drive_map.h"
#include "platform/forms/runtime.h"
#include "platform/host/host.h"
#include "platform/kernel/profile.h"
#include "platform/user/desktop_color.h"

#include <cstdlib>

namespace kestrelle {

int SystemParametersInfo(int action, int uiParam, const std::string& parameter, int flags) {
    (void)uiParam;
    if (action != SPI_SETDESKWALLPAPER) return 0;
    if (flags & SPIF_UPDATEINIFILE) {
        if (!writeProfileString("Desktop", "Wallpaper", parameter).ok()) return 0;
    }
    auto file = driveMap().toHost(parameter);
    if (!file) {
        forms::MsgBox("Can't set the wallpaper " + parameter + ": " + file.error().message);
        return 0;
    }
    WallpaperRequest request;
    request.file = *file;
    request.tiled = std::atoi(profileString("Desktop", "TileWallPaper", "0").c_str()) != 0;
    request.color = desktopBackgroundColor();
    request.keepAtLogin = (flags & SPIF_UPDATEINIFILE) != 0;
    const Status applied = host().setDesktopWallpaper(request);
    if (!applied.ok()) {
        forms::MsgBox("Can't set the desktop wallpaper: " + applied.error().message);
        return 0;
    }
    return 1;
}

}  // namespace kestrelle
