// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's command line, read with Qt's parser before anything else
// starts: no display is needed to ask for help or the version, to set the
// recorded wallpaper again or to remove the login entry.

#include <QStringList>

#include <string>
#include <string_view>

namespace kestrelle {

struct CommandLine {
    enum class Mode {
        Windows,  // no options: the program's windows
        Restore,      // --restore
        Forget,       // --restore --forget
        Next,         // --next [--random] [PLACE]
        RotateEvery,  // --rotate-every INTERVAL [--random] [PLACE]
        Rotate,       // --rotate INTERVAL [--random] [PLACE]
        Help,     // -h, --help
        Version,  // -v, --version
        Error,    // anything else
    };
    Mode mode = Mode::Windows;
    // The help or version text for standard output, or the error for
    // standard error (one line, without the program's name).
    std::string text;
    // Next, RotateEvery and Rotate: the place named ("c:\pictures", "d:"),
    // empty when none is; --random; the interval ("30m", "off").
    std::string place;
    bool random = false;
    std::string interval;
};

// The arguments as the process got them, the program's name first.
CommandLine readCommandLine(const QStringList& arguments);

// A message as it is written to a terminal: whole, however many NULs it
// holds, with every control character but LF and TAB (NUL, CR, ESC, ...)
// shown as \xNN, so that nothing read from a file can cut the message, move
// the cursor or recolour the terminal.
std::string printableMessage(std::string_view message);

// The exit statuses: 2 for a command line that makes no sense.
inline constexpr int kExitUsage = 2;

}  // namespace kestrelle
