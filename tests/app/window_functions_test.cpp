// SPDX-License-Identifier: GPL-3.0-or-later
// The USER functions on the program's own windows and controls: the focus
// moves and is reported by handle, the list box empties on LB_RESETCONTENT,
// and the active window is the host's answer turned into a handle.

#include "main_window/form3.h"
#include "platform/user/window_functions.h"
#include "preview/form2.h"
#include "tests/support/program_fixture.h"

#include <QApplication>

namespace kestrelle::testing {
namespace {

class WindowFunctionsTest : public ProgramTest {};

TEST_F(WindowFunctionsTest, FocusMovesAndIsReportedByHandle) {
    writeBitmap("pics/a.bmp", pattern(8, 8));
    startProgram();
    Form3& f3 = form3();
    f3.window()->activateWindow();
    QApplication::setActiveWindow(f3.window());
    SetFocus(f3.File1.hWnd());
    EXPECT_EQ(GetFocus(), f3.File1.hWnd());
    const HWND previous = SetFocus(f3.Dir1.hWnd());
    EXPECT_EQ(previous, f3.File1.hWnd());
    EXPECT_EQ(GetFocus(), f3.Dir1.hWnd());
    EXPECT_EQ(SetFocus(0), f3.Dir1.hWnd()) << "an unknown window takes no focus";
    EXPECT_EQ(GetFocus(), f3.Dir1.hWnd());
}

TEST_F(WindowFunctionsTest, ResetContentEmptiesAListBoxAndNothingElse) {
    startProgram();
    Form3& f3 = form3();
    for (const char* entry : {"b.bmp\t\t1", "a.bmp\t\t2", "c.bmp\t\t1"}) f3.List1.AddItem(entry);
    ASSERT_EQ(f3.List1.ListCount(), 3);
    EXPECT_EQ(SendMessage(f3.List1.hWnd(), 0x0400, 0, 0), 0) << "other messages are not handled";
    EXPECT_EQ(f3.List1.ListCount(), 3);
    SendMessage(f3.List1.hWnd(), LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(f3.List1.ListCount(), 0);
    // Sent to a control that is not a list box, it changes nothing.
    const int files = f3.File1.ListCount();
    SendMessage(f3.File1.hWnd(), LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(f3.File1.ListCount(), files);
}

// SetWindowPos moves the window whatever becomes of the order, and says
// whether the order was kept.
TEST_F(WindowFunctionsTest, AnOrderNothingKeepsStillMovesTheWindowAndReturnsZero) {
    startProgram();
    QWidget& main = *form3().window();
    host_->topmostResult = makeUnsupported("the window manager keeps no window above the others");
    EXPECT_EQ(SetWindowPos(form3().hWnd(), HWND_TOPMOST, 40, 30, 0, 0, SWP_NOSIZE), 0);
    EXPECT_EQ(main.pos(), QPoint(40, 30));
    host_->topmostResult = {};
    EXPECT_EQ(SetWindowPos(form3().hWnd(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE), 1);
    EXPECT_EQ(main.pos(), QPoint(40, 30));
    EXPECT_EQ(SetWindowPos(0, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE), 0) << "not one of our windows";
}

TEST_F(WindowFunctionsTest, ActiveWindowIsOneOfOursOrNone) {
    startProgram();
    host_->active = form2().window();
    EXPECT_EQ(GetActiveWindow(), form2().hWnd());
    host_->active = form3().window();
    EXPECT_EQ(GetActiveWindow(), form3().hWnd());
    host_->active = nullptr;
    EXPECT_EQ(GetActiveWindow(), 0);
}

}  // namespace
}  // namespace kestrelle::testing
