// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wallpaper/plasma_adapter.h"

#include "platform/wallpaper/root_picture.h"
#include "platform/wallpaper/screen_picture.h"
#include "platform/wallpaper/text_forms.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

namespace kestrelle::wallpaper {

// Sets the wallpaper on every Plasma desktop by sending plasmashell one script over D-Bus and
// checking what it prints. PlasmaAdapter::apply fills a PlasmaWallpaper, plasmaWallpaperScript
// turns it into JavaScript, and checkPlasmaReadBack compares the printed lines with what was
// asked. The script and the check share a line format, and apply and the script share the
// "WIDTHxHEIGHT" keys of bySize, so each pair has to change together.
PlasmaAdapter::PlasmaAdapter(std::shared_ptr<DBusCaller> bus, ScreenProbe screen)
    : bus_(std::move(bus)), screen_(std::move(screen)) {}

std::string plasmaWallpaperScript(const PlasmaWallpaper& wallpaper) {
    std::string script;
    script += "var image = " + javaScriptString(wallpaper.image) + ";\n";
    script += "var bySize = {};\n";
    for (const auto& [size, uri] : wallpaper.bySize) {
        script += "bySize[" + javaScriptString(size) + "] = " + javaScriptString(uri) + ";\n";
    }
    script += "var byGeometry = {};\n";
    for (const auto& [geometry, uri] : wallpaper.byGeometry) {
        script += "byGeometry[" + javaScriptString(geometry) + "] = " + javaScriptString(uri) + ";\n";
    }
    script += "var all = desktops();\n";
    script += "for (var i = 0; i < all.length; i++) {\n";
    script += "    var d = all[i];\n";
    script += "    var chosen = image;\n";
    script += "    var g = screenGeometry(d.screen);\n";
    script += "    if (g && bySize[g.width + \"x\" + g.height]) chosen = bySize[g.width + \"x\" + g.height];\n";
    script += "    if (g && byGeometry[g.width + \"x\" + g.height + \"+\" + g.x + \"+\" + g.y])\n";
    script += "        chosen = byGeometry[g.width + \"x\" + g.height + \"+\" + g.x + \"+\" + g.y];\n";
    script += "    d.wallpaperPlugin = \"org.kde.image\";\n";
    script += "    d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n";
    script += "    d.writeConfig(\"Image\", \"\");\n";
    script += "    d.writeConfig(\"FillMode\", " + std::to_string(wallpaper.fillMode) + ");\n";
    script += "    d.writeConfig(\"Color\", " + javaScriptString(hexColor(wallpaper.color)) + ");\n";
    script += "    d.writeConfig(\"Image\", chosen);\n";
    // Each desktop's line ends with a line break of its own: with more than
    // one desktop (plasmashell has two for a moment while it starts, seen
    // under load) print() was seen to join them without one.
    script += "    print(d.readConfig(\"Image\") + \"\\t\" + d.readConfig(\"FillMode\") + \"\\t\" + "
              "d.readConfig(\"Color\") + \"\\t\" + chosen + \"\\n\");\n";
    script += "}\n";
    return script;
}

namespace {

// Keeps empty fields, so n tabs always give n + 1 fields: "a\t\tb" becomes "a", "" and "b".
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
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Plasma prints a colour as "#rrggbb", or as "r,g,b" from older configs.
bool sameColor(const std::string& printed, QRgb color) {
    // For red 30, green 144, blue 255 both "#1E90FF" and "30,144,255" match.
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
        // The line is split untrimmed, so that an empty image, which leaves a leading tab, still
        // counts as the first of four fields.
        const auto fields = splitTabs(line);
        if (fields.size() != 4) return makeError("KDE Plasma answered the wallpaper script with \"" + line + "\"");
        const std::string& image = fields[0];
        const std::string& chosen = fields[3];
        // The image is compared with the script's own choice, not with wallpaper.image, since
        // desktops of different sizes may rightly show different files.
        if (image != chosen || trimmedText(fields[1]) != std::to_string(wallpaper.fillMode) ||
            !sameColor(fields[2], wallpaper.color)) {
            return makeError("KDE Plasma did not keep the wallpaper: desktop " + std::to_string(desktops) +
                             " shows " + image + " with fill mode " + fields[1] + " on " + fields[2] +
                             " instead of " + chosen + " with fill mode " + std::to_string(wallpaper.fillMode) +
                             " on " + hexColor(wallpaper.color) + ".");
        }
    }
    // Without this, a script that printed nothing would pass as success, as the loop found no
    // mismatch.
    if (desktops == 0) return makeError("KDE Plasma has no desktop to show the wallpaper on.");
    return Status::success();
}

QImage plasmaTile(const QImage& picture, QSize monitor) {
    const QImage tile = picture.convertToFormat(QImage::Format_RGB32);
    if (tile.isNull() || monitor.isEmpty()) return tile;
    // As many whole tiles as fit on the monitor (Plasma scales a larger
    // picture down to the screen); one fewer where that puts the middle
    // between two pixels and one fewer can take it back.
    auto count = [](int side, int step) {
        int n = std::max(1, side / step);
        if ((side - n * step) % 2 != 0 && step % 2 != 0 && n > 1) --n;
        return n;
    };
    const int across = count(monitor.width(), tile.width());
    const int down = count(monitor.height(), tile.height());
    QImage pattern(across * tile.width(), down * tile.height(), QImage::Format_RGB32);
    if (pattern.isNull()) return pattern;
    // Plasma centres one copy of the pattern on the monitor: its corner
    // lies at `origin`, where the monitor's tiles must be in phase.
    const QPoint origin((monitor.width() - pattern.width()) / 2, (monitor.height() - pattern.height()) / 2);
    const auto wrap = [](int value, int period) { return ((value % period) + period) % period; };
    for (int y = 0; y < pattern.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(tile.constScanLine(wrap(origin.y() + y, tile.height())));
        auto* to = reinterpret_cast<QRgb*>(pattern.scanLine(y));
        for (int x = 0; x < pattern.width(); ++x) to[x] = from[wrap(origin.x() + x, tile.width())];
    }
    return pattern;
}

bool PlasmaAdapter::composedForTheScreen(const WallpaperRequest& request) const {
    if (request.scaling != WallpaperScaling::Span || !screen_) return false;
    auto layout = screen_();
    return layout && layout->monitors.size() > 1;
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
    wallpaper.color = request.color;
    switch (request.scaling) {
    case WallpaperScaling::Stretch: wallpaper.fillMode = 0; break;
    case WallpaperScaling::Fit: wallpaper.fillMode = 1; break;
    case WallpaperScaling::Fill: wallpaper.fillMode = 2; break;
    default: wallpaper.fillMode = request.tiled ? 3 : 6; break;
    }

    std::vector<std::filesystem::path> composed;
    const bool span = request.scaling == WallpaperScaling::Span;
    if (request.tiled || span) {
        // Without an X screen to measure, Plasma tiles by itself, and a span
        // is a fill of each screen.
        auto layout = screen_ ? screen_() : Result<ScreenLayout>(makeError("no screen"));
        // On one monitor the span is Plasma's own fill.
        if (span && (!layout || layout->monitors.size() <= 1)) wallpaper.fillMode = 2;
        if (layout && span && layout->monitors.size() > 1) {
            // Each monitor its own part of the one picture, at its size.
            std::vector<QRect> rects;
            for (const auto& monitor : layout->monitors) rects.push_back(monitor.rect);
            if (rects.empty()) rects.push_back(QRect(QPoint(0, 0), layout->size));
            auto spanned = composeScreenPicture(request, *layout);
            if (!spanned) return spanned.error();
            for (const QRect& rect : rects) {
                const std::string key = std::to_string(rect.width()) + "x" + std::to_string(rect.height()) + "+" +
                                        std::to_string(rect.x()) + "+" + std::to_string(rect.y());
                auto part = writeImagePicture(spanned->copy(rect), request.file, key);
                if (!part) return part.error();
                composed.push_back(*part);
                wallpaper.byGeometry[key] = fileUri(*part);
            }
            wallpaper.image = wallpaper.byGeometry.begin()->second;
            wallpaper.fillMode = 6;
        } else if (layout && request.tiled) {
            // One tile per monitor size, tiled by Plasma itself: a whole
            // number of the picture's tiles, no larger than the monitor,
            // shifted so that Plasma's tiling from the middle starts a tile
            // at the monitor's corner; a larger monitor later is covered
            // too. A picture larger than a monitor is composed at the
            // monitor's size instead and shown unscaled (fill mode 6).
            auto picture = readPicture(*file);
            if (!picture) return picture.error();
            std::vector<QSize> sizes;
            for (const auto& monitor : layout->monitors) sizes.push_back(monitor.rect.size());
            if (sizes.empty()) sizes.push_back(layout->size);
            const bool fitsEvery = std::all_of(sizes.begin(), sizes.end(), [&](QSize size) {
                return picture->width() <= size.width() && picture->height() <= size.height();
            });
            if (!fitsEvery) wallpaper.fillMode = 6;
            std::set<std::string> done;
            for (const QSize& size : sizes) {
                const std::string key = std::to_string(size.width()) + "x" + std::to_string(size.height());
                if (size.isEmpty() || !done.insert(key).second) continue;
                const QImage shown = fitsEvery ? plasmaTile(*picture, size)
                                               : composeRootPicture(*picture, size, {}, true, request.color);
                auto written = writeImagePicture(shown, request.file, key);
                if (!written) return written.error();
                composed.push_back(*written);
                wallpaper.bySize[key] = fileUri(*written);
            }
            if (!wallpaper.bySize.empty()) wallpaper.image = wallpaper.bySize.begin()->second;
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
