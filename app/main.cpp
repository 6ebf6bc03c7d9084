// SPDX-License-Identifier: GPL-3.0-or-later
// Kestrelle: with no options the program starts with its main window, whose
// load handling runs the start-up sequence. The command line also asks for
// help, the version, or the recorded wallpaper set again without a window.

#include "app/command_line.h"
#include "app/display.h"
#include "app/program.h"
#include "app/restore.h"
#include "app/windowing_platform.h"
#include "main_window/form3.h"
#include "platform/autostart/autostart_entry.h"
#include "platform/files/listing.h"
#include "platform/forms/runtime.h"
#include "platform/host/real_host.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <memory>

namespace {

using kestrelle::CommandLine;

void printError(const std::string& message) {
    const std::string line = "kestrelle: " + kestrelle::printableMessage(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// --restore and --restore --forget: no window, no display of their own (the
// desktop's wallpaper mechanism finds its display itself).
int runWithoutWindows(int argc, char** argv, CommandLine::Mode mode) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestrelle"));
    kestrelle::setHost(std::make_unique<kestrelle::RealHost>());
    kestrelle::removeLeftoverTemporaries();

    if (mode == CommandLine::Mode::Forget) {
        const auto entry = kestrelle::autostart::entryFile(kestrelle::host());
        const auto removed = kestrelle::forgetWallpaper();
        if (!removed) {
            printError(removed.error().message);
            return 1;
        }
        if (*removed)
            std::printf("Removed %s: the wallpaper is no longer set again at login.\n", entry.c_str());
        else
            std::printf("There is no login entry to remove (%s).\n", entry.c_str());
        return 0;
    }
    const kestrelle::Status restored = kestrelle::restoreWallpaper();
    if (!restored) {
        printError(restored.error().message);
        return 1;
    }
    return 0;
}

int runWindows(int argc, char** argv) {
    kestrelle::prepareWindowingPlatform();
    // The host comes before the display so that the folder the program starts
    // in is read, on a thread of its own, while the display opens (mostly
    // waiting for the X server): in a folder of many pictures the start then
    // takes little longer than in a folder of a few.
    kestrelle::setHost(std::make_unique<kestrelle::RealHost>());
    kestrelle::removeLeftoverTemporaries();
    kestrelle::readStartFolderAhead();
    std::string failure;
    const auto app = kestrelle::openDisplay(argc, argv, qEnvironmentVariable("QT_QPA_PLATFORM"), failure);
    if (!app) {
        printError(failure);
        return 1;
    }
    QApplication::setApplicationName(QStringLiteral("kestrelle"));
    QApplication::setDesktopFileName(QStringLiteral("kestrelle"));
    // The two windows end the program themselves; closing the last one must
    // not end it behind their back (the About window can be the last).
    QApplication::setQuitOnLastWindowClosed(false);

    kestrelle::forms::initialiseRuntime();
    kestrelle::forms::setApplicationTitle(kestrelle::kApplicationTitle);

    kestrelle::form3().Load();
    const int status = kestrelle::forms::programEnded() ? 0 : QApplication::exec();
    kestrelle::destroyWindows();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine line = kestrelle::readCommandLine(arguments);
    switch (line.mode) {
    case CommandLine::Mode::Help:
    case CommandLine::Mode::Version:
        std::fputs(line.text.c_str(), stdout);
        return 0;
    case CommandLine::Mode::Error:
        printError(line.text);
        std::fputs("Try 'kestrelle --help' for more information.\n", stderr);
        return kestrelle::kExitUsage;
    case CommandLine::Mode::Restore:
    case CommandLine::Mode::Forget:
        return runWithoutWindows(argc, argv, line.mode);
    case CommandLine::Mode::Windows:
        break;
    }
    return runWindows(argc, argv);
}
