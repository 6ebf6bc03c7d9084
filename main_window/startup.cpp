// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's life cycle: the start-up sequence, the end of the
// program, the viewer following the main window's minimised state, and the
// three icon buttons (Float, Sink, About).

#include "about/about_frm.h"
#include "app/program.h"
#include "main_window/form3.h"
#include "platform/forms/runtime.h"
#include "platform/kernel/version.h"
#include "platform/user/window_functions.h"
#include "preview/form2.h"
#include "preview/preview.h"

#include <string>

namespace kestrelle {

using namespace forms;

namespace {
// Windows 3.1 or later. The classic check compared the version as text with
// "3.1", which wrongly refuses two-digit majors ("10.0" < "3.1"); the
// numbers are compared instead.
bool versionSupported(int major, int minor) { return major > 3 || (major == 3 && minor >= 10); }
}  // namespace

void Form3::Form_Load() {
    ProgramState& p = program();
    p.StartingUp = True;
    const int savedPointer = Screen().MousePointer();
    Screen().setMousePointer(kPointerHourglass);

    // Windows version: the low word of GetVersion, major in its low byte.
    const std::uint32_t version = GetVersion() & 0xFFFFu;
    const int major = static_cast<int>(version % 256);
    const int minor = static_cast<int>(version / 256);
    if (!versionSupported(major, minor)) {
        Screen().setMousePointer(savedPointer);
        MsgBox("This program requires Windows 3.1.", kOkOnly);
        End();
    }

    form2().Load();
    ReadDesktopColor();
    Show();
    form2().Show();
    DoEvents();
    if (File1.ListCount() > 0) File1.setListIndex(0);
    SetFocus();
    ResizableChecked_Click();
    p.OwnWindowActive = True;
    Timer1.setInterval(10);
    p.LastDrive = Drive1.Drive();
    // The program may start on another drive than c:; the option names the
    // drive it would list, as it does after every change of drive.
    ShowDriveInCaption();
    Screen().setMousePointer(savedPointer);
    p.StartingUp = False;
}

void Form3::Form_Resize() {
    if (!form2Exists()) return;
    if (WindowState() == kStateMinimized) {
        form2().Hide();
        form2().setWindowState(kStateNormal);
    } else {
        form2().Show();
    }
}

void Form3::Form_Unload(int& cancel) {
    (void)cancel;  // closing is never refused
    End();
}

void Form3::Command3_Click() { End(); }

void Form3::Picture3_Click() { SetWindowPos(hWnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE); }

void Form3::Picture4_Click() { SetWindowPos(hWnd(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE); }

void Form3::Picture5_Click() {
    // Modeless; a second click only brings the open window to the front.
    aboutFrm().Show();
}

}  // namespace kestrelle
