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

// Puts the wallpaper on a running sway by sending it commands, then saves the same backgrounds as
// configuration text. SwayAdapter::apply asks sway for its outputs when a picture has to be
// composed, turns the request into entries of output, file, mode and colour, and runs one swaymsg
// command for each. swayReplyError judges each answer, and the first refusal ends the run before
// the include file is touched. A file name is escaped once for word expansion and then quoted in
// one of two ways, because commands and the configuration file are parsed differently.
std::string swayMode(const WallpaperRequest& request) {
    switch (request.scaling) {
    case WallpaperScaling::Fit: return "fit";
    case WallpaperScaling::Fill:
    case WallpaperScaling::Span: return "fill";  // one output: the span is a fill
    case WallpaperScaling::Stretch: return "stretch";
    // Tiling counts only when nothing is scaled: a tiled request with Fit has already returned
    // "fit".
    case WallpaperScaling::None: break;
    }
    return request.tiled ? "tile" : "center";
}

SwayAdapter::SwayAdapter(std::shared_ptr<CommandRunner> runner, std::filesystem::path configFolder)
    : runner_(std::move(runner)), configFolder_(std::move(configFolder)) {}

namespace {

// The file name escaped for wordexp, without quotes around it.
Result<std::string> wordExpandable(const std::filesystem::path& file) {
    std::string escaped;
    for (char c : file.string()) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return makeError("sway cannot take the file name " + file.string() +
                             ": it holds a line break or another control character");
        }
        if (byte < 0x80 && !std::isalnum(byte) && c != '/' && c != '.' && c != '_' && c != '-') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// A word for sway's configuration parser, in double quotes, that it reads
// back as the text: its C escapes undone, its variables not replaced.
std::string configWord(const std::string& text) {
    std::string word = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"' || c == '\'') word += '\\';
        if (c == '$') word += '$';
        word += c;
    }
    return word + '"';
}

}  // namespace

Result<std::string> swayFileArgument(const std::filesystem::path& file) {
    auto escaped = wordExpandable(file);
    if (!escaped) return escaped.error();
    // The quotes need no further escaping inside, since wordExpandable has already put a backslash
    // before any quote in the name.
    return "\"" + *escaped + "\"";
}

Result<std::string> swayConfigFileArgument(const std::filesystem::path& file) {
    auto escaped = wordExpandable(file);
    if (!escaped) return escaped.error();
    return configWord(*escaped);
}

Result<std::string> swayIncludeText(const std::vector<SwayBackground>& backgrounds) {
    std::string text =
        "# Written by Kestrelle each time it sets the wallpaper. sway forgets `output * bg`\n"
        "# when it restarts; to keep the wallpaper, add this line to ~/.config/sway/config:\n"
        "#   include ~/.config/sway/config.d/*\n";
    for (const auto& background : backgrounds) {
        auto file = swayConfigFileArgument(background.file);
        if (!file) return file.error();
        for (char c : background.output) {
            // Output names do not pass through wordExpandable, so its check for control characters
            // is repeated here; a line break would split the configuration line in two.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                return makeError("sway's output name " + background.output + " holds a control character");
        }
        // Output names are taken as they are, without word expansion.
        const std::string output = background.output == "*" ? "*" : configWord(background.output);
        text += "output " + output + " bg " + *file + " " + background.mode + " " + background.color + "\n";
    }
    return text;
}

std::string swayReplyError(const std::string& reply) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(reply), &parseError);
    // A reply that is not a JSON array is itself taken as the error text. A blank one yields no
    // error here, which leaves the verdict to the caller's check of the exit code.
    if (parseError.error != QJsonParseError::NoError || !document.isArray()) {
        const std::string text = trimmedText(reply);
        return text.empty() ? std::string() : "sway answered \"" + text + "\"";
    }
    for (const auto& item : document.array()) {
        const QJsonObject result = item.toObject();
        // An entry without a "success" value counts as refused. The first refused entry gives the
        // reason and later ones are not looked at.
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

std::vector<SwayOutput> swayOutputs(const std::string& reply) {
    std::vector<SwayOutput> outputs;
    // Malformed JSON is not reported: it gives an empty document, hence an empty list, which
    // callers treat like a sway that named no outputs.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(reply));
    for (const auto& item : document.array()) {
        const QJsonObject output = item.toObject();
        // An output is dropped only when it says it is inactive; one without the field is kept.
        if (!output.value("active").toBool(true)) continue;
        const QJsonObject rect = output.value("rect").toObject();
        const QSize size(rect.value("width").toInt(), rect.value("height").toInt());
        const QPoint position(rect.value("x").toInt(), rect.value("y").toInt());
        QSize largest;
        for (const auto& mode : output.value("modes").toArray()) {
            const QJsonObject m = mode.toObject();
            // Width and height grow separately, so the result need not be a real mode: 1920x1200
            // and 2560x1080 give 2560x1200. With no modes the size stays invalid, which isEmpty()
            // reports as empty.
            largest = largest.expandedTo(QSize(m.value("width").toInt(), m.value("height").toInt()));
        }
        const std::string name = output.value("name").toString().toStdString();
        // Without a name an output cannot be addressed, and without an area no picture can be
        // composed for it.
        if (!name.empty() && !size.isEmpty()) outputs.push_back({name, size, position, largest});
    }
    return outputs;
}

bool SwayAdapter::composedForTheScreen(const WallpaperRequest& request) const {
    if (request.scaling != WallpaperScaling::Span) return false;
    auto listed = runner_->run("swaymsg", {"-t", "get_outputs", "-r"});
    // This must agree with the span case in apply: a failed query or a single output means false
    // here, and there a plain "fill" on every output.
    return listed && listed->exitCode == 0 && swayOutputs(listed->standardOutput).size() > 1;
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
    const bool span = request.scaling == WallpaperScaling::Span;
    if ((!request.tiled && request.scaling == WallpaperScaling::None) || span) {
        auto listed = runner_->run("swaymsg", {"-t", "get_outputs", "-r"});
        // A failed query is no error: the list stays empty and sway is left to place the bitmap
        // itself.
        const auto outputs = listed && listed->exitCode == 0 ? swayOutputs(listed->standardOutput)
                                                             : std::vector<SwayOutput>();
        if (span && outputs.size() > 1) {
            // One picture over the rectangle round the outputs, each output
            // shown its own part of it at its size.
            ScreenLayout layout;
            QRect bounds;
            // A null rectangle united with another gives the other, so the first output sets the
            // bounds.
            for (const auto& output : outputs) bounds |= QRect(output.position, output.size);
            layout.size = bounds.size();
            // Positions are moved so that the bounds start at 0,0, as the composed picture does.
            // With 1920x1080 at -1920,0 and 2560x1440 at 0,0 the picture is 4480x1440 and the
            // parts start at x 0 and 1920.
            for (const auto& output : outputs)
                layout.monitors.push_back({QRect(output.position - bounds.topLeft(), output.size), output.name});
            auto spanned = composeScreenPicture(request, layout);
            if (!spanned) return spanned.error();
            for (const auto& monitor : layout.monitors) {
                // The output's name in the tag gives each part file names of its own, so parts do
                // not overwrite one another.
                auto picture = writeImagePicture(spanned->copy(monitor.rect), request.file, "span-" + monitor.name);
                if (!picture) return picture.error();
                composed.push_back(*picture);
                shown.push_back({monitor.name, *picture, "center"});
            }
        } else if (!span) {
            for (const auto& output : outputs) {
                const std::string key = std::to_string(output.size.width()) + "x" + std::to_string(output.size.height());
                auto picture = writeCanvasPicture(request, output.size, output.largestMode, key);
                if (!picture) return picture.error();
                composed.push_back(*picture);
                shown.push_back({output.name, *picture, "center"});
            }
        }
    }
    // Still empty for tiled and scaled requests, for a span on fewer than two outputs and when no
    // outputs were listed: one entry then covers every output with the original file.
    if (shown.empty()) shown.push_back({"*", *file, swayMode(request)});

    std::vector<SwayBackground> backgrounds;
    for (const auto& entry : shown) {
        auto quoted = swayFileArgument(entry.file);
        if (!quoted) return quoted.error();
        auto name = swayFileArgument(entry.output);
        if (!name) return name.error();
        // swaymsg joins its arguments with blanks into one command, so the quotes have to be part
        // of the argument to reach sway's parser.
        const std::vector<std::string> arguments = {"output", entry.output == "*" ? "*" : *name, "bg", *quoted,
                                                    entry.mode, hexColor(request.color)};
        auto output = runner_->run("swaymsg", arguments);
        if (!output) return output.error();
        // swaymsg prints sway's verdict as JSON on standard output, also when
        // it exits non-zero; its own failures (no socket) go to standard error.
        const std::string refused = swayReplyError(output->standardOutput);
        // Either sign is enough to fail: a refusal in the reply, or a non-zero exit with nothing
        // in it, for which the command's own message is used. Outputs set by earlier rounds keep
        // their new background.
        if (output->exitCode != 0 || !refused.empty()) {
            return makeError(
                failureMessage("swaymsg", arguments, *output, refused.empty() ? ownMessage(*output) : refused));
        }
        // Name and path are kept unquoted because swayIncludeText applies the configuration's own
        // quoting; the forms used for the command would be escaped twice.
        backgrounds.push_back({entry.output, entry.file, entry.mode, hexColor(request.color)});
    }
    for (const auto& picture : composed) removeOtherScreenPicture(picture);

    if (configFolder_.empty()) return Status::success();
    // The same backgrounds for sway's configuration, so that the wallpaper
    // survives a restart of sway once the user includes the file.
    auto text = swayIncludeText(backgrounds);
    if (!text) return text.error();
    const auto include = swayIncludeFile(configFolder_);
    std::error_code ignored;
    // A failure here can be ignored, since writing into a missing folder fails next and that error
    // is reported.
    std::filesystem::create_directories(include.parent_path(), ignored);
    if (auto written = replaceFile(include, *text); !written) {
        return makeError("sway shows the wallpaper until it restarts, but " + include.string() +
                         " could not be written to keep it: " + written.error().message);
    }
    return Status::success();
}

}  // namespace kestrelle::wallpaper
