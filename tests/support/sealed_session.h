// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keeps a test program away from the session of the person who runs it.
//
// A developer runs the tests on a desktop: DISPLAY, WAYLAND_DISPLAY and the
// session bus lead to their real screen, clipboard and wallpaper, and HOME
// and the XDG folders to their real settings. Even with
// DBUS_SESSION_BUS_ADDRESS unset, libdbus finds the bus at
// $XDG_RUNTIME_DIR/bus. So every test program starts sealed: the session's
// variables are removed, and HOME, the XDG base folders and the runtime
// folder are fresh folders of its own, removed at its end. A test that needs
// an X server or a session bus starts private ones (xvfb_server.h,
// private_session_bus.h).
//
// It also gives the test the build's folder for the evidence a failing test
// keeps (KESTRELLE_TEST_ARTIFACTS), unless the caller named one.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace kestrelle::testing {

class SealedSession {
public:
    SealedSession() {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DBUS_SESSION_BUS_ADDRESS",
                                 "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "XDG_SESSION_TYPE",
                                 "DESKTOP_SESSION", "SWAYSOCK", "I3SOCK", "HYPRLAND_INSTANCE_SIGNATURE",
                                 "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "XAUTHORITY",
                                 "SESSION_MANAGER", "AT_SPI_BUS_ADDRESS"}) {
            qunsetenv(name);
        }
#ifdef KESTRELLE_TEST_ARTIFACTS_DIR
        if (qEnvironmentVariableIsEmpty("KESTRELLE_TEST_ARTIFACTS")) {
            qputenv("KESTRELLE_TEST_ARTIFACTS", KESTRELLE_TEST_ARTIFACTS_DIR);
        }
#endif
        if (!home_.isValid()) return;
        const QDir root(home_.path());
        const auto folder = [&](const char* variable, const char* name) {
            root.mkpath(QString::fromLatin1(name));
            qputenv(variable, root.filePath(QString::fromLatin1(name)).toLocal8Bit());
        };
        qputenv("HOME", home_.path().toLocal8Bit());
        folder("XDG_CONFIG_HOME", ".config");
        folder("XDG_DATA_HOME", ".local/share");
        folder("XDG_STATE_HOME", ".local/state");
        folder("XDG_CACHE_HOME", ".cache");
        folder("XDG_RUNTIME_DIR", "runtime");
        // A runtime folder must be the user's alone, or Qt warns.
        QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QString home() const { return home_.path(); }

private:
    QTemporaryDir home_;
};

}  // namespace kestrelle::testing
