// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// sway: `swaymsg output * bg FILE tile #RRGGBB` for every output (and fit,
// fill and stretch, sway's own), or a picture composed for each output's
// size with `output NAME bg FILE center #RRGGBB`: a centred picture on a
// canvas as large as the output's modes (cut to the output, never scaled,
// when it grows), each output's part of a span across several (on one, the
// span is sway's fill); sway's JSON reply checked,
// and the same commands written to an include file for the user's sway
// configuration: `output bg` lasts only until sway restarts.

#include "platform/wallpaper/adapter.h"
#include "platform/wallpaper/command_runner.h"

#include <filesystem>
#include <QPoint>
#include <QSize>

#include <memory>
#include <vector>

namespace kestrelle::wallpaper {

class SwayAdapter : public Adapter {
public:
    // configFolder: the user's XDG_CONFIG_HOME; the include file is
    // sway/config.d/kestrelle-wallpaper.conf there. Empty: none is written.
    SwayAdapter(std::shared_ptr<CommandRunner> runner, std::filesystem::path configFolder);
    std::string name() const override { return "sway"; }
    Status apply(const WallpaperRequest& request) override;
    // A span across several outputs is composed for them as they are.
    bool composedForTheScreen(const WallpaperRequest& request) const override;

private:
    std::shared_ptr<CommandRunner> runner_;
    std::filesystem::path configFolder_;
};

// The file argument of `output * bg` for swaymsg, or an error for a name
// sway cannot carry (a line break or another control character).
//
// sway reads a command twice: its own parser splits the line at blanks and
// at ',' and ';' outside double quotes and takes the quotes away, keeping
// backslashes; then `output bg` hands the file name to wordexp(3), which
// expands $, `, ~, globs and quotes as a shell would. So every ASCII
// character other than a letter, a digit and / . _ - is escaped with a
// backslash for wordexp, and the whole goes in double quotes for sway's own
// parser (a backslash keeps an inner " from ending them).
Result<std::string> swayFileArgument(const std::filesystem::path& file);

// The same file as a line of sway's configuration file writes it. The
// configuration's parser is not the one of swaymsg's commands: before the
// word expansion it replaces $name with the value of a variable the user
// set, and it resolves C escapes (\\ \' \" \? \n ...). So the word-expanded
// form above has each backslash doubled, each quote escaped and each $
// doubled ($$ is a $ there).
Result<std::string> swayConfigFileArgument(const std::filesystem::path& file);

// What one output shows, and the include file's text that shows it again
// after sway restarts: one `output NAME bg FILE MODE #RRGGBB` line each
// (NAME "*" for every output).
struct SwayBackground {
    std::string output;
    std::filesystem::path file;
    std::string mode;   // "center", "tile"
    std::string color;  // "#RRGGBB"
};
Result<std::string> swayIncludeText(const std::vector<SwayBackground>& backgrounds);

// sway's (and swaybg's) mode for the request: tile, center, fit, fill,
// stretch (a span with nothing to compose it for: fill).
std::string swayMode(const WallpaperRequest& request);

// The reason in swaymsg's JSON reply ("[{"success": false, "parse_error":
// true, "error": "..."}]"), or empty when every command succeeded.
std::string swayReplyError(const std::string& reply);

struct SwayOutput {
    std::string name;
    QSize size;  // in the output's logical pixels
    QPoint position = {};
    // The largest width and height among the output's modes; empty when it
    // lists none (a headless output).
    QSize largestMode = {};
};
// The active outputs of `swaymsg -t get_outputs -r`.
std::vector<SwayOutput> swayOutputs(const std::string& reply);

// The include file's path under the configuration folder.
std::filesystem::path swayIncludeFile(const std::filesystem::path& configFolder);

}  // namespace kestrelle::wallpaper
