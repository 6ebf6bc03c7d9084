// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// XFCE: the backdrop properties of xfdesktop in the xfce4-desktop channel of
// xfconf, over xfconf's own D-Bus interface (org.xfce.Xfconf), all calls sent
// at once and the channel read back afterwards.
//
// xfdesktop 4.18 keys its backdrops by the RandR output name
// (/backdrop/screen0/monitor<OUTPUT>/workspace<N>/); a fresh session has no
// such folder yet. Every existing folder is written, and every output of the
// X screen gets one folder per workspace.

#include "platform/wallpaper/adapter.h"
#include "platform/wallpaper/dbus_caller.h"

#include <map>
#include <memory>
#include <vector>

class QVariant;

namespace kestrelle::wallpaper {

class XfceAdapter : public Adapter {
public:
    XfceAdapter(std::shared_ptr<DBusCaller> bus, ScreenProbe screen);
    std::string name() const override { return "XFCE"; }
    Status apply(const WallpaperRequest& request) override;

private:
    std::shared_ptr<DBusCaller> bus_;
    ScreenProbe screen_;
};

// xfdesktop's image-style for a placement: 1 centred, 2 tiled, 3
// stretched, 4 scaled (fit), 5 zoomed (fill), 6 spanning screens.
int xfceImageStyle(bool tiled, WallpaperScaling scaling);

// The distinct "/backdrop/screen0/monitor<NAME>/workspace<N>/" folders among
// the property names, in the order first seen.
std::vector<std::string> xfceBackdropFolders(const std::vector<std::string>& propertyNames);

// The folders to write: the existing ones, then for each output of the
// screen one per workspace (at least as many workspaces as any existing
// folder of that output has).
std::vector<std::string> xfceFoldersToWrite(const std::vector<std::string>& existing, const ScreenLayout& layout);

}  // namespace kestrelle::wallpaper
