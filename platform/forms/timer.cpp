// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/timer.h"

#include "platform/forms/errors.h"
#include "platform/forms/runtime.h"

namespace kestrelle::forms {

// Runs a handler on each tick of a QTimer, which update() starts or stops from the interval and
// enabled flag, and which park() and wake() suspend and resume.
Timer::Timer(std::string name, QObject* parent) : QObject(parent), name_(std::move(name)) {
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { runHandler(TimerEvent); });
}

void Timer::setInterval(int milliseconds) {
    if (milliseconds < 0 || milliseconds > 65535) raise(kErrInvalidPropertyValue);
    interval_ = milliseconds;
    update();
}

void Timer::setEnabled(bool enabled) {
    enabled_ = enabled;
    update();
}

void Timer::update() {
    // Setting either property ends a park, even when its value stays the same.
    parked_ = false;
    if (enabled_ && interval_ > 0) timer_.start(interval_);
    else timer_.stop();
}

void Timer::park() {
    // A stopped timer is not marked parked, so wake() leaves it stopped.
    if (!timer_.isActive()) return;
    parked_ = true;
    timer_.stop();
}

void Timer::wake() {
    if (!parked_) return;
    parked_ = false;
    if (enabled_ && interval_ > 0) timer_.start(interval_);
}

}  // namespace kestrelle::forms
