// SPDX-License-Identifier: GPL-3.0-or-later
// Loading off the user-interface thread on a real X server: a click the
// user makes while a picture loads reaches the program only once the load is
// done, and the window repaints meanwhile. The click comes from xdotool,
// through the X server, as a user's would. Starts its own Xvfb and session
// bus; skips when Xvfb or xdotool is missing.
#include "platform/forms/off_thread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

// Xlib (through the X test main) last: its macros clash with Qt's headers.
#include "tests/support/x_test_main.h"

namespace {

namespace forms = kestrelle::forms;
using namespace std::chrono_literals;

class Target : public QWidget {
public:
    std::atomic<int> presses{0};
    std::atomic<int> paints{0};
    std::function<void()> onPress;

protected:
    void mousePressEvent(QMouseEvent*) override {
        ++presses;
        if (onPress) onPress();
    }
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::darkCyan);
    }
};

template <class Condition>
bool waitFor(Condition condition) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 5000) {
        if (condition()) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return condition();
}

bool xdotool(const QStringList& arguments) {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    return tool.waitForFinished(10000) && tool.exitCode() == 0;
}

TEST(OffThreadOnX, AClickDuringTheLoadWaitsForItAndTheWindowRepaintsMeanwhile) {
    if (!kestrelle::testing::xTestsCanRun()) GTEST_SKIP() << kestrelle::testing::xTestsSkipReason();
    Target target;
    target.setGeometry(100, 100, 200, 150);
    target.show();
    ASSERT_TRUE(waitFor([&] { return target.windowHandle() && target.windowHandle()->isExposed() && target.paints > 0; }));
    const QPoint centre = target.mapToGlobal(target.rect().center());
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y())}));
    // Let the pointer's arrival be handled before the load starts.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    EXPECT_TRUE(waitFor([&] { return target.presses == 1; })) << "a click outside any load never arrived: the test cannot tell anything";
    target.presses = 0;
    // The load runs in a handler the event loop calls, as the program's do;
    // the click must come out of that same loop afterwards.
    bool clicked = false, repainted = false;
    int pressesDuringLoad = -1;
    QEventLoop loop;
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
    target.onPress = [&] { loop.quit(); };
    QTimer::singleShot(0, [&] {
        forms::runOffThread([&] {
            clicked = xdotool({QStringLiteral("click"), QStringLiteral("1")});
            // The X server has the click now; give Qt time to read it.
            std::this_thread::sleep_for(300ms);
            const int before = target.paints;
            QMetaObject::invokeMethod(&target, [&] { target.update(); }, Qt::QueuedConnection);
            const auto deadline = std::chrono::steady_clock::now() + 5s;
            while (target.paints == before && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
            repainted = target.paints > before;
            pressesDuringLoad = target.presses;
        });
        giveUp.start(5000);
    });
    loop.exec();
    ASSERT_TRUE(clicked);
    EXPECT_TRUE(repainted) << "the window did not repaint while the load ran";
    EXPECT_EQ(pressesDuringLoad, 0) << "the click reached the window in the middle of the load";
    EXPECT_EQ(target.presses, 1) << "the click was lost, or waited for another event to come";
}

}  // namespace

int main(int argc, char** argv) {
    return kestrelle::testing::runXTests(argc, argv, {.tools = {QStringLiteral("xdotool")}});
}
