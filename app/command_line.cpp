// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include "app/help_text.h"
#include "app/rotation_timer.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <array>
#include <optional>
#include <string_view>

#ifndef KESTRELLE_VERSION
#error "KESTRELLE_VERSION must name the program's version"
#endif

namespace kestrelle {

namespace {

// What --help shows after the options: where the program keeps what it
// writes, and the settings it reads from the environment.
constexpr std::string_view kMoreHelp = R"(
Qt's own options, such as -platform NAME, -display DISPLAY, -style STYLE or
-reverse, are handed to Qt (see Qt's documentation of QGuiApplication and
QApplication).

Files:
  WIN.INI       in the Windows directory: [Desktop] Wallpaper and
                TileWallPaper, written by "Change Kestrelle"; [colors]
                Background, the desktop colour; [Kestrelle] ExtraPictures,
                more pictures to list and show, as file masks (none by
                default), e.g. *.png;*.jpg;*.jpeg;*.webp;*.gif;*.tif;*.tiff
                [Kestrelle] RotateFrom, RotateOrder, RotateLast and RotateSeed,
                where --next takes its pictures from and which came last
  RIZOZIRE.BMP  in the Windows directory: the bitmap of the wallpaper
  $XDG_CONFIG_HOME/autostart/kestrelle-restore.desktop
                the login entry that runs "kestrelle --restore", written on a
                desktop that forgets its wallpaper (a plain X session)
  $XDG_CONFIG_HOME/systemd/user/kestrelle-next.timer, kestrelle-next.service
                the timer of --rotate-every, where a systemd user manager runs
  $XDG_CONFIG_HOME/autostart/kestrelle-rotate.desktop
                the login entry of --rotate-every where none does

PLACE is a drive-letter folder (c:\pictures), with the folders below it, or a
drive (d:), its whole catalogue; without one, the place of the last change.

Environment:
  KESTRELLE_WINDIR  the folder used as the Windows directory
                    (default $XDG_DATA_HOME/kestrelle/windows)
  KESTRELLE_DRIVES  the drive letters, e.g. "c=/home/me;d=/media/me/STICK"
                    (default c: the home folder, d: on the mounted volumes,
                    z: the root folder)
  KESTRELLE_WINVER  the Windows version the program is told (default 3.10)
  KESTRELLE_PBRUSH  the paint program started for "pbrush" (default the
                    first installed of kolourpaint, pinta, mtpaint, gimp)
  KESTRELLE_QPA     Qt's platform for the windows, e.g. "wayland"; -platform
                    and QT_QPA_PLATFORM win over it (default xcb when an X
                    server answers, else wayland)
)";


// Qt's options, by their one-dash names (Qt takes two dashes as well):
// QGuiApplication's, QApplication's and those of the X11 platform.
struct QtOption {
    std::string_view name;
    enum Value { None, Next, Joined } value;  // no value; the next argument or "=VALUE"; "=VALUE" only
};
// The size must match the rows. One too large would add a row with an empty name, and a lone "-"
// would then be taken for a Qt option instead of going to the program's parser.
constexpr std::array<QtOption, 20> kQtOptions = {{
    {"platform", QtOption::Next},        {"platformpluginpath", QtOption::Next},
    {"platformtheme", QtOption::Next},   {"plugin", QtOption::Next},
    {"qwindowgeometry", QtOption::Next}, {"qwindowicon", QtOption::Next},
    {"qwindowtitle", QtOption::Next},    {"session", QtOption::Next},
    {"reverse", QtOption::None},         {"qmljsdebugger", QtOption::Joined},
    {"style", QtOption::Next},           {"stylesheet", QtOption::Next},
    {"widgetcount", QtOption::None},     {"display", QtOption::Next},
    {"geometry", QtOption::Next},        {"title", QtOption::Next},
    {"icon", QtOption::Next},            {"name", QtOption::Next},
    {"visual", QtOption::Next},          {"nograb", QtOption::None},
}};

// The match is exact and case-sensitive, on a name already stripped of dashes and of any "=VALUE".
// The pointer leads into the constant table, so it stays valid; null means the argument is not one
// of Qt's.
const QtOption* qtOption(std::string_view name) {
    for (const QtOption& option : kQtOptions)
        if (option.name == name) return &option;
    return nullptr;
}

// Qt's options set apart from the program's, each as given with its value.
// One that lacks its value is an error; "--" ends the options, as it does
// for the program's own parser.
struct Split {
    QStringList program;  // the program's name first
    QStringList qt;
    QString platform;
    QString display;
    // When this is set, the lists above hold only what was read before the faulty argument.
    std::optional<std::string> error;
};

// Walks the arguments once, moving an option's separate value along with it. From "kestrelle
// -style fusion --next d:" the program keeps "kestrelle --next d:" and Qt gets "-style fusion".
Split splitQtOptions(const QStringList& arguments) {
    Split split;
    if (!arguments.isEmpty()) split.program << arguments.constFirst();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--")) {
            // The "--" itself is passed on too, so that the program's parser also stops looking
            // for options there; a "-style" after it counts as a plain argument.
            split.program += arguments.mid(i);
            break;
        }
        // An argument without a dash loses its first letter here, which does no harm: the table is
        // searched only when the argument starts with one.
        const QString bare = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        const qsizetype equals = bare.indexOf(QLatin1Char('='));
        // The name ends at the first '=', so "--title=a=b" looks up "title" and keeps "a=b" as its
        // value.
        const QtOption* option =
            argument.startsWith(QLatin1Char('-')) ? qtOption((equals < 0 ? bare : bare.left(equals)).toStdString())
                                                  : nullptr;
        // Whatever the table lacks stays in its place among the program's arguments, misspelt
        // options included; the program's parser reports those later.
        if (!option) {
            split.program += argument;
            continue;
        }
        // "-reverse=1" stops here, and the message names only the part before the '='.
        if (option->value == QtOption::None && equals >= 0) {
            split.error = "Qt's option '" + argument.left(argument.indexOf(QLatin1Char('='))).toStdString() +
                          "' takes no value";
            return split;
        }
        // The next argument is never taken as the value of such an option, so "-qmljsdebugger"
        // alone is an error even when more arguments follow.
        if (option->value == QtOption::Joined && equals < 0) {
            split.error = "Qt's option '" + argument.toStdString() + "' takes its value after '='";
            return split;
        }
        QString value;
        if (equals >= 0) {
            value = bare.mid(equals + 1);
        } else if (option->value == QtOption::Next) {
            if (i + 1 == arguments.size()) {
                split.error = "Qt's option '" + argument.toStdString() + "' needs a value";
                return split;
            }
            // The next argument is the value whatever it looks like: "-title --next" sets the
            // title to "--next". Advancing i keeps the loop from reading it again as an option.
            value = arguments[++i];
        }
        // Kept out of the list for Qt because openDisplay writes its own "-platform", with a
        // fallback added, ahead of these arguments; a second one after it would win.
        if (option->name == "platform") {
            split.platform = value;
            continue;
        }
        // Only a copy: the option still goes to Qt below, while openDisplay uses the value to name
        // the display that could not be reached.
        if (option->name == "display") split.display = value;
        // Qt reads "-name value" for each of these; some also "-name=value".
        if (option->value == QtOption::Next)
            split.qt << QLatin1Char('-') + QString::fromUtf8(option->name.data(), qsizetype(option->name.size())) << value;
        else
            split.qt << argument;
    }
    return split;
}

}  // namespace

// Works in three stages: Qt's options are set apart, the rest is parsed, and a chain of branches
// picks the mode. The order of the branches decides which message a mixed-up command line gets.
CommandLine readCommandLine(const QStringList& arguments) {
    CommandLine line;
    Split split = splitQtOptions(arguments);
    line.qtArguments = std::move(split.qt);
    line.platform = std::move(split.platform);
    line.display = std::move(split.display);
    // Error stands until a branch below replaces it, so a path that only sets the text, or returns
    // early, reports an error. A new branch for a valid command must set the mode.
    line.mode = CommandLine::Mode::Error;
    if (split.error) {
        line.text = *split.error;
        return line;
    }

    QCommandLineParser parser;
    // "-bogus" is one unknown option, not five unknown letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = cli::helpOption();
    const QCommandLineOption version = cli::versionOption();
    const QCommandLineOption restore(
        QStringLiteral("restore"),
        QStringLiteral("Set the wallpaper recorded in WIN.INI again, without a window, and exit."));
    const QCommandLineOption forget(
        QStringLiteral("forget"),
        QStringLiteral("With --restore: remove the login entry that sets the wallpaper again at each "
                       "login, and exit."));
    const QCommandLineOption next(
        QStringLiteral("next"),
        QStringLiteral("Make the next picture of PLACE, in the catalogue's order, the wallpaper, without a "
                       "window, and exit."));
    const QCommandLineOption random(QStringLiteral("random"),
                                    QStringLiteral("With --next, --rotate-every or --rotate: a random picture "
                                                   "instead, none again until every one has been shown."));
    const QCommandLineOption rotateEvery(
        QStringLiteral("rotate-every"),
        QStringLiteral("Change the wallpaper to the next picture of PLACE every INTERVAL (30m, 2h, 1d), on a "
                       "systemd user timer or a login entry; off stops it."),
        QStringLiteral("INTERVAL"));
    const QCommandLineOption rotate(
        QStringLiteral("rotate"),
        QStringLiteral("Stay in the background without a window and change the wallpaper every INTERVAL "
                       "until the session ends (what the login entry of --rotate-every runs)."),
        QStringLiteral("INTERVAL"));
    parser.addOptions({help, version, restore, forget, next, random, rotateEvery, rotate});

    // parse() only reports a failure, where process() would print the message and end the program
    // itself. Unknown options and missing values, such as "--rotate" with no interval, end here.
    if (!parser.parse(split.program)) {
        line.text = parser.errorText().toStdString();
        return line;
    }
    const QStringList places = parser.positionalArguments();
    // Counts which of the three options are present, not how often: "--next --next" gives 1,
    // "--next --rotate 2h" gives 2.
    const int rotations = int(parser.isSet(next)) + int(parser.isSet(rotateEvery)) + int(parser.isSet(rotate));
    // Tested before the other options, so "--help --next --restore" still shows the help. A place
    // beside it is refused, and help wins when both help and version are given.
    if (parser.isSet(help) || parser.isSet(version)) {
        if (!places.isEmpty()) {
            line.text = "unexpected argument '" + places.constFirst().toStdString() + "' beside " +
                        (parser.isSet(help) ? "--help" : "--version");
        } else if (parser.isSet(help)) {
            line.mode = CommandLine::Mode::Help;
            line.text = cli::helpText(parser,
                                      {"kestrelle [QT-OPTION...]", "kestrelle --restore [--forget]",
                                       "kestrelle --next [--random] [PLACE]",
                                       "kestrelle --rotate-every INTERVAL [--random] [PLACE]",
                                       "kestrelle --rotate INTERVAL [--random] [PLACE]",
                                       "kestrelle -h|--help | -v|--version"},
                                      "Kestrelle Changer " KESTRELLE_VERSION
                                      ": browse drives and folders for pictures, preview each on\n"
                                      "a model of the desktop, and make it the desktop wallpaper.",
                                      kMoreHelp);
        } else {
            line.mode = CommandLine::Mode::Version;
            line.text = cli::versionText("kestrelle");
        }
    } else if (rotations > 1 || (rotations == 1 && parser.isSet(restore))) {
        line.text = "--next, --rotate-every, --rotate and --restore are used one at a time";
    } else if (rotations == 1) {
        // The first place is accepted, so the message names the second, the first one too many.
        if (places.size() > 1) {
            line.text = "unexpected argument '" + places.at(1).toStdString() + "': one place at most";
            return line;
        }
        // The place is passed on as typed; nothing here checks that it exists.
        line.place = places.isEmpty() ? std::string() : places.constFirst().toStdString();
        line.random = parser.isSet(random);
        // Returns before the interval is looked at, since --next takes none.
        if (parser.isSet(next)) {
            line.mode = CommandLine::Mode::Next;
            return line;
        }
        // With --next gone and the count at 1, exactly one of the two options is set, so this
        // choice cannot hide a second interval.
        line.interval = (parser.isSet(rotate) ? parser.value(rotate) : parser.value(rotateEvery)).toStdString();
        // "off" is a word of --rotate-every alone; after --rotate it has to pass parseInterval
        // like any other text.
        const bool off = parser.isSet(rotateEvery) && line.interval == "off";
        // Parsed only as a check: the result is dropped and the interval goes on as text.
        if (!off && !parseInterval(line.interval)) {
            line.text = "the interval '" + line.interval + "' is not a number and a unit (30m, 2h, 1d; s for seconds)" +
                        (parser.isSet(rotateEvery) ? ", or off" : "");
            return line;
        }
        line.mode = parser.isSet(rotate) ? CommandLine::Mode::Rotate : CommandLine::Mode::RotateEvery;
    } else if (parser.isSet(random)) {
        // Reached only without a rotation option, so "--restore --random" is refused here too.
        line.text = "--random is used together with --next, --rotate-every or --rotate";
    } else if (!places.isEmpty()) {
        // Comes before the --restore branch, so "--restore d:" is an error and the place is not
        // silently ignored.
        line.text = "unexpected argument '" + places.constFirst().toStdString() +
                    "': the program takes no file or folder names";
    } else if (parser.isSet(forget) && !parser.isSet(restore)) {
        line.text = "--forget is used together with --restore";
    } else if (parser.isSet(restore)) {
        line.mode = parser.isSet(forget) ? CommandLine::Mode::Forget : CommandLine::Mode::Restore;
    } else {
        // Qt's options were taken out earlier, so "kestrelle -style fusion" also ends here and
        // opens the windows.
        line.mode = CommandLine::Mode::Windows;
    }
    return line;
}

// Goes byte by byte over the whole view, so a NUL is escaped like other control bytes and does not
// end the text. An ESC, byte 0x1B, becomes the four characters \x1B.
std::string printableMessage(std::string_view message) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Exact when nothing is escaped; each escaped byte adds three more characters, and the string
    // grows as needed.
    out.reserve(message.size());
    for (const char c : message) {
        // Where plain char is signed, a UTF-8 byte such as 0xC3 would be negative: it would pass
        // the test for less than 0x20 and give a negative index into kHex.
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass unchanged, which keeps accented letters in UTF-8 whole.
        if ((byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7F) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace kestrelle
