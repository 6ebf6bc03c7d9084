#pragma once
// A private X server for the tests that need a real one: Xvfb started on a
// display number nobody holds (tried until one answers), with -noreset so a
// root-window picture stays, and a connection to it; stopped with the object.

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QThread>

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
        const int first = 90 + static_cast<int>(QRandomGenerator::global()->bounded(400));
        for (int n = first; n < first + 40; ++n) {
            if (QFile::exists(QString("/tmp/.X%1-lock").arg(n)) ||
                QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n))) {
                continue;
            }
            if (tryDisplay(n)) return true;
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
    bool tryDisplay(int n) {
        name_ = ":" + std::to_string(n);
        process_ = std::make_unique<QProcess>();
        process_->setProgram("Xvfb");
        process_->setArguments({QString::fromStdString(name_), "-screen", "0",
                                QString("%1x%2x%3").arg(width_).arg(height_).arg(depth_), "-nolisten", "tcp", "-noreset"});
        process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_->start();
        if (!process_->waitForStarted(5000)) {
            process_.reset();
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (process_->state() == QProcess::NotRunning) break;  // the number was taken after all
            display_ = XOpenDisplay(name_.c_str());
            if (display_) return true;
            QThread::msleep(50);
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
