#pragma once
// sway: `swaymsg output * bg FILE center|tile #RRGGBB` for every output.

#include "platform/wallpaper/adapter.h"
#include "platform/wallpaper/command_runner.h"

#include <filesystem>
#include <memory>

namespace kestrelle::wallpaper {

class SwayAdapter : public Adapter {
public:
    explicit SwayAdapter(std::shared_ptr<CommandRunner> runner);
    std::string name() const override { return "sway"; }
    Status apply(const WallpaperRequest& request) override;

private:
    std::shared_ptr<CommandRunner> runner_;
};

// The file argument of `output * bg`. swaymsg joins its arguments into one
// command line that sway splits again, and sway word-expands the file name
// as a shell would, so the name goes in double quotes with the characters
// that are special inside them (" \ $ `) escaped by a backslash.
std::string swayFileArgument(const std::filesystem::path& file);

}  // namespace kestrelle::wallpaper
