// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/off_thread.h"

#include "platform/forms/runtime.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <exception>
#include <thread>

namespace kestrelle::forms {

void runOffThread(const std::function<void()>& work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    const int savedPointer = Screen().MousePointer();
    Screen().setMousePointer(kPointerHourglass);

    std::atomic<bool> done{false};
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        done.store(true, std::memory_order_release);
        if (dispatcher) dispatcher->wakeUp();
    });
    // Paint, expose and geometry events are delivered; input and timers wait.
    constexpr auto kFlags = QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers | QEventLoop::WaitForMoreEvents;
    while (!done.load(std::memory_order_acquire)) {
        try {
            QCoreApplication::processEvents(kFlags);
        } catch (...) {
            // A handler's error has nowhere to go from here; the work still
            // has to be waited for.
        }
    }
    worker.join();
    // The input held back waits in the platform's queue, which the event
    // loop reads only when woken, and with the flags of the last call to
    // processEvents: the rest of the event-loop pass that called this
    // handler may still read it with ours and hold it back again, using up
    // the wake. So the loop is woken again from later passes (a posted call,
    // then timers); without that a click or a close made during the work
    // waits for the next event from the window system.
    const auto wake = [] {
        if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance()) d->wakeUp();
    };
    for (const int ms : {0, 1, 20, 200}) QTimer::singleShot(ms, app, wake);
    Screen().setMousePointer(savedPointer);
    if (failure) std::rethrow_exception(failure);
    if (programEnded()) throw ProgramEnded{};
}

}  // namespace kestrelle::forms
