// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A timer: ticks every Interval milliseconds while enabled; an interval of 0
// stops it. Not a visible control.

#include <QObject>
#include <QTimer>

#include <functional>
#include <string>

namespace kestrelle::forms {

class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(std::string name, QObject* parent = nullptr);

    int Interval() const { return interval_; }
    void setInterval(int milliseconds);
    bool Enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    const std::string& Name() const { return name_; }

    std::function<void()> TimerEvent;

    // For a timer whose handler has nothing to do until something outside
    // changes: park() (from the handler) stops the ticks without changing
    // Interval or Enabled, and wake() (when that something changes) starts
    // them again, the first a whole interval later.
    void park();
    void wake();
    bool parked() const { return parked_; }

private:
    void update();
    std::string name_;
    QTimer timer_;
    int interval_ = 0;
    bool enabled_ = true;
    bool parked_ = false;
};

}  // namespace kestrelle::forms
