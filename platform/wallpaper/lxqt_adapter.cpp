// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wallpaper/lxqt_adapter.h"

#include "platform/wallpaper/screen_picture.h"
#include "platform/wallpaper/text_forms.h"

#include <QFile>
#include <QSettings>
#include <QString>

#include <algorithm>
#include <chrono>
#include <thread>
#include <system_error>

namespace kestrelle::wallpaper {
namespace {

// The name pcmanfm-qt's running instance holds on the session bus.
const char* const kPcmanfmService = "org.pcmanfm.PCManFM";

QString qtPath(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

}  // namespace

std::vector<std::filesystem::path> pcmanfmSettingsFiles(const std::filesystem::path& configFolder) {
    std::vector<std::filesystem::path> files;
    for (const char* profile : {"lxqt", "default"}) {
        auto file = configFolder / "pcmanfm-qt" / profile / "settings.conf";
        std::error_code error;
        if (std::filesystem::exists(file, error)) files.push_back(file);
    }
    if (files.empty()) files.push_back(configFolder / "pcmanfm-qt" / "lxqt" / "settings.conf");
    return files;
}

LxqtAdapter::LxqtAdapter(std::shared_ptr<CommandRunner> runner, std::shared_ptr<DBusCaller> bus,
                         ScreenProbe screen, std::filesystem::path configFolder,
                         std::chrono::milliseconds settleTime)
    : runner_(std::move(runner)), bus_(std::move(bus)), screen_(std::move(screen)),
      configFolder_(std::move(configFolder)), settleTime_(settleTime) {}

std::string LxqtAdapter::keptMode() const {
    QSettings saved(qtPath(pcmanfmSettingsFiles(configFolder_).front()), QSettings::IniFormat);
    return saved.value(QStringLiteral("Desktop/WallpaperMode")).toString().toStdString();
}

bool LxqtAdapter::composedForTheScreen(const WallpaperRequest& request) const {
    if (!screen_) return false;
    return request.scaling != WallpaperScaling::None || keptMode() != "center";
}

Status LxqtAdapter::apply(const WallpaperRequest& request) {
    auto file = readableFile(request.file);
    if (!file) return file.error();

    // With no instance running, pcmanfm-qt --set-wallpaper starts one that
    // draws nothing and exits 0; the desktop started later reads its
    // settings file, so only that is written then.
    auto running = bus_->nameHasOwner(kPcmanfmService);
    if (!running) return makeError("The LXQt desktop cannot be reached: " + running.error().message);

    // One picture the size of the largest monitor, shown unscaled.
    std::filesystem::path shown = *file;
    std::string mode = request.tiled ? "tile" : "center";
    bool composed = false;
    const auto settingsFiles = pcmanfmSettingsFiles(configFolder_);
    if (screen_) {
        if (auto layout = screen_(); layout) {
            // pcmanfm-qt applies a new mode to the running desktop but keeps
            // the one it started with, and writes that one back when it
            // quits. Every mode but "none", "color" and "tile" shows a
            // picture of the monitor's size as it is, so the one it keeps
            // is used, and the next login shows the same. Where it keeps
            // "center", a centred or tiled picture goes on a canvas as large
            // as the outputs can take, which a larger monitor later cuts
            // from its middle; in any other mode the picture is the
            // monitor's size, and composed again when the screen changes.
            const std::string kept = keptMode();
            mode = kept == "stretch" || kept == "fit" || kept == "center" || kept == "zoom" ? kept : "stretch";
            const QSize monitor = largestMonitor(*layout);
            auto picture = writeCanvasPicture(request, monitor, mode == "center" ? canvasSize(*layout) : monitor);
            if (!picture) return picture.error();
            shown = *picture;
            composed = true;
        }
    }

    if (*running) {
        const std::vector<std::string> arguments = {"--set-wallpaper", shown.string(), "--wallpaper-mode", mode};
        if (auto done = runChecked(*runner_, "pcmanfm-qt", arguments); !done) return done.error();
    }

    // pcmanfm-qt saves the file it was given with the mode "none" once it
    // has taken the call; the desktop started at the next login reads this
    // file, so the mode and colour are written after that save.
    const auto deadline = std::chrono::steady_clock::now() + settleTime_;
    while (*running && std::chrono::steady_clock::now() < deadline) {
        QSettings saved(qtPath(settingsFiles.front()), QSettings::IniFormat);
        if (saved.value(QStringLiteral("Desktop/Wallpaper")).toString() == qtPath(shown)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (const auto& settingsFile : settingsFiles) {
        std::error_code ignored;
        std::filesystem::create_directories(settingsFile.parent_path(), ignored);
        QSettings settings(qtPath(settingsFile), QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("Desktop"));
        settings.setValue(QStringLiteral("Wallpaper"), qtPath(shown));
        settings.setValue(QStringLiteral("WallpaperMode"), QString::fromStdString(mode));
        settings.setValue(QStringLiteral("BgColor"), QString::fromStdString(hexColor(request.color)).toLower());
        settings.endGroup();
        settings.sync();
        settings.beginGroup(QStringLiteral("Desktop"));
        if (settings.status() != QSettings::NoError ||
            settings.value(QStringLiteral("Wallpaper")).toString() != qtPath(shown) ||
            settings.value(QStringLiteral("WallpaperMode")).toString() != QString::fromStdString(mode)) {
            if (!*running) {
                return makeError("The LXQt desktop (pcmanfm-qt --desktop) is not running, and its settings file " +
                                 settingsFile.string() + " could not be updated for when it starts.");
            }
            return makeError("The LXQt desktop shows the wallpaper, but its settings file " + settingsFile.string() +
                             " could not be updated, so it will be lost at the next login.");
        }
    }
    if (composed) removeOtherScreenPicture(shown);
    if (!*running) return desktopNotRunning("LXQt", "pcmanfm-qt --desktop", *file);
    return Status::success();
}

}  // namespace kestrelle::wallpaper
