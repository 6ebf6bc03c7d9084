// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// GNOME (and Budgie and Unity, which draw from GNOME's settings), Cinnamon
// and MATE: the desktop's background schema set through `gsettings set`,
// then every key read back with `gsettings get`.
//
// MATE's background is drawn by caja's desktop, or, where caja does not draw
// one, by mate-settings-daemon; with neither running the settings keep the
// wallpaper and nothing shows it until one starts, which is said.
//
// picture-options carries the placement: centered, wallpaper (tiled), and
// the scaled zoom (fill), scaled (fit) and stretched. GNOME Shell 43 (and
// Cinnamon's shell, of the same family) draws no primary-color round a
// picture (black, seen on Xvfb) and does not tile from the top-left corner:
// there a centred or tiled wallpaper is composed on the colour
// (screen_picture.h's canvas, as large as the outputs can take) and shown
// centered, cut to each monitor, never scaled; a fitted one is composed
// for the largest monitor as it is. Their "spanned" stretches (GNOME) or
// fits (MATE) the picture to the whole screen: a span on one monitor is
// zoom, on several it is composed for the screen as it is and shown
// spanned.

#include "platform/wallpaper/adapter.h"
#include "platform/wallpaper/command_runner.h"
#include "platform/wallpaper/dbus_caller.h"

#include <memory>
#include <string>
#include <vector>

namespace kestrelle::wallpaper {

class GSettingsAdapter : public Adapter {
public:
    enum class Schema {
        Gnome,     // org.gnome.desktop.background, picture-uri and picture-uri-dark
        Cinnamon,  // org.cinnamon.desktop.background, picture-uri
        Mate,      // org.mate.background, picture-filename and draw-background
    };

    // bus: where MATE's caja and mate-settings-daemon are looked for; none
    // leaves them unasked. screen: the layout a picture is composed for
    // (GNOME and Cinnamon, and a span across monitors); none, and the desktop
    // places it itself.
    GSettingsAdapter(Schema schema, std::shared_ptr<CommandRunner> runner, std::shared_ptr<DBusCaller> bus = {},
                     ScreenProbe screen = {});
    std::string name() const override;
    Status apply(const WallpaperRequest& request) override;
    bool composedForTheScreen(const WallpaperRequest& request) const override;

private:
    // GNOME's and Cinnamon's shells, which draw no colour round a picture.
    bool ownColourMissing() const;
    Status set(const std::string& key, const std::string& value);
    Status readBack();

    struct Written {
        std::string key;
        std::string value;    // as given to gsettings set
        std::string warning;  // what gsettings set printed, if anything
    };
    Schema schema_;
    std::shared_ptr<CommandRunner> runner_;
    std::shared_ptr<DBusCaller> bus_;
    ScreenProbe screen_;
    std::vector<Written> written_;
};

// The picture-options value for a placement.
std::string pictureOptions(bool tiled, WallpaperScaling scaling);

}  // namespace kestrelle::wallpaper
