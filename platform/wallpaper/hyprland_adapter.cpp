// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wallpaper/hyprland_adapter.h"

#include "platform/wallpaper/screen_picture.h"
#include "platform/wallpaper/text_forms.h"

namespace kestrelle::wallpaper {

// Shows a wallpaper by composing one picture at the largest monitor's size and asking hyprpaper,
// through hyprctl, to load and display it. If hyprpaper does not answer, or no screen layout can
// be had, the untouched request goes to the fallback adapter, which must therefore not be null.
// Otherwise the order is fixed: compose, preload, set, confirm in the active list, and only then
// discard the previous picture, so a failure on the way leaves the old one in place.
HyprlandAdapter::HyprlandAdapter(std::shared_ptr<CommandRunner> runner, ScreenProbe screen,
                                 std::unique_ptr<Adapter> withoutHyprpaper)
    : runner_(std::move(runner)), screen_(std::move(screen)), withoutHyprpaper_(std::move(withoutHyprpaper)) {}

Status HyprlandAdapter::apply(const WallpaperRequest& request) {
    auto file = readableFile(request.file);
    if (!file) return file.error();
    // hyprctl exits non-zero (or says so) when hyprpaper does not answer.
    auto loaded = runner_->run("hyprctl", {"hyprpaper", "listloaded"});
    const bool hyprpaper = loaded && loaded->exitCode == 0 &&
                           loaded->standardOutput.find("Couldn't") == std::string::npos &&
                           loaded->standardOutput.find("not running") == std::string::npos;
    if (!hyprpaper || !screen_) return withoutHyprpaper_->apply(request);
    auto layout = screen_();
    if (!layout) return withoutHyprpaper_->apply(request);

    // A span on a single monitor passes this check and is composed like the other placements.
    if (request.scaling == WallpaperScaling::Span && layout->monitors.size() > 1) {
        return makeError("The wallpaper cannot be spanned across the " + std::to_string(layout->monitors.size()) +
                         " monitors of Hyprland: hyprpaper is given one picture for every monitor. Choose Fill to "
                         "fill each of them.");
    }
    // Every placement composed at the monitor's size, which hyprpaper
    // shows as it is.
    auto picture = writeScreenPicture(request, {largestMonitor(*layout), {}, 1, {}});
    if (!picture) return picture.error();
    const std::string path = picture->string();
    // hyprctl prints "ok" on success and its reason otherwise, with exit 0
    // either way in some releases.
    auto ask = [&](const std::vector<std::string>& arguments) -> Status {
        auto done = runChecked(*runner_, "hyprctl", arguments);
        if (!done) return done.error();
        // The exit code alone proves nothing here, so any reply other than exactly "ok" after
        // trimming becomes the error.
        if (trimmedText(done->standardOutput) != "ok") {
            return makeError(failureMessage("hyprctl", arguments, *done, trimmedText(done->standardOutput)));
        }
        return Status::success();
    };
    if (auto s = ask({"hyprpaper", "preload", path}); !s) return s;
    // Nothing before the comma means no monitor is named, so the picture applies to all of them.
    if (auto s = ask({"hyprpaper", "wallpaper", "," + path}); !s) return s;
    auto active = runChecked(*runner_, "hyprctl", {"hyprpaper", "listactive"});
    if (!active) return active.error();
    // One mention of the path is enough; the monitors are not checked one by one.
    if (active->standardOutput.find(path) == std::string::npos) {
        return makeError("Hyprland's hyprpaper does not show the wallpaper: it lists " +
                         trimmedText(active->standardOutput) + " instead of " + path + ".");
    }
    // The picture shown before is no longer needed in hyprpaper's memory.
    removeOtherScreenPicture(*picture);
    std::string previous = path;
    // Flips the fifth character from the end, so a path ending in "a.png" gives "b.png" and the
    // reverse. This relies on names that end in a or b before a four-character extension.
    previous[previous.size() - 5] = previous[previous.size() - 5] == 'a' ? 'b' : 'a';
    (void)runner_->run("hyprctl", {"hyprpaper", "unload", previous});
    return Status::success();
}

}  // namespace kestrelle::wallpaper
