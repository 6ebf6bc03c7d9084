#include "platform/wallpaper/lxqt_adapter.h"

#include "platform/wallpaper/text_forms.h"

namespace kestrelle::wallpaper {

LxqtAdapter::LxqtAdapter(std::shared_ptr<CommandRunner> runner) : runner_(std::move(runner)) {}

Status LxqtAdapter::apply(const WallpaperRequest& request) {
    auto file = readableFile(request.file);
    if (!file) return file.error();
    auto done = runChecked(*runner_, "pcmanfm-qt",
                           {"--set-wallpaper", file->string(), "--wallpaper-mode",
                            request.tiled ? "tile" : "center"});
    if (!done) return done.error();
    return Status::success();
}

}  // namespace kestrelle::wallpaper
