// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SystemParametersInfo: the one action the program uses, setting the desktop
// wallpaper. It shows nothing: a failure comes back with its reason, and the
// caller decides what the user sees.

#include "platform/common/result.h"
#include "platform/host/host.h"

#include <filesystem>

#include <string>

namespace kestrelle {

inline constexpr int SPI_SETDESKWALLPAPER = 20;
inline constexpr int SPIF_UPDATEINIFILE = 1;

// SPI_SETDESKWALLPAPER: `parameter` is the drive-letter path of a bitmap.
// The picture becomes the wallpaper of the user's real desktop, tiled or
// centred as WIN.INI's [Desktop] TileWallPaper says, on the desktop colour
// (desktop_color.h). With SPIF_UPDATEINIFILE the file is then recorded in
// WIN.INI ([Desktop] Wallpaper), and on a desktop that forgets its wallpaper
// at the end of the session, a login entry sets it again
// (platform/autostart); when the desktop refuses, nothing is recorded. The
// error is the end of a sentence for the user: what failed and why. An
// error of another kind than Failed (the desktop cannot be set here, shows
// the picture once its component runs, or shows it but its login entry
// cannot be written) is the host's whole message, and WIN.INI records the
// file all the same.
Status systemParametersInfo(int action, int uiParam, const std::string& parameter, int flags);

// What the desktop is asked to show for a bitmap (a host path), as WIN.INI
// places it: [Desktop] TileWallPaper and WallpaperStyle (wallpaper_style.h),
// on the desktop colour. keepAtLogin is left false.
WallpaperRequest wallpaperRequestFor(const std::filesystem::path& file);

// Classic: nonzero on success, 0 on failure.
int SystemParametersInfo(int action, int uiParam, const std::string& parameter, int flags);

}  // namespace kestrelle
