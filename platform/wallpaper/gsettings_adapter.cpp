// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wallpaper/gsettings_adapter.h"

#include "platform/wallpaper/text_forms.h"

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
                                   std::shared_ptr<DBusCaller> bus)
    : schema_(schema), runner_(std::move(runner)), bus_(std::move(bus)) {}

std::string GSettingsAdapter::name() const {
    switch (schema_) {
    case Schema::Gnome: return "GNOME";
    case Schema::Cinnamon: return "Cinnamon";
    case Schema::Mate: return "MATE";
    }
    return "GNOME";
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
    auto file = readableFile(request.file);
    if (!file) return file.error();
    written_.clear();

    // The placement and the colour go first, so that the desktop redraws
    // once, in its final state, when the picture changes.
    if (auto s = set("picture-options", gvariantString(request.tiled ? "wallpaper" : "centered")); !s) return s;
    if (auto s = set("primary-color", gvariantString(hexColor(request.color))); !s) return s;
    if (auto s = set("color-shading-type", gvariantString("solid")); !s) return s;

    if (schema_ == Schema::Mate) {
        if (auto s = set("picture-filename", gvariantString(file->string())); !s) return s;
        if (auto s = set("draw-background", "true"); !s) return s;
        if (auto s = readBack(); !s) return s;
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
    return readBack();
}

}  // namespace kestrelle::wallpaper
