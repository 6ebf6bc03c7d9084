// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wallpaper/gsettings_adapter.h"

#include "platform/wallpaper/screen_picture.h"
#include "platform/wallpaper/text_forms.h"

#include <optional>

#include <sstream>

namespace kestrelle::wallpaper {
namespace {

const char* schemaId(GSettingsAdapter::Schema schema) {
    switch (schema) {
    case GSettingsAdapter::Schema::Gnome: return "org.gnome.desktop.background";
    case GSettingsAdapter::Schema::Cinnamon: return "org.cinnamon.desktop.background";
    case GSettingsAdapter::Schema::Mate: return "org.mate.background";
    }
    return "org.gnome.desktop.background";
}

bool listsKey(const std::string& keyList, const std::string& key) {
    std::istringstream lines(keyList);
    for (std::string line; std::getline(lines, line);) {
        if (line == key) return true;
    }
    return false;
}

}  // namespace

GSettingsAdapter::GSettingsAdapter(Schema schema, std::shared_ptr<CommandRunner> runner,
                                   std::shared_ptr<DBusCaller> bus, ScreenProbe screen)
    : schema_(schema), runner_(std::move(runner)), bus_(std::move(bus)), screen_(std::move(screen)) {}

std::string pictureOptions(bool tiled, WallpaperScaling scaling) {
    switch (scaling) {
    case WallpaperScaling::Fit: return "scaled";
    case WallpaperScaling::Fill: return "zoom";
    case WallpaperScaling::Stretch: return "stretched";
    case WallpaperScaling::Span: return "spanned";
    case WallpaperScaling::None: break;
    }
    return tiled ? "wallpaper" : "centered";
}

std::string GSettingsAdapter::name() const {
    switch (schema_) {
    case Schema::Gnome: return "GNOME";
    case Schema::Cinnamon: return "Cinnamon";
    case Schema::Mate: return "MATE";
    }
    return "GNOME";
}

bool GSettingsAdapter::ownColourMissing() const { return schema_ != Schema::Mate; }

bool GSettingsAdapter::composedForTheScreen(const WallpaperRequest& request) const {
    if (!screen_) return false;
    if (request.scaling == WallpaperScaling::Fit) return ownColourMissing();
    if (request.scaling != WallpaperScaling::Span) return false;
    auto layout = screen_();
    return layout && layout->monitors.size() > 1;
}

Status GSettingsAdapter::set(const std::string& key, const std::string& value) {
    auto done = runChecked(*runner_, "gsettings", {"set", schemaId(schema_), key, value});
    if (!done) return done.error();
    written_.push_back({key, value, ownMessage(*done)});
    return Status::success();
}

Status GSettingsAdapter::readBack() {
    // gsettings exits 0 when dconf cannot take the change (it only warns on
    // standard error), so each key is read again and compared.
    for (const auto& entry : written_) {
        const std::vector<std::string> arguments = {"get", schemaId(schema_), entry.key};
        auto got = runChecked(*runner_, "gsettings", arguments);
        if (!got) return got.error();
        const auto now = parseGVariantText(got->standardOutput);
        const auto wanted = parseGVariantText(entry.value);
        if (!now || !wanted || *now != *wanted) {
            std::string message = name() + " did not keep the wallpaper setting: " + schemaId(schema_) + " " +
                                  entry.key + " is " + trimmedText(got->standardOutput) + " after it was set to " +
                                  entry.value;
            if (!entry.warning.empty()) message += " (gsettings said: " + entry.warning + ")";
            return makeError(message + ".");
        }
    }
    return Status::success();
}

Status GSettingsAdapter::apply(const WallpaperRequest& request) {
    auto readable = readableFile(request.file);
    if (!readable) return readable.error();
    std::filesystem::path shownFile = *readable;
    written_.clear();

    std::string options = pictureOptions(request.tiled, request.scaling);
    std::optional<std::filesystem::path> composed;
    const bool classic = request.scaling == WallpaperScaling::None;
    const bool span = request.scaling == WallpaperScaling::Span;
    std::optional<ScreenLayout> layout;
    if (screen_) {
        if (auto read = screen_(); read && !read->size.isEmpty()) layout = *read;
    }
    if (ownColourMissing()) {
        // What GNOME Shell shows, composed where it cannot place it, under a
        // name of its own: it keeps every picture it has shown by its name.
        Result<QImage> shown = QImage();
        if (layout && classic) {
            shown = composeCanvasPicture(request, largestMonitor(*layout), canvasSize(*layout));
            options = "centered";
        } else if (layout && request.scaling == WallpaperScaling::Fit) {
            shown = composeScreenPicture(request, {largestMonitor(*layout), {}, 1, {}});
            options = "centered";
        } else if (layout && span && layout->monitors.size() > 1) {
            shown = composeScreenPicture(request, *layout);
        } else {
            if (span) options = "zoom";  // one monitor: the span is a fill
            shown = readPicture(shownFile);
        }
        if (!shown) return shown.error();
        auto picture = writePictureNamedByContent(*shown, request.file);
        if (!picture) return picture.error();
        composed = *picture;
        shownFile = *picture;
    } else if (layout && span) {
        if (layout->monitors.size() > 1) {
            // "spanned" fits the picture to the screen: given one already
            // spanned for the screen as it is, it shows it as it is.
            auto picture = writeScreenPicture(request, *layout);
            if (!picture) return picture.error();
            composed = *picture;
            shownFile = *picture;
        } else {
            options = "zoom";
        }
    }
    const std::filesystem::path* file = &shownFile;

    // The placement and the colour go first, so that the desktop redraws
    // once, in its final state, when the picture changes.
    if (auto s = set("picture-options", gvariantString(options)); !s) return s;
    if (auto s = set("primary-color", gvariantString(hexColor(request.color))); !s) return s;
    if (auto s = set("color-shading-type", gvariantString("solid")); !s) return s;

    if (schema_ == Schema::Mate) {
        if (auto s = set("picture-filename", gvariantString(file->string())); !s) return s;
        if (auto s = set("draw-background", "true"); !s) return s;
        if (auto s = readBack(); !s) return s;
        if (composed) removeOtherScreenPicture(*composed);
        if (!bus_) return Status::success();
        // Whoever draws the background: caja's desktop, else the
        // settings daemon's background plugin.
        for (const char* drawer : {"org.mate.Caja", "org.mate.SettingsDaemon"}) {
            auto running = bus_->nameHasOwner(drawer);
            if (!running) return makeError("The MATE desktop cannot be reached: " + running.error().message);
            if (*running) return Status::success();
        }
        return desktopNotRunning("MATE", "caja", *file);
    }

    const std::string uri = gvariantString(fileUri(*file));
    if (auto s = set("picture-uri", uri); !s) return s;
    if (schema_ == Schema::Gnome) {
        // GNOME shows picture-uri-dark in dark mode; releases before 42 (and
        // Budgie and Unity on them) have no such key, and `gsettings set`
        // fails on a missing key, so it is set only where the schema has it.
        auto keys = runChecked(*runner_, "gsettings", {"list-keys", schemaId(schema_)});
        if (!keys) return keys.error();
        if (listsKey(keys->standardOutput, "picture-uri-dark")) {
            if (auto s = set("picture-uri-dark", uri); !s) return s;
        }
    }
    if (auto s = readBack(); !s) return s;
    if (composed && ownColourMissing()) removeScreenPicturesBut(*composed);
    else if (composed) removeOtherScreenPicture(*composed);
    return Status::success();
}

}  // namespace kestrelle::wallpaper
