// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// kestrelle --restore: the wallpaper WIN.INI records set on the desktop once
// more, without a window, for a desktop that forgets it when the session
// ends. The picture is [Desktop] Wallpaper, tiled or centred as
// TileWallPaper says, on the colour of [colors] Background; it goes to the
// desktop through host().setDesktopWallpaper, as "Change Kestrelle" does.

#include "platform/common/result.h"

namespace kestrelle {

// Sets the recorded wallpaper again. Fails, saying why, when WIN.INI records
// none, when the file is gone or cannot be reached, or when the desktop
// refuses it. Installs no login entry.
Status restoreWallpaper();

// kestrelle --restore --forget: removes the login entry, so the wallpaper is
// no longer set again at login. True when there was one.
Result<bool> forgetWallpaper();

}  // namespace kestrelle
