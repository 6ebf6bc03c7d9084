#include "platform/wallpaper/plasma_adapter.h"

#include "platform/wallpaper/text_forms.h"

namespace kestrelle::wallpaper {

PlasmaAdapter::PlasmaAdapter(std::shared_ptr<DBusCaller> bus) : bus_(std::move(bus)) {}

std::string plasmaWallpaperScript(const std::string& uri, bool tiled, QRgb color) {
    std::string script;
    script += "var image = " + javaScriptString(uri) + ";\n";
    script += "var all = desktops();\n";
    script += "for (var i = 0; i < all.length; i++) {\n";
    script += "    var d = all[i];\n";
    script += "    d.wallpaperPlugin = \"org.kde.image\";\n";
    script += "    d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n";
    script += "    d.writeConfig(\"Image\", image);\n";
    script += std::string("    d.writeConfig(\"FillMode\", ") + (tiled ? "3" : "6") + ");\n";
    script += "    d.writeConfig(\"Color\", " + javaScriptString(hexColor(color)) + ");\n";
    script += "}\n";
    return script;
}

Status PlasmaAdapter::apply(const WallpaperRequest& request) {
    auto file = readableFile(request.file);
    if (!file) return file.error();
    DBusCall call{"org.kde.plasmashell", "/PlasmaShell", "org.kde.PlasmaShell", "evaluateScript",
                  {plasmaWallpaperScript(fileUri(*file), request.tiled, request.color)}};
    if (auto s = bus_->call(call); !s) return makeError("KDE Plasma did not take the wallpaper: " + s.error().message);
    return Status::success();
}

}  // namespace kestrelle::wallpaper
