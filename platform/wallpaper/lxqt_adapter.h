#pragma once
// LXQt: the desktop of pcmanfm-qt, told through its --set-wallpaper option.
// pcmanfm-qt has no option for the desktop colour; it keeps its own.

#include "platform/wallpaper/adapter.h"
#include "platform/wallpaper/command_runner.h"

#include <memory>

namespace kestrelle::wallpaper {

class LxqtAdapter : public Adapter {
public:
    explicit LxqtAdapter(std::shared_ptr<CommandRunner> runner);
    std::string name() const override { return "LXQt"; }
    Status apply(const WallpaperRequest& request) override;

private:
    std::shared_ptr<CommandRunner> runner_;
};

}  // namespace kestrelle::wallpaper
