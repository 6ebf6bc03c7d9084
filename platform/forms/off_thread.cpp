// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/off_thread.h"

#include "platform/forms/runtime.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace kestrelle::forms {
namespace {

constexpr const char* kEndsOnClick = "kestrelleEndsProgramOnClick";
constexpr const char* kEndsOnClose = "kestrelleEndsProgramOnClose";

bool isUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::Close: return true;
        default: return false;
    }
}

// The visible, enabled widget marked with that property whose top-level
// window is `window` and that lies under `at` (window coordinates).
QWidget* markedWidgetAt(QWindow* window, const char* property, QPoint at) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() != window) continue;
        const auto candidates = top->findChildren<QWidget*>();
        for (QWidget* w : candidates) {
            if (!w->property(property).toBool() || !w->isVisible() || !w->isEnabled()) continue;
            if (w->rect().contains(w->mapFrom(top, at))) return w;
        }
    }
    return nullptr;
}

bool windowMarked(QWindow* window, const char* property) {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowHandle() == window && top->property(property).toBool()) return true;
    return false;
}

// While work runs: user input that the window system gives the program's
// windows is taken here instead of being delivered, and given to them again
// once the work is done, in the order it came. Input that ends the program
// is only noted.
class HeldInput : public QObject {
public:
    HeldInput() { QCoreApplication::instance()->installEventFilter(this); }
    ~HeldInput() override { QCoreApplication::instance()->removeEventFilter(this); }
    HeldInput(const HeldInput&) = delete;
    HeldInput& operator=(const HeldInput&) = delete;

    bool endRequested() const { return endRequested_; }

    // Posts what was held back to where it was going.
    void giveBack() {
        QCoreApplication::instance()->removeEventFilter(this);
        for (auto& [receiver, event] : held_)
            if (receiver) QCoreApplication::postEvent(receiver, event.release());
        held_.clear();
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (!receiver->isWindowType() || !isUserInput(event->type())) return false;
        auto* window = static_cast<QWindow*>(receiver);
        if (event->type() == QEvent::Close && windowMarked(window, kEndsOnClose)) {
            endRequested_ = true;
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            QWidget* under = mouse->button() == Qt::LeftButton
                                 ? markedWidgetAt(window, kEndsOnClick, mouse->position().toPoint())
                                 : nullptr;
            if (event->type() == QEvent::MouseButtonPress) {
                pressedOn_ = under;
            } else if (under && under == pressedOn_) {
                endRequested_ = true;
                return true;
            }
        }
        held_.emplace_back(QPointer<QObject>(receiver), std::unique_ptr<QEvent>(event->clone()));
        return true;
    }

private:
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held_;
    QPointer<QWidget> pressedOn_;
    bool endRequested_ = false;
};

}  // namespace

void endProgramOnClickDuringWork(QWidget& button) { button.setProperty(kEndsOnClick, true); }
void endProgramOnCloseDuringWork(QWidget& window) { window.setProperty(kEndsOnClose, true); }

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
    // Paint, expose and geometry events are delivered; input is held back
    // (HeldInput) and timers wait.
    HeldInput held;
    constexpr auto kFlags = QEventLoop::X11ExcludeTimers | QEventLoop::WaitForMoreEvents;
    while (!done.load(std::memory_order_acquire)) {
        try {
            QCoreApplication::processEvents(kFlags);
        } catch (...) {
            // A handler's error has nowhere to go from here; the work still
            // has to be waited for.
        }
        if (held.endRequested()) {
            // As End() ends the program, then at once, without waiting for
            // the worker: this frame, and what the work refers to, stay
            // alive until the process is gone. A load only reads.
            try {
                End();
            } catch (const ProgramEnded&) {
            }
            std::fflush(nullptr);
            std::_Exit(0);
        }
    }
    worker.join();
    held.giveBack();
    // What was held back is posted; the event loop delivers it once the
    // handler that called this has returned. Input that came while the
    // loop's last pass was reading may still wait in the platform's queue,
    // which the event loop reads only when woken: so the loop is woken
    // again from later passes (a posted call, then timers).
    const auto wake = [] {
        if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance()) d->wakeUp();
    };
    for (const int ms : {0, 1, 20, 200}) QTimer::singleShot(ms, app, wake);
    Screen().setMousePointer(savedPointer);
    if (failure) std::rethrow_exception(failure);
    if (programEnded()) throw ProgramEnded{};
}

void letGoOffThread(StdPicture picture) {
    const QSize size = picture.size();
    if (qsizetype{size.width()} * size.height() * 4 < kLetGoOffThreadFrom) return;
    try {
        std::thread([held = std::move(picture)]() mutable {
            // The thread's own priority (a thread's id names it alone).
            setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
            held = StdPicture();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: it goes here.
    }
}

}  // namespace kestrelle::forms
