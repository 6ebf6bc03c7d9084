// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// GNOME (and Budgie and Unity, which draw from GNOME's settings), Cinnamon
// and MATE: the desktop's background schema set through `gsettings set`,
// then every key read back with `gsettings get`.
//
// MATE's background is drawn by caja's desktop, or, where caja does not draw
// one, by mate-settings-daemon; with neither running the settings keep the
// wallpaper and nothing shows it until one starts, which is said.

#include "platform/wallpaper/adapter.h"
#include "platform/wallpaper/command_runner.h"
#include "platform/wallpaper/dbus_caller.h"

#include <memory>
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
    // leaves them unasked.
    GSettingsAdapter(Schema schema, std::shared_ptr<CommandRunner> runner, std::shared_ptr<DBusCaller> bus = {});
    std::string name() const override;
    Status apply(const WallpaperRequest& request) override;

private:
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
    std::vector<Written> written_;
};

}  // namespace kestrelle::wallpaper
