// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// GNOME (and Budgie and Unity, which draw from GNOME's settings), Cinnamon
// and MATE: the desktop's background schema set through `gsettings set`,
// then every key read back with `gsettings get`.

#include "platform/wallpaper/adapter.h"
#include "platform/wallpaper/command_runner.h"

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

    GSettingsAdapter(Schema schema, std::shared_ptr<CommandRunner> runner);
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
    std::vector<Written> written_;
};

}  // namespace kestrelle::wallpaper
