// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The picture composed for the whole screen (the desktop colour with the
// picture centred on each monitor, or tiled from the top-left corner), saved
// beside the wallpaper bitmap for desktops that cannot place the bitmap the
// classic way themselves. It goes to one of two names in turn, so that each
// installation hands the desktop a new file name: desktops that see the
// same name again redraw nothing.

#include "platform/common/result.h"
#include "platform/host/host.h"
#include "platform/wallpaper/screen_layout.h"

#include <filesystem>

namespace kestrelle::wallpaper {

// Composes and writes the screen picture (PNG, replaced atomically) for the
// request, next to request.file: "RIZOZIRE-screen-a.png" or "-b.png", the
// one not written last ("RIZOZIRE-screen-TAG-a.png" with a tag, for
// desktops that get one picture per monitor size). Returns its path.
Result<std::filesystem::path> writeScreenPicture(const WallpaperRequest& request, const ScreenLayout& layout,
                                                 const std::string& tag = {});

// The size of the largest monitor (the screen's when RandR names none):
// desktops that show one picture on every monitor get it at this size.
QSize largestMonitor(const ScreenLayout& layout);

// The area a scaled picture is scaled to at most: the largest monitor, or
// for span the rectangle round every monitor.
QSize scaledArea(const ScreenLayout& layout, WallpaperScaling scaling);

// Removes the other screen picture of the pair once the desktop shows `kept`.
void removeOtherScreenPicture(const std::filesystem::path& kept);

}  // namespace kestrelle::wallpaper
