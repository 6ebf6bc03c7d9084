#include "platform/wallpaper/sway_adapter.h"

#include "platform/wallpaper/text_forms.h"

namespace kestrelle::wallpaper {

SwayAdapter::SwayAdapter(std::shared_ptr<CommandRunner> runner) : runner_(std::move(runner)) {}

std::string swayFileArgument(const std::filesystem::path& file) {
    std::string quoted = "\"";
    for (char c : file.string()) {
        if (c == '"' || c == '\\' || c == '$' || c == '`') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

Status SwayAdapter::apply(const WallpaperRequest& request) {
    auto file = readableFile(request.file);
    if (!file) return file.error();
    auto done = runChecked(*runner_, "swaymsg",
                           {"output", "*", "bg", swayFileArgument(*file), request.tiled ? "tile" : "center",
                            hexColor(request.color)});
    if (!done) return done.error();
    return Status::success();
}

}  // namespace kestrelle::wallpaper
