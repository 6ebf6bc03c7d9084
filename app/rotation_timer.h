// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// kestrelle --rotate-every INTERVAL [--random] [PLACE]: the wallpaper
// changed on a timer the system already runs. Where a systemd user manager
// answers, a timer and a service in $XDG_CONFIG_HOME/systemd/user
// (kestrelle-next.timer, kestrelle-next.service running "kestrelle --next"),
// enabled with systemctl --user; elsewhere an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/kestrelle-rotate.desktop, that runs
// "kestrelle --rotate INTERVAL" at each login, started at once as well.
//
// kestrelle --rotate INTERVAL [--random] [PLACE] is that process: no
// window, asleep until the next change (a timer on the real-time clock, so
// a suspend does not put the change off; no polling), which runs
// "kestrelle --next" as a process of its own and sleeps again. The next
// change is due one interval after the last (the time RIZOZIRE.BMP was last
// written, or the last attempt). It ends with the session (its X server or
// Wayland compositor going away), when asked to by --rotate-every, or on
// SIGTERM. One runs per user and configuration folder: a second one ends at
// once.

#include "platform/common/result.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelle {

class Host;

namespace wallpaper {
class CommandRunner;
}

// "30m", "2h", "1d", "90s": a whole positive number and its unit; nullopt
// for anything else, or for more than a year.
std::optional<std::chrono::seconds> parseInterval(std::string_view text);

namespace rotation {

// The files, from the host's settings (XDG_CONFIG_HOME, else $HOME/.config);
// empty when neither is usable.
std::filesystem::path timerFile(const Host& host);
std::filesystem::path serviceFile(const Host& host);
std::filesystem::path autostartFile(const Host& host);

// One argument of a unit's ExecStart: in double quotes, with '\' and '"'
// escaped, '%' and '$' doubled, as systemd's unquoting reads them back.
std::string execStartArgument(std::string_view argument);

// The units' text. `arguments` follow "--next" on the service's command line
// ("--random", the place).
std::string timerText(std::string_view interval);
std::string serviceText(const std::filesystem::path& program, const std::vector<std::string>& arguments);
// The autostart entry's text for a program named as autostart::programCommand
// gives it; `arguments` follow "--rotate INTERVAL".
std::string autostartText(std::string_view command, std::string_view interval,
                          const std::vector<std::string>& arguments);

// What --rotate-every did, for the user.
struct Outcome {
    std::vector<std::string> lines;
};

// Sets the rotation up (or, for interval "off", takes down whatever was set
// up) for `program`, the path of this very program. Talks to the user
// manager through `runner` ("systemctl --user ..."). Whatever was set up
// before, of either kind, goes first.
Result<Outcome> setUp(Host& host, wallpaper::CommandRunner& runner, const std::filesystem::path& program,
                      std::string_view interval, const std::vector<std::string>& arguments);

// kestrelle --rotate: runs until the session ends. `arguments` follow
// "--next" on each change's command line. Returns the exit status.
int run(const Host& host, std::chrono::seconds interval, const std::vector<std::string>& arguments);

// Tells a running "kestrelle --rotate" of this user and configuration folder
// to end; true when one was running.
bool stopRunning(const Host& host);

}  // namespace rotation
}  // namespace kestrelle
