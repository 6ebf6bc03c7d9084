// Kestrelle: the program starts with its main window, whose load handling
// runs the start-up sequence; it takes no arguments and keeps no settings of
// its own.

#include "app/program.h"
#include "main_window/form3.h"
#include "platform/forms/runtime.h"
#include "platform/host/real_host.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestrelle"));
    QApplication::setDesktopFileName(QStringLiteral("kestrelle"));
    // The two windows end the program themselves; closing the last one must
    // not end it behind their back (the About window can be the last).
    QApplication::setQuitOnLastWindowClosed(false);

    kestrelle::setHost(std::make_unique<kestrelle::RealHost>());
    kestrelle::forms::initialiseRuntime();
    kestrelle::forms::setApplicationTitle(kestrelle::kApplicationTitle);

    kestrelle::form3().Load();
    const int status = kestrelle::forms::programEnded() ? 0 : QApplication::exec();
    kestrelle::destroyWindows();
    return status;
}
