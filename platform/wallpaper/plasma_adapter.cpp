// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wallpaper/plasma_adapter.h"

#include "platform/wallpaper/screen_picture.h"
#include "platform/wallpaper/text_forms.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

namespace kestrelle::wallpaper {

PlasmaAdapter::PlasmaAdapter(std::shared_ptr<DBusCaller> bus, ScreenProbe screen)
    : bus_(std::move(bus)), screen_(std::move(screen)) {}

std::string plasmaWallpaperScript(const PlasmaWallpaper& wallpaper) {
    std::string script;
    script += "var image = " + javaScriptString(wallpaper.image) + ";\n";
    script += "var bySize = {};\n";
    for (const auto& [size, uri] : wallpaper.bySize) {
        script += "bySize[" + javaScriptString(size) + "] = " + javaScriptString(uri) + ";\n";
    }
    script += "var all = desktops();\n";
    script += "for (var i = 0; i < all.length; i++) {\n";
    script += "    var d = all[i];\n";
    script += "    var chosen = image;\n";
    script += "    var g = screenGeometry(d.screen);\n";
    script += "    if (g && bySize[g.width + \"x\" + g.height]) chosen = bySize[g.width + \"x\" + g.height];\n";
    script += "    d.wallpaperPlugin = \"org.kde.image\";\n";
    script += "    d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n";
    script += "    d.writeConfig(\"Image\", \"\");\n";
    script += "    d.writeConfig(\"FillMode\", " + std::to_string(wallpaper.fillMode) + ");\n";
    script += "    d.writeConfig(\"Color\", " + javaScriptString(hexColor(wallpaper.color)) + ");\n";
    script += "    d.writeConfig(\"Image\", chosen);\n";
    script += "    print(d.readConfig(\"Image\") + \"\\t\" + d.readConfig(\"FillMode\") + \"\\t\" + "
              "d.readConfig(\"Color\") + \"\\t\" + chosen);\n";
    script += "}\n";
    return script;
}

namespace {

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::string::size_type start = 0;
    while (true) {
        auto tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

std::string lowerText(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Plasma prints a colour as "#rrggbb", or as "r,g,b" from older configs.
bool sameColor(const std::string& printed, QRgb color) {
    const std::string text = lowerText(trimmedText(printed));
    if (text == lowerText(hexColor(color))) return true;
    return text == std::to_string(qRed(color)) + "," + std::to_string(qGreen(color)) + "," +
                       std::to_string(qBlue(color));
}

}  // namespace

Status checkPlasmaReadBack(const std::string& printed, const PlasmaWallpaper& wallpaper) {
    std::istringstream lines(printed);
    int desktops = 0;
    for (std::string line; std::getline(lines, line);) {
        if (trimmedText(line).empty()) continue;
        ++desktops;
        const auto fields = splitTabs(line);
        if (fields.size() != 4) return makeError("KDE Plasma answered the wallpaper script with \"" + line + "\"");
        const std::string& image = fields[0];
        const std::string& chosen = fields[3];
        if (image != chosen || trimmedText(fields[1]) != std::to_string(wallpaper.fillMode) ||
            !sameColor(fields[2], wallpaper.color)) {
            return makeError("KDE Plasma did not keep the wallpaper: desktop " + std::to_string(desktops) +
                             " shows " + image + " with fill mode " + fields[1] + " on " + fields[2] +
                             " instead of " + chosen + " with fill mode " + std::to_string(wallpaper.fillMode) +
                             " on " + hexColor(wallpaper.color) + ".");
        }
    }
    if (desktops == 0) return makeError("KDE Plasma has no desktop to show the wallpaper on.");
    return Status::success();
}

Status PlasmaAdapter::apply(const WallpaperRequest& request) {
    auto file = readableFile(request.file);
    if (!file) return file.error();
    // Plasma keeps its wallpaper in files only the running shell writes.
    auto running = bus_->nameHasOwner("org.kde.plasmashell");
    if (!running) return makeError("KDE Plasma cannot be reached: " + running.error().message);
    if (!*running)
        return makeError("The KDE Plasma desktop (plasmashell) is not running, so it cannot take the wallpaper.");
    PlasmaWallpaper wallpaper;
    wallpaper.image = fileUri(*file);
    wallpaper.fillMode = request.tiled ? 3 : 6;
    wallpaper.color = request.color;

    std::vector<std::filesystem::path> composed;
    if (request.tiled) {
        // One tiled picture per monitor size, from that monitor's top-left
        // corner, shown unscaled. Without an X screen to measure, Plasma
        // tiles by itself.
        if (auto layout = screen_ ? screen_() : Result<ScreenLayout>(makeError("no screen")); layout) {
            std::vector<QSize> sizes;
            for (const auto& monitor : layout->monitors) sizes.push_back(monitor.rect.size());
            if (sizes.empty()) sizes.push_back(layout->size);
            std::set<std::string> done;
            for (const QSize& size : sizes) {
                const std::string key = std::to_string(size.width()) + "x" + std::to_string(size.height());
                if (size.isEmpty() || !done.insert(key).second) continue;
                auto picture = writeScreenPicture({*file, true, request.color}, {size, {}, 1, {}}, key);
                if (!picture) return picture.error();
                composed.push_back(*picture);
                wallpaper.bySize[key] = fileUri(*picture);
            }
            if (!wallpaper.bySize.empty()) {
                wallpaper.image = wallpaper.bySize.begin()->second;
                wallpaper.fillMode = 6;
            }
        }
    }

    DBusCall call{"org.kde.plasmashell", "/PlasmaShell", "org.kde.PlasmaShell", "evaluateScript",
                  {QString::fromStdString(plasmaWallpaperScript(wallpaper))}};
    auto reply = bus_->call(call);
    if (!reply) return makeError("KDE Plasma did not take the wallpaper: " + reply.error().message);
    const std::string printed = reply->isEmpty() ? std::string() : reply->front().toString().toStdString();
    if (auto checked = checkPlasmaReadBack(printed, wallpaper); !checked) return checked;
    for (const auto& picture : composed) removeOtherScreenPicture(picture);
    return Status::success();
}

}  // namespace kestrelle::wallpaper
