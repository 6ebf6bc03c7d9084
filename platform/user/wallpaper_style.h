// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// WIN.INI's [Desktop] WallpaperStyle, as later versions of the classic
// system record it beside TileWallPaper: 0 centred or tiled (as
// TileWallPaper says), 2 stretched, 6 fitted, 10 filled, 22 spanned across
// every monitor. Without the entry, or with a value that is none of these,
// the wallpaper is placed the classic way: TileWallPaper alone decides.

#include "platform/host/host.h"

#include <optional>
#include <string>
#include <string_view>

namespace kestrelle {

// The scaling a value stands for: None for 0 (the classic placement),
// nullopt for a value that is not one of the five (blanks around the digits
// are allowed, as the classic profile reader trims them).
std::optional<WallpaperScaling> wallpaperStyleScaling(std::string_view value);
// The value recorded for a scaling; "0" for None.
std::string wallpaperStyleValue(WallpaperScaling scaling);

// The scaling WIN.INI records now; None when the entry is missing or
// unknown.
WallpaperScaling desktopWallpaperScaling();
// Whether WIN.INI holds a WallpaperStyle entry at all (of any value).
bool hasWallpaperStyle();

}  // namespace kestrelle
