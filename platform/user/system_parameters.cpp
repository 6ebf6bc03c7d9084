// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/user/system_parameters.h"

#include "platform/files/drive_map.h"
#include "platform/host/host.h"
#include "platform/kernel/profile.h"
#include "platform/user/desktop_color.h"
#include "platform/user/wallpaper_style.h"
#include "platform/wallpaper/placement.h"

#include <QFile>
#include <QImageReader>

#include <cstdlib>
#include <string>

namespace kestrelle {

namespace {

// A scaled picture must stay within the picture limits on the largest
// monitor (span: on the rectangle round them all), as the desktop that
// scales it builds it whole. Checked before the desktop is asked, so that
// nothing is changed for a picture that cannot be shown.
Status checkScalable(const WallpaperRequest& request) {
    if (request.scaling == WallpaperScaling::None) return Status::success();
    const QSize area = wallpaper::scaledArea(host().monitors(), request.scaling);
    if (area.isEmpty()) return Status::success();
    QImageReader reader(QFile::decodeName(QByteArray::fromStdString(request.file.string())));
    const QSize picture = reader.size();
    if (!picture.isValid()) return Status::success();  // the desktop says what it makes of it
    return wallpaper::checkScaledSize(picture, area, request.scaling);
}

}  // namespace

WallpaperRequest wallpaperRequestFor(const std::filesystem::path& file) {
    WallpaperRequest request;
    request.file = file;
    request.tiled = std::atoi(profileString("Desktop", "TileWallPaper", "0").c_str()) != 0;
    // A scaled placement, where WIN.INI records one, wins over the tiling.
    request.scaling = desktopWallpaperScaling();
    if (request.scaling != WallpaperScaling::None) request.tiled = false;
    request.color = desktopBackgroundColor();
    return request;
}

Status systemParametersInfo(int action, int uiParam, const std::string& parameter, int flags) {
    (void)uiParam;
    if (action != SPI_SETDESKWALLPAPER)
        return makeError("the system setting " + std::to_string(action) + " cannot be changed here");
    auto file = driveMap().toHost(parameter);
    if (!file) return makeError("the bitmap " + parameter + " cannot be found: " + file.error().message);

    WallpaperRequest request = wallpaperRequestFor(*file);
    request.keepAtLogin = (flags & SPIF_UPDATEINIFILE) != 0;
    if (Status scalable = checkScalable(request); !scalable) return scalable;
    if (Status applied = host().setDesktopWallpaper(request); !applied) {
        // A desktop that cannot be set here refused nothing, one whose
        // component is not running keeps the choice for when it starts, and
        // one that shows it but will not be given it again at the next login
        // took it: the choice is recorded all the same, as it stands for the
        // bitmap the user is sent to or sees. A desktop that refused leaves
        // no record.
        if (applied.error().kind == ErrorKind::Failed || !(flags & SPIF_UPDATEINIFILE)) return applied;
        if (Status recorded = writeProfileString("Desktop", "Wallpaper", parameter); !recorded)
            return Error{applied.error().message + " It cannot be recorded in " + profileNameForUser() +
                             " either: " + recorded.error().message,
                         applied.error().kind};
        return applied;
    }

    // Recorded once the desktop has taken it.
    if (flags & SPIF_UPDATEINIFILE) {
        if (Status recorded = writeProfileString("Desktop", "Wallpaper", parameter); !recorded)
            return makeError("the desktop shows the new wallpaper, but it cannot be recorded in " +
                             profileNameForUser() + ": " + recorded.error().message);
    }
    return Status::success();
}

int SystemParametersInfo(int action, int uiParam, const std::string& parameter, int flags) {
    return systemParametersInfo(action, uiParam, parameter, flags).ok() ? 1 : 0;
}

}  // namespace kestrelle
