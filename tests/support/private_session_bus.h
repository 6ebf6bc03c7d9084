// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A private D-Bus session bus for a test program: dbus-daemon started on a
// socket of its own, its address put into DBUS_SESSION_BUS_ADDRESS of this
// process (and so of everything it starts), stopped with the object.
//
// Qt's X11 platform talks to the session bus (accessibility, the platform
// theme); with none, libdbus tries to start one through X and loses memory
// on the way. A private bus keeps such a test off the user's real session
// and gives it a bus that answers.

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <cstdio>

namespace kestrelle::testing {

class PrivateSessionBus {
public:
    ~PrivateSessionBus() { stop(); }

    // Starts the daemon; false when dbus-daemon is missing or would not start.
    bool start() {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) return false;
        daemon_.setProgram(QStringLiteral("dbus-daemon"));
        daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                              QStringLiteral("--print-address=1")});
        daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        daemon_.start();
        if (!daemon_.waitForStarted(10000)) return false;
        // The daemon prints its address once it listens.
        QByteArray line;
        while (!line.contains('\n')) {
            if (!daemon_.waitForReadyRead(10000)) break;
            line += daemon_.readAllStandardOutput();
        }
        address_ = line.trimmed();
        if (address_.isEmpty()) {
            std::fprintf(stderr, "dbus-daemon printed no address\n");
            stop();
            return false;
        }
        qputenv("DBUS_SESSION_BUS_ADDRESS", address_);
        return true;
    }

    void stop() {
        if (daemon_.state() == QProcess::NotRunning) return;
        daemon_.terminate();
        if (!daemon_.waitForFinished(5000)) {
            daemon_.kill();
            daemon_.waitForFinished(5000);
        }
        if (!address_.isEmpty() && qgetenv("DBUS_SESSION_BUS_ADDRESS") == address_) {
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        }
        address_.clear();
    }

    const QByteArray& address() const { return address_; }

private:
    QProcess daemon_;
    QByteArray address_;
};

}  // namespace kestrelle::testing
