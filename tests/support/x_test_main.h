// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main() of a test program that needs a real X server: a sealed session,
// a private session bus, a private Xvfb (and openbox, when the tests need a
// window manager), the failure screenshots, then the tests under a
// QApplication on that server.
//
// When a tool the tests need is not installed, they run on Qt's offscreen
// platform and skip themselves (xTestsCanRun() is false, xTestsSkipReason()
// says why). When every tool is there but the server or the window manager
// does not come up, that is a failure of the run, not a reason to skip: the
// program reports it and exits non-zero.

#include "tests/support/failure_screenshots.h"
#include "tests/support/private_session_bus.h"
#include "tests/support/sealed_session.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// Xlib last: its macros clash with Qt's headers.
#include "tests/support/xvfb_server.h"

namespace kestrelle::testing {

struct XTestSetup {
    QStringList tools;           // besides Xvfb
    bool windowManager = false;  // openbox, started before the tests
    int width = 800;
    int height = 600;
    // A command run on the server before the application connects to it
    // (xrandr, to start the tests on a changed screen); its failure fails
    // the run.
    QStringList beforeApplication = {};
};

inline bool& xTestsRunFlag() {
    static bool canRun = false;
    return canRun;
}
inline std::string& xTestsSkipText() {
    static std::string reason;
    return reason;
}

// Whether the tests have their X server; when not, the reason to skip.
inline bool xTestsCanRun() { return xTestsRunFlag(); }
inline const std::string& xTestsSkipReason() { return xTestsSkipText(); }

inline int runXTests(int argc, char** argv, const XTestSetup& setup) {
    const SealedSession session;
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

    QStringList tools = setup.tools;
    tools.prepend(QStringLiteral("Xvfb"));
    if (setup.windowManager) tools.append(QStringLiteral("openbox"));
    QStringList missing;
    for (const QString& tool : tools) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) missing.append(tool);
    }

    PrivateSessionBus bus;
    XvfbServer server;
    QProcess wm;
    QTemporaryDir scratch;
    if (!missing.isEmpty()) {
        xTestsSkipText() = "not installed: " + missing.join(QStringLiteral(", ")).toStdString();
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        if (!bus.start()) std::fprintf(stderr, "no private session bus: dbus-daemon is missing or would not start\n");
        if (!server.start(24, setup.width, setup.height)) {
            std::fprintf(stderr, "Xvfb is installed but did not start\n");
            return 1;
        }
        qputenv("DISPLAY", QByteArray::fromStdString(server.name()));
        qputenv("QT_QPA_PLATFORM", "xcb");
        if (setup.windowManager) {
            // openbox runs its --startup command once it is ready to manage
            // windows; a window mapped before then may stay unmanaged. As
            // generous as the shell suites' 30 s: a loaded machine is slow.
            const QString ready = scratch.filePath(QStringLiteral("openbox.ready"));
            wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                                                 QStringLiteral("touch ") + ready});
            QElapsedTimer t;
            t.start();
            while (wm.waitForStarted(30000) && wm.state() == QProcess::Running && !QFile::exists(ready) &&
                   t.elapsed() < 30000) {
                QThread::msleep(20);
            }
            if (!QFile::exists(ready)) {
                std::fprintf(stderr, "openbox did not start on %s\n", server.name().c_str());
                return 1;
            }
        }
        if (!setup.beforeApplication.isEmpty()) {
            QProcess before;
            before.start(setup.beforeApplication.front(), setup.beforeApplication.mid(1));
            if (!before.waitForFinished(30000) || before.exitStatus() != QProcess::NormalExit ||
                before.exitCode() != 0) {
                std::fprintf(stderr, "%s failed: %s\n", qPrintable(setup.beforeApplication.join(' ')),
                             before.readAllStandardError().constData());
                return 1;
            }
        }
        FailureScreenshots::install(server.name());
        xTestsRunFlag() = true;
    }

    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    if (wm.state() != QProcess::NotRunning) {
        wm.terminate();
        if (!wm.waitForFinished(3000)) {
            wm.kill();
            wm.waitForFinished(3000);
        }
    }
    return result;
}

}  // namespace kestrelle::testing
