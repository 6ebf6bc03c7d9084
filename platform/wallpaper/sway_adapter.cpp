#include "platform/wallpaper/sway_adapter.h"

#include "platform/common/atomic_file.h"
#include "platform/wallpaper/text_forms.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cctype>
#include <system_error>

namespace kestrelle::wallpaper {

SwayAdapter::SwayAdapter(std::shared_ptr<CommandRunner> runner, std::filesystem::path configFolder)
    : runner_(std::move(runner)), configFolder_(std::move(configFolder)) {}

Result<std::string> swayFileArgument(const std::filesystem::path& file) {
    std::string quoted = "\"";
    for (char c : file.string()) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return makeError("sway cannot take the file name " + file.string() +
                             ": it holds a line break or another control character");
        }
        if (byte < 0x80 && !std::isalnum(byte) && c != '/' && c != '.' && c != '_' && c != '-') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string swayReplyError(const std::string& reply) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(reply), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray()) {
        const std::string text = trimmedText(reply);
        return text.empty() ? std::string() : "sway answered \"" + text + "\"";
    }
    for (const auto& item : document.array()) {
        const QJsonObject result = item.toObject();
        if (result.value("success").toBool(false)) continue;
        std::string error = result.value("error").toString().toStdString();
        if (error.empty()) error = "sway refused the command";
        if (result.value("parse_error").toBool(false)) error += " (sway could not parse the command)";
        return error;
    }
    return {};
}

std::filesystem::path swayIncludeFile(const std::filesystem::path& configFolder) {
    return configFolder / "sway" / "config.d" / "kestrelle-wallpaper.conf";
}

Status SwayAdapter::apply(const WallpaperRequest& request) {
    auto file = readableFile(request.file);
    if (!file) return file.error();
    auto quoted = swayFileArgument(*file);
    if (!quoted) return quoted.error();
    const std::vector<std::string> arguments = {"output", "*", "bg", *quoted, request.tiled ? "tile" : "center",
                                                hexColor(request.color)};
    auto output = runner_->run("swaymsg", arguments);
    if (!output) return output.error();
    // swaymsg prints sway's verdict as JSON on standard output, also when it
    // exits non-zero; its own failures (no socket) go to standard error.
    const std::string refused = swayReplyError(output->standardOutput);
    if (output->exitCode != 0 || !refused.empty()) {
        return makeError(failureMessage("swaymsg", arguments, *output, refused.empty() ? ownMessage(*output) : refused));
    }

    if (configFolder_.empty()) return Status::success();
    // The same command for sway's configuration, so that the wallpaper
    // survives a restart of sway once the user includes the file.
    std::string line = "output * bg";
    for (std::size_t i = 3; i < arguments.size(); ++i) line += " " + arguments[i];
    const std::string text =
        "# Written by Kestrelle each time it sets the wallpaper. sway forgets `output * bg`\n"
        "# when it restarts; to keep the wallpaper, add this line to ~/.config/sway/config:\n"
        "#   include ~/.config/sway/config.d/*\n" +
        line + "\n";
    const auto include = swayIncludeFile(configFolder_);
    std::error_code ignored;
    std::filesystem::create_directories(include.parent_path(), ignored);
    if (auto written = replaceFile(include, text); !written) {
        return makeError("sway shows the wallpaper until it restarts, but " + include.string() +
                         " could not be written to keep it: " + written.error().message);
    }
    return Status::success();
}

}  // namespace kestrelle::wallpaper
