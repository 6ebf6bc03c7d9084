// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's command line, read with Qt's parser before anything else
// starts: no display is needed to ask for help or the version, to set the
// recorded wallpaper again or to remove the login entry.
//
// Qt's own options (-platform NAME, -display DISPLAY, -style STYLE,
// -reverse, ... with one dash or two, as Qt takes them) are set apart first
// and handed to Qt as they were given; the rest is the program's.

#include "app/help_text.h"

#include <QStringList>

#include <string>
#include <string_view>

namespace kestrelle {

struct CommandLine {
    enum class Mode {
        Windows,      // no options of the program's: its windows
        Restore,      // --restore
        Forget,       // --restore --forget
        Next,         // --next [--random] [PLACE]
        RotateEvery,  // --rotate-every INTERVAL [--random] [PLACE]
        Rotate,       // --rotate INTERVAL [--random] [PLACE]
        Help,         // -h, --help
        Version,      // -v, --version
        Error,        // anything else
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
    // Qt's options in the order given, each with its value, except
    // -platform, whose value is `platform` (the last one given wins, as in
    // Qt). `display` is the value of -display, which stays among them.
    QStringList qtArguments;
    QString platform;
    QString display;
};

// The arguments as the process got them, the program's name first.
CommandLine readCommandLine(const QStringList& arguments);

// A message as it is written to a terminal: whole, however many NULs it
// holds, with every control character but LF and TAB (NUL, CR, ESC, ...)
// shown as \xNN, so that nothing read from a file can cut the message, move
// the cursor or recolour the terminal.
std::string printableMessage(std::string_view message);

// The exit statuses: 2 for a command line that makes no sense.
inline constexpr int kExitUsage = cli::kExitUsage;

}  // namespace kestrelle
