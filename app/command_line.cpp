// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include "app/rotation_timer.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#ifndef KESTRELLE_VERSION
#error "KESTRELLE_VERSION must name the program's version"
#endif

namespace kestrelle {

namespace {

// What --help shows after the options: where the program keeps what it
// writes, and the settings it reads from the environment.
constexpr const char* kMoreHelp = R"(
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
)";

}  // namespace

CommandLine readCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Kestrelle Changer " KESTRELLE_VERSION ": browse drives and folders for pictures, preview each on\n"
        "a model of the desktop, and make it the desktop wallpaper."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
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
    parser.addPositionalArgument(QStringLiteral("PLACE"),
                                 QStringLiteral("With --next, --rotate-every or --rotate: where the pictures are."),
                                 QStringLiteral("[PLACE]"));

    CommandLine line;
    const bool parsed = parser.parse(arguments);
    if (parsed && parser.isSet(help)) {
        // Without an application object Qt names the program by a
        // placeholder; the installed program's name is known.
        QString text = parser.helpText();
        text.replace(QStringLiteral("<executable_name>"), QStringLiteral("kestrelle"));
        line.mode = CommandLine::Mode::Help;
        line.text = text.toStdString() + kMoreHelp;
        return line;
    }
    line.mode = CommandLine::Mode::Error;
    if (!parsed) {
        line.text = parser.errorText().toStdString();
    } else if (parser.isSet(version)) {
        line.mode = CommandLine::Mode::Version;
        line.text = "kestrelle " KESTRELLE_VERSION "\n";
    } else if (const int rotations = int(parser.isSet(next)) + int(parser.isSet(rotateEvery)) +
                                     int(parser.isSet(rotate));
               rotations > 1 || (rotations == 1 && parser.isSet(restore))) {
        line.text = "--next, --rotate-every, --rotate and --restore are used one at a time";
    } else if (rotations == 1) {
        const QStringList places = parser.positionalArguments();
        if (places.size() > 1) {
            line.text = "unexpected argument '" + places.at(1).toStdString() + "': one place at most";
            return line;
        }
        line.place = places.isEmpty() ? std::string() : places.constFirst().toStdString();
        line.random = parser.isSet(random);
        if (parser.isSet(next)) {
            line.mode = CommandLine::Mode::Next;
            return line;
        }
        line.interval = (parser.isSet(rotate) ? parser.value(rotate) : parser.value(rotateEvery)).toStdString();
        const bool off = parser.isSet(rotateEvery) && line.interval == "off";
        if (!off && !parseInterval(line.interval)) {
            line.text = "the interval '" + line.interval + "' is not a number and a unit (30m, 2h, 1d; s for seconds)" +
                        (parser.isSet(rotateEvery) ? ", or off" : "");
            return line;
        }
        line.mode = parser.isSet(rotate) ? CommandLine::Mode::Rotate : CommandLine::Mode::RotateEvery;
    } else if (parser.isSet(random)) {
        line.text = "--random is used together with --next, --rotate-every or --rotate";
    } else if (!parser.positionalArguments().isEmpty()) {
        line.text = "unexpected argument '" + parser.positionalArguments().constFirst().toStdString() +
                    "': the program takes no file or folder names";
    } else if (parser.isSet(forget) && !parser.isSet(restore)) {
        line.text = "--forget is used together with --restore";
    } else if (parser.isSet(restore)) {
        line.mode = parser.isSet(forget) ? CommandLine::Mode::Forget : CommandLine::Mode::Restore;
    } else {
        line.mode = CommandLine::Mode::Windows;
    }
    return line;
}

std::string printableMessage(std::string_view message) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(message.size());
    for (const char c : message) {
        const auto byte = static_cast<unsigned char>(c);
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
