// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wallpaper/swaybg_adapter.h"

#include "platform/common/atomic_file.h"
#include "platform/wallpaper/screen_picture.h"
#include "platform/wallpaper/sway_adapter.h"
#include "platform/wallpaper/text_forms.h"

#include <fstream>
#include <sstream>
#include <thread>

namespace kestrelle::wallpaper {
namespace {

// Shows the wallpaper through a detached swaybg process and replaces the one an earlier call
// started. The link between calls is a process id kept in the runtime folder, which is checked
// against the running command line before it is used. The new process must start and outlast the
// settle time before the old one is ended, so an attempt that fails there leaves the earlier
// wallpaper up.
bool isSwaybg(const std::vector<std::string>& commandLine) {
    if (commandLine.empty()) return false;
    const std::string program = std::filesystem::path(commandLine.front()).filename().string();
    return program == "swaybg";
}

// A file that cannot be opened gives an empty text, so on a first run no process id is found.
std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::vector<std::string> swaybgArguments(const std::filesystem::path& file, const std::string& mode, QRgb color) {
    return {"-o", "*", "-i", file.string(), "-m", mode, "-c", hexColor(color)};
}

SwaybgAdapter::SwaybgAdapter(std::string compositor, std::shared_ptr<CommandRunner> runner,
                             std::filesystem::path runtimeFolder, ScreenProbe screen, std::chrono::milliseconds settle)
    : compositor_(std::move(compositor)), runner_(std::move(runner)), runtimeFolder_(std::move(runtimeFolder)),
      screen_(std::move(screen)), settle_(settle) {}

Status SwaybgAdapter::apply(const WallpaperRequest& request) {
    auto file = readableFile(request.file);
    if (!file) return file.error();
    std::filesystem::path shown = *file;
    bool composed = false;
    std::string mode = swayMode(request);
    const bool centred = !request.tiled && request.scaling == WallpaperScaling::None;
    if ((centred || request.scaling == WallpaperScaling::Span) && screen_) {
        if (auto layout = screen_(); layout) {
            // swaybg shows one picture on every output it is given with
            // "*", and the outputs' names are the compositor's, which the
            // X screen of Xwayland does not give: one picture cannot be
            // cut for several monitors here.
            if (request.scaling == WallpaperScaling::Span && layout->monitors.size() > 1) {
                return makeError("The wallpaper cannot be spanned across the " +
                                 std::to_string(layout->monitors.size()) + " monitors of " + compositor_ +
                                 ": swaybg shows one picture on each monitor. Choose Fill to fill each of them.");
            }
            if (centred) {
                auto picture = writeCanvasPicture(request, largestMonitor(*layout), canvasSize(*layout));
                if (!picture) return picture.error();
                shown = *picture;
                composed = true;
                mode = "center";
            }
        }
    }
    const auto arguments = swaybgArguments(shown, mode, request.color);
    const auto pidFile = runtimeFolder_.empty() ? std::filesystem::path() : runtimeFolder_ / "kestrelle-swaybg.pid";
    const auto errorLog = runtimeFolder_.empty() ? std::filesystem::path() : runtimeFolder_ / "kestrelle-swaybg.log";

    // The one this program started last time, if it still runs as such.
    long long previous = 0;
    if (!pidFile.empty()) {
        std::istringstream(readText(pidFile)) >> previous;
        const auto line = runner_->commandLine(previous);
        // Ours: swaybg showing the bitmap or one of its screen pictures.
        const std::string stem = file->parent_path().string() + "/" + file->stem().string();
        if (!isSwaybg(line) || line.size() != arguments.size() + 1 || !line[4].starts_with(stem)) previous = 0;
    }

    auto started = runner_->startDetached("swaybg", arguments, errorLog);
    if (!started) return makeError("The wallpaper cannot be shown on " + compositor_ + ": " + started.error().message);
    // swaybg ends at once when the compositor has no layer-shell protocol
    // or the picture cannot be read; one still running after a moment shows it.
    std::this_thread::sleep_for(settle_);
    if (!isSwaybg(runner_->commandLine(*started))) {
        std::string said = errorLog.empty() ? std::string() : trimmedText(readText(errorLog));
        return makeError("swaybg ended at once, so " + compositor_ + " does not show the wallpaper" +
                         (said.empty() ? std::string(".") : ": " + said) +
                         " It was run as: " + describeCommand("swaybg", arguments));
    }
    if (previous != 0 && previous != *started) runner_->terminate(previous);
    if (composed) removeOtherScreenPicture(shown);
    if (!pidFile.empty()) {
        if (auto written = replaceFile(pidFile, std::to_string(*started) + "\n"); !written) {
            return makeError("swaybg shows the wallpaper, but " + pidFile.string() +
                             " could not be written, so the next wallpaper will not replace it: " +
                             written.error().message);
        }
    }
    return Status::success();
}

}  // namespace kestrelle::wallpaper
