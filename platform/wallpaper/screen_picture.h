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

#include <QImage>

#include <filesystem>

namespace kestrelle::wallpaper {

// Composes and writes the screen picture (PNG, replaced atomically) for the
// request, next to request.file: "RIZOZIRE-screen-a.png" or "-b.png", the
// one not written last ("RIZOZIRE-screen-TAG-a.png" with a tag, for
// desktops that get one picture per monitor size). Returns its path.
Result<std::filesystem::path> writeScreenPicture(const WallpaperRequest& request, const ScreenLayout& layout,
                                                 const std::string& tag = {});

// The picture of a wallpaper file, as a desktop gets it to show.
Result<QImage> readPicture(const std::filesystem::path& file);

// For desktops that keep what they have shown by its file name for the
// whole session (GNOME Shell): the picture under a name of its content,
// "RIZOZIRE-screen-<16 hex digits>.png", so that another picture always
// has another name; and, once the desktop shows it, every other screen
// picture beside the bitmap removed.
Result<std::filesystem::path> writePictureNamedByContent(const QImage& picture, const std::filesystem::path& bitmap);
void removeScreenPicturesBut(const std::filesystem::path& kept);

// The same picture, composed and not written.
Result<QImage> composeScreenPicture(const WallpaperRequest& request, const ScreenLayout& layout);
// Writes a picture composed otherwise, under the free name of the pair.
Result<std::filesystem::path> writeImagePicture(const QImage& picture, const std::filesystem::path& bitmap,
                                                const std::string& tag = {});

// The picture for a desktop that shows one picture unscaled in the middle of
// each monitor, cut to the monitor where it is larger (a mode that crops,
// never one that scales): composed for a monitor of `monitor` size, on a
// canvas as large as `canvas` at least (the largest size the outputs can
// take), so that a monitor that grows later still shows it whole. A centred
// picture sits in the canvas's middle, where it stays for any monitor;
// tiles start at the top-left corner of a `monitor`-sized middle. The canvas
// is one pixel larger where needed for its middle to lie on whole pixels.
// Scaled placements are composed at the monitor's size only. Written as
// writeScreenPicture writes, with the tag.
Result<std::filesystem::path> writeCanvasPicture(const WallpaperRequest& request, QSize monitor, QSize canvas,
                                                 const std::string& tag = {});
Result<QImage> composeCanvasPicture(const WallpaperRequest& request, QSize monitor, QSize canvas);

// The canvas for the layout: its largest monitor and largest output mode.
QSize canvasSize(const ScreenLayout& layout);

// The size of the largest monitor (the screen's when RandR names none):
// desktops that show one picture on every monitor get it at this size.
QSize largestMonitor(const ScreenLayout& layout);

// The area a scaled picture is scaled to at most: the largest monitor, or
// for span the rectangle round every monitor.
QSize scaledArea(const ScreenLayout& layout, WallpaperScaling scaling);

// Removes the other screen picture of the pair once the desktop shows `kept`.
void removeOtherScreenPicture(const std::filesystem::path& kept);

}  // namespace kestrelle::wallpaper
