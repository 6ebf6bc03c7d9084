// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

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
  RIZOZIRE.BMP  in the Windows directory: the bitmap of the wallpaper
  $XDG_CONFIG_HOME/autostart/kestrelle-restore.desktop
                the login entry that runs "kestrelle --restore", written on a
                desktop that forgets its wallpaper (a plain X session)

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
    parser.addOptions({help, version, restore, forget});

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
