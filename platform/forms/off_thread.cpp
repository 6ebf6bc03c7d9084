#include "platform/forms/off_thread.h"

#include "platform/forms/runtime.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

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
    // The input held back waits in the platform's own queue, which the event
    // loop reads only when woken: wake it, or a click made during the work
    // would wait for the next event from the window system.
    if (dispatcher) dispatcher->wakeUp();
    Screen().setMousePointer(savedPointer);
    if (failure) std::rethrow_exception(failure);
    if (programEnded()) throw ProgramEnded{};
}

}  // namespace kestrelle::forms
