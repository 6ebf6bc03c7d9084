#pragma once
// SystemParametersInfo: the one action the program uses, setting the desktop
// wallpaper.

#include <string>

namespace kestrelle {

inline constexpr int SPI_SETDESKWALLPAPER = 20;
inline constexpr int SPIF_UPDATEINIFILE = 1;

// SPI_SETDESKWALLPAPER: `parameter` is the drive-letter path of a bitmap.
// With SPIF_UPDATEINIFILE the file is recorded in WIN.INI ([Desktop]
// Wallpaper), and on a desktop that forgets its wallpaper at the end of the
// session, a login entry sets it again (platform/autostart). The picture
// then becomes the wallpaper of the user's real desktop, tiled or centred as
// WIN.INI's [Desktop] TileWallPaper says, on the desktop colour
// (desktop_color.h). When the desktop refuses, the user is told why in a
// message box. Returns nonzero on success.
int SystemParametersInfo(int action, int uiParam, const std::string& parameter, int flags);

}  // namespace kestrelle
