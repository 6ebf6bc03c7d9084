#pragma once
// XFCE: the backdrop properties of xfdesktop in the xfce4-desktop channel,
// through xfconf-query. Every existing /backdrop/screen0/monitor*/workspace*/
// folder gets the picture, so each monitor and workspace shows it.

#include "platform/wallpaper/adapter.h"
#include "platform/wallpaper/command_runner.h"

#include <memory>
#include <vector>

namespace kestrelle::wallpaper {

class XfceAdapter : public Adapter {
public:
    explicit XfceAdapter(std::shared_ptr<CommandRunner> runner);
    std::string name() const override { return "XFCE"; }
    Status apply(const WallpaperRequest& request) override;

private:
    std::shared_ptr<CommandRunner> runner_;
};

// The distinct "/backdrop/screen0/monitor<NAME>/workspace<N>/" folders among
// the property names listed by `xfconf-query -l`, in the order first seen.
std::vector<std::string> xfceBackdropFolders(const std::string& propertyList);

}  // namespace kestrelle::wallpaper
