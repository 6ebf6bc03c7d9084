// SPDX-License-Identifier: GPL-3.0-or-later
// The message box on an X server that reports no monitor (every output off
// before the program starts): Qt then gives the program one screen of 0 × 0,
// and the box must still show its whole text. Skips when Xvfb or xrandr is
// missing.

#include "platform/forms/classic_text.h"
#include "platform/forms/runtime.h"
#include "platform/real_host/message_box_window.h"
#include "platform/real_host/real_host.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

// Xlib (through the X test main) last: its macros clash with Qt's headers.
#include "tests/support/x_test_main.h"

namespace {

TEST(MessageBoxWithNoMonitor, ShowsItsWholeText) {
    if (!kestrelle::testing::xTestsCanRun()) GTEST_SKIP() << kestrelle::testing::xTestsSkipReason();
    kestrelle::forms::initialiseRuntime();
    ASSERT_TRUE(QGuiApplication::primaryScreen()->geometry().isEmpty()) << "Qt sees a monitor";

    kestrelle::RealHost host;
    QRect shown;
    QSize needed;
    QTimer::singleShot(0, [&] {
        kestrelle::MessageBoxWindow* box = nullptr;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 15000 && !(box && box->isVisible())) {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* found = qobject_cast<kestrelle::MessageBoxWindow*>(w)) box = found;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        if (!box) return;
        if (box->isVisible()) {
            shown = box->textRect();
            needed = kestrelle::forms::classicTextSize(box->font(), box->text(),
                                                       Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                                                       shown.width(), box->devicePixelRatioF());
        }
        box->reject();
    });
    kestrelle::MessageBoxRequest request;
    request.text = "Can't set the desktop wallpaper: KDE Plasma has no desktop to show the wallpaper on. The "
                   "wallpaper bitmap and WIN.INI are as they were.";
    request.caption = "Kestrelle Changer 4.0";
    host.messageBox(request);
    ASSERT_TRUE(shown.isValid()) << "the box never showed";
    EXPECT_GE(shown.height(), needed.height())
        << "the text is cut to " << shown.height() << " of " << needed.height() << " pixels";
    EXPECT_GT(shown.width(), 200) << "the text is squeezed into a column";
}

}  // namespace

int main(int argc, char** argv) {
    return kestrelle::testing::runXTests(
        argc, argv, {.tools = {"xrandr"}, .beforeApplication = {"xrandr", "--output", "screen", "--off", "--fb", "800x600"}});
}
