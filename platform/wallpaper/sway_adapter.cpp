// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wallpaper/sway_adapter.h"

#include "platform/common/atomic_file.h"
#include "platform/wallpaper/screen_picture.h"
#include "platform/wallpaper/text_forms.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cctype>
#include <system_error>

namespace kestrelle::wallpaper {

// Sets the wallpaper by running swaymsg, once per output or once for all of them, and reading
// sway's JSON verdict on each command. The apply method first decides which file and mode each
// output gets, using the output list and pictures composed to fit, then sends the commands with
// quoted names and collects them as text. That text goes to the include file only after all
// commands were accepted, so a refused one is not written there.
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

// Reports only the first failed result. A blank reply counts as no error, so the caller has to
// check the exit code as well.
std::string swayReplyError(const std::string& reply) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(reply), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray()) {
        const std::string text = trimmedText(reply);
        return text.empty() ? std::string() : "sway answered \"" + text + "\"";
    }
    for (const auto& item : document.array()) {
        const QJsonObject result = item.toObject();
        // A result without a success field counts as failed.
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

// A reply that is not a JSON array gives an empty list, which apply treats like a failed query.
std::vector<SwayOutput> swayOutputs(const std::string& reply) {
    std::vector<SwayOutput> outputs;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(reply));
    for (const auto& item : document.array()) {
        const QJsonObject output = item.toObject();
        // An output that does not say whether it is active is taken as active.
        if (!output.value("active").toBool(true)) continue;
        const QJsonObject rect = output.value("rect").toObject();
        // Missing numbers become 0, and the size test below then drops the output.
        const QSize size(rect.value("width").toInt(), rect.value("height").toInt());
        const std::string name = output.value("name").toString().toStdString();
        if (!name.empty() && !size.isEmpty()) outputs.push_back({name, size});
    }
    return outputs;
}

Status SwayAdapter::apply(const WallpaperRequest& request) {
    auto file = readableFile(request.file);
    if (!file) return file.error();

    // What each output shows: swaybg tiles from the corner as the classic
    // desktop does, but centres on fractional pixels (a picture of odd size
    // on an output of even size lands half a pixel off, blurred), so a
    // centred picture is composed for each output's size and shown whole.
    struct Shown {
        std::string output;
        std::filesystem::path file;
        std::string mode;
    };
    std::vector<Shown> shown;
    std::vector<std::filesystem::path> composed;
    if (!request.tiled) {
        auto listed = runner_->run("swaymsg", {"-t", "get_outputs", "-r"});
        // A failed listing is not reported: shown stays empty, and the fallback below gives the
        // plain file to all outputs with one command.
        if (listed && listed->exitCode == 0) {
            for (const auto& output : swayOutputs(listed->standardOutput)) {
                const std::string key = std::to_string(output.size.width()) + "x" + std::to_string(output.size.height());
                // The output is passed as a whole screen without monitors, so the picture is
                // centred on its full size.
                auto picture = writeScreenPicture(request, {output.size, {}, 1, {}}, key);
                if (!picture) return picture.error();
                composed.push_back(*picture);
                shown.push_back({output.name, *picture, "center"});
            }
        }
    }
    if (shown.empty()) shown.push_back({"*", *file, request.tiled ? "tile" : "center"});

    std::vector<std::string> lines;
    for (const auto& entry : shown) {
        auto quoted = swayFileArgument(entry.file);
        if (!quoted) return quoted.error();
        auto name = swayFileArgument(entry.output);
        if (!name) return name.error();
        // The wildcard stays bare, because swayFileArgument would escape it and it would no longer
        // be a lone star.
        const std::vector<std::string> arguments = {"output", entry.output == "*" ? "*" : *name, "bg", *quoted,
                                                    entry.mode, hexColor(request.color)};
        auto output = runner_->run("swaymsg", arguments);
        if (!output) return output.error();
        // swaymsg prints sway's verdict as JSON on standard output, also when
        // it exits non-zero; its own failures (no socket) go to standard error.
        const std::string refused = swayReplyError(output->standardOutput);
        // Either sign is enough, a non-zero exit or a refusal in the reply, and the reply's reason
        // is preferred when there is one. Returning here leaves the include file as it was.
        if (output->exitCode != 0 || !refused.empty()) {
            return makeError(
                failureMessage("swaymsg", arguments, *output, refused.empty() ? ownMessage(*output) : refused));
        }
        // The arguments already carry sway's quoting, so joined by blanks they form a line that
        // its configuration can read.
        std::string line;
        for (const auto& argument : arguments) line += (line.empty() ? "" : " ") + argument;
        lines.push_back(line);
    }
    for (const auto& picture : composed) removeOtherScreenPicture(picture);

    // Without a configuration folder the wallpaper is set for the running sway only, and that
    // counts as success.
    if (configFolder_.empty()) return Status::success();
    // The same commands for sway's configuration, so that the wallpaper
    // survives a restart of sway once the user includes the file.
    std::string text =
        "# Written by Kestrelle each time it sets the wallpaper. sway forgets `output * bg`\n"
        "# when it restarts; to keep the wallpaper, add this line to ~/.config/sway/config:\n"
        "#   include ~/.config/sway/config.d/*\n";
    for (const auto& line : lines) text += line + "\n";
    const auto include = swayIncludeFile(configFolder_);
    // A folder that cannot be created is not reported here, since writing the file into it then
    // fails with a message.
    std::error_code ignored;
    std::filesystem::create_directories(include.parent_path(), ignored);
    if (auto written = replaceFile(include, text); !written) {
        return makeError("sway shows the wallpaper until it restarts, but " + include.string() +
                         " could not be written to keep it: " + written.error().message);
    }
    return Status::success();
}

}  // namespace kestrelle::wallpaper
