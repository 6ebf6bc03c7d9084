// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A private X server for the tests that need a real one: Xvfb on a display
// number it picks itself among those nobody holds, with -noreset so a
// root-window picture stays, and a connection to it; stopped with the object.

#include <QProcess>
#include <QString>

#include <chrono>
#include <memory>
#include <string>

#include <X11/Xlib.h>
#undef Status
#undef Bool
#undef None

namespace kestrelle::testing {

// A private Xvfb on a display number nobody holds, ended with the object.
class XvfbServer {
public:
    ~XvfbServer() { stop(); }

    bool start(int depth = 24, int width = 1024, int height = 768) {
        depth_ = depth;
        width_ = width;
        height_ = height;
        // A server that fails to come up is tried once more before giving up.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (tryStart()) return true;
        }
        return false;
    }

    void stop() {
        if (display_) {
            XCloseDisplay(display_);
            display_ = nullptr;
        }
        if (process_) {
            process_->terminate();
            if (!process_->waitForFinished(5000)) {
                process_->kill();
                process_->waitForFinished(5000);
            }
            process_.reset();
        }
    }

    const std::string& name() const { return name_; }
    Display* display() const { return display_; }

private:
    // Xvfb picks a display number nobody holds and prints it once it
    // listens (-displayfd); choosing a number here and probing it raced with
    // other tests doing the same.
    bool tryStart() {
        process_ = std::make_unique<QProcess>();
        process_->setProgram("Xvfb");
        process_->setArguments({"-displayfd", "1", "-screen", "0",
                                QString("%1x%2x%3").arg(width_).arg(height_).arg(depth_), "-nolisten", "tcp", "-noreset"});
        process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_->start();
        if (!process_->waitForStarted(30000)) {
            process_.reset();
            return false;
        }
        QByteArray printed;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!printed.contains('\n') && std::chrono::steady_clock::now() < deadline) {
            if (!process_->waitForReadyRead(1000) && process_->state() == QProcess::NotRunning) break;
            printed += process_->readAllStandardOutput();
        }
        bool ok = false;
        const int number = printed.trimmed().toInt(&ok);
        if (ok) {
            name_ = ":" + std::to_string(number);
            display_ = XOpenDisplay(name_.c_str());
            if (display_) return true;
        }
        stop();
        return false;
    }

    int depth_ = 24;
    int width_ = 1024;
    int height_ = 768;
    std::string name_;
    std::unique_ptr<QProcess> process_;
    Display* display_ = nullptr;
};

}  // namespace kestrelle::testing
