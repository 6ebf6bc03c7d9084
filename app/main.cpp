// SPDX-License-Identifier: GPL-3.0-or-later
// Kestrelle: with no options the program starts with its main window, whose
// load handling runs the start-up sequence. The command line also asks for
// help, the version, or the recorded wallpaper set again without a window.

#include "app/command_line.h"
#include "app/display.h"
#include "app/program.h"
#include "app/restore.h"
#include "app/rotation_timer.h"
#include "main_window/rotation.h"
#include "app/windowing_platform.h"
#include "main_window/form3.h"
#include "platform/autostart/autostart_entry.h"
#include "platform/files/drive_map.h"
#include "platform/files/listing.h"
#include "platform/forms/form_holder.h"
#include "platform/forms/runtime.h"
#include "platform/real_host/real_host.h"
#include "platform/wallpaper/command_runner.h"
#include "platform/wallpaper/session.h"
#include "preview/form2.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace {

using kestrelle::CommandLine;

void printError(const std::string& message) {
    const std::string line = "kestrelle: " + kestrelle::printableMessage(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// Entries of KESTRELLE_DRIVES that make no drive, said once at start; the
// program goes on with the drives the others make.
void reportDriveSetting() {
    for (const std::string& problem : kestrelle::DriveMap::settingProblems(kestrelle::host()))
        printError("KESTRELLE_DRIVES: " + problem);
}

// --restore and --restore --forget: no window, no display of their own (the
// desktop's wallpaper mechanism finds its display itself).
int runWithoutWindows(int argc, char** argv, CommandLine::Mode mode) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestrelle"));
    kestrelle::setHost(std::make_unique<kestrelle::RealHost>());
    reportDriveSetting();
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

// The host of --next: the real one, except that a message box is written to
// standard error (as the rest of the run's messages are) and answered as if
// closed, and nothing is started or put on the clipboard.
class RotationHost : public kestrelle::RealHost {
public:
    kestrelle::MessageAnswer messageBox(const kestrelle::MessageBoxRequest& request) override {
        printError(request.text);
        return request.buttons == kestrelle::MessageButtons::Ok ? kestrelle::MessageAnswer::Ok
                                                                : kestrelle::MessageAnswer::No;
    }
    kestrelle::Status launch(const std::string& program, const std::vector<std::string>&) override {
        return kestrelle::makeError(program + " is not started by kestrelle --next");
    }
    kestrelle::Status clearClipboard() override { return kestrelle::makeError("no clipboard here"); }
    kestrelle::Status putClipboardImage(const QImage&) override { return kestrelle::makeError("no clipboard here"); }
};

// --next: the picture is loaded, previewed and installed on the windows as
// "Change Kestrelle" does, the windows built on Qt's offscreen platform and
// never shown, so no display is needed for them (the desktop's wallpaper
// mechanism finds its display itself).
int runNext(char* programName, const CommandLine& line) {
    // Through the arguments rather than the environment, which the
    // desktop's tools started on the way inherit; Qt's own options as they
    // were given, but the platform is offscreen whatever -platform said.
    static char platformOption[] = "-platform";
    static char offscreen[] = "offscreen";
    std::vector<QByteArray> qt;
    for (const QString& argument : line.qtArguments) qt.push_back(argument.toLocal8Bit());
    std::vector<char*> arguments{programName, platformOption, offscreen};
    for (QByteArray& argument : qt) arguments.push_back(argument.data());
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    QApplication app(count, arguments.data());
    QApplication::setApplicationName(QStringLiteral("kestrelle"));
    QApplication::setQuitOnLastWindowClosed(false);
    kestrelle::setHost(std::make_unique<RotationHost>());
    reportDriveSetting();
    // Where no desktop can take a picture, nothing is written: "Change
    // Kestrelle" would keep the bitmap for the desktop's own settings, which
    // a rotation has no use for.
    const kestrelle::wallpaper::Session session = kestrelle::wallpaper::detectSession(kestrelle::host());
    if (session.desktop->id == "none") {
        printError("there is no desktop to set the wallpaper on (neither WAYLAND_DISPLAY nor DISPLAY is set); "
                   "nothing was changed");
        return 1;
    }
    if (session.desktop->id == "wayland") {
        printError("Kestrelle cannot set the wallpaper on " + session.name +
                   ": this desktop is not supported; nothing was changed");
        return 1;
    }
    kestrelle::removeLeftoverTemporaries();
    kestrelle::forms::initialiseRuntime();
    kestrelle::forms::setApplicationTitle(kestrelle::kApplicationTitle);

    kestrelle::RotationRequest request;
    request.place = line.place;
    request.order = line.random ? kestrelle::RotationOrder::Random : kestrelle::RotationOrder::Next;
    std::optional<kestrelle::Result<std::string>> rotated;
    kestrelle::forms::runHandler([&] {
        rotated = kestrelle::RotateWallpaper(request, [](const std::string& message) { printError(message); });
    });
    kestrelle::destroyWindows();
    if (!rotated) return 1;
    if (!*rotated) {
        printError(rotated->error().message);
        return 1;
    }
    return 0;
}

// --rotate-every and --rotate: no window and no display of their own.
int runRotation(int argc, char** argv, const CommandLine& line) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestrelle"));
    kestrelle::setHost(std::make_unique<kestrelle::RealHost>());
    reportDriveSetting();
    std::vector<std::string> arguments;
    if (line.random) arguments.push_back("--random");
    if (!line.place.empty()) arguments.push_back(line.place);
    if (line.mode == CommandLine::Mode::Rotate)
        return kestrelle::rotation::run(kestrelle::host(), *kestrelle::parseInterval(line.interval), arguments);

    kestrelle::wallpaper::ProcessRunner runner;
    const auto done = kestrelle::rotation::setUp(kestrelle::host(), runner,
                                                 QCoreApplication::applicationFilePath().toStdString(),
                                                 line.interval, arguments);
    if (!done) {
        printError(done.error().message);
        return 1;
    }
    for (const std::string& text : done->lines) std::printf("%s\n", text.c_str());
    return 0;
}

int runWindows(const QString& programName, const CommandLine& line) {
    kestrelle::prepareWindowingPlatform(line.platform.toStdString(), line.display.toStdString());
    // The host comes before the display so that the folder the program starts
    // in is read, on a thread of its own, while the display opens (mostly
    // waiting for the X server): in a folder of many pictures the start then
    // takes little longer than in a folder of a few. Its thread is done
    // before the host goes.
    kestrelle::setHost(std::make_unique<kestrelle::RealHost>());
    reportDriveSetting();
    kestrelle::removeLeftoverTemporaries();
    const kestrelle::StartFolderAhead startFolderAhead;
    std::string failure;
    // Qt reads its own options; the program's were read already.
    const QString platform = line.platform.isEmpty() ? qEnvironmentVariable("QT_QPA_PLATFORM") : line.platform;
    const auto app =
        kestrelle::openDisplay(QStringList{programName} + line.qtArguments, platform, line.display, failure);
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

    // Where the windowing system places every window itself, the main
    // window and the viewer share one, the viewer under the main window.
    std::unique_ptr<kestrelle::forms::FormHolder> holder;
    if (!kestrelle::programPlacesWindows()) {
        holder = std::make_unique<kestrelle::forms::FormHolder>(
            std::vector<kestrelle::forms::Form*>{&kestrelle::form3(), &kestrelle::form2()},
            kestrelle::nativeWaylandNote());
    }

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
    case CommandLine::Mode::Next:
        return runNext(argv[0], line);
    case CommandLine::Mode::RotateEvery:
    case CommandLine::Mode::Rotate:
        return runRotation(argc, argv, line);
    case CommandLine::Mode::Windows:
        break;
    }
    return runWindows(arguments.value(0), line);
}
