#include "platform/user/system_parameters.h"

#include "platform/files/drive_map.h"
#include "platform/forms/runtime.h"
#include "platform/host/host.h"
#include "platform/kernel/profile.h"

#include <QColor>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace kestrelle {

unsigned int backgroundColour(const std::string& value) {
    std::istringstream in(value);
    int rgb[3] = {0, 0, 0};
    for (int& component : rgb) {
        long v = 0;
        std::string word;
        if (!(in >> word)) break;
        char* end = nullptr;
        v = std::strtol(word.c_str(), &end, 10);
        component = static_cast<int>(std::clamp(v, 0L, 255L));
    }
    return qRgb(rgb[0], rgb[1], rgb[2]);
}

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
    request.color = backgroundColour(profileString("colors", "Background", "0 0 0"));
    request.keepAtLogin = (flags & SPIF_UPDATEINIFILE) != 0;
    const Status applied = host().setDesktopWallpaper(request);
    if (!applied.ok()) {
        forms::MsgBox("Can't set the desktop wallpaper: " + applied.error().message);
        return 0;
    }
    return 1;
}

}  // namespace kestrelle
