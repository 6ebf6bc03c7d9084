// SPDX-License-Identifier: GPL-3.0-or-later
// The activation check.

#include "main_window/activation.h"

#include "app/program.h"
#include "main_window/catalogue.h"
#include "main_window/form3.h"
#include "platform/host/host.h"
#include "platform/user/window_functions.h"
#include "preview/form2.h"
#include "preview/preview.h"

namespace kestrelle {

namespace {

// Whether the host tells when the active window changes.
bool& activeWindowTold() {
    static bool told = false;
    return told;
}

}  // namespace

void WatchTheActiveWindow(Form3& form) {
    // The check's only input is the active window: while it stays as the
    // last tick saw it, a tick would find nothing to do, so Timer1 rests
    // until the host says it changed, and then ticks as before.
    Form3* watched = &form;
    activeWindowTold() = host().watchActiveWindow([watched] { watched->Timer1.wake(); });
}

void Form3::Timer1_Timer() {
    ProgramState& p = program();
    // The classic check took any window but Form3 and Form2 for another
    // application. A message box or the About window is the program's own,
    // and a moment with no active window at all (a menu closing) is nobody's:
    // counted as leaving, closing a box would count as coming back, and a
    // picture that cannot be loaded would be previewed again and its message
    // shown again without end. Leaving is another application's window
    // becoming active; coming back is Form3's or Form2's. The host remembers
    // a leave it saw since the last tick: a user back before the tick (or a
    // tick late on a busy machine) has still been away.
    const HWND active = GetActiveWindow();
    const bool ownForm = active != 0 && (active == hWnd() || active == form2().hWnd());
    const bool away = host().otherApplicationActiveSinceAsked();
    // Nothing changes until the active window does.
    auto rest = [&] {
        const bool settled = p.OwnWindowActive != False ? !away : !ownForm;
        if (activeWindowTold() && settled) Timer1.park();
    };
    if (p.OwnWindowActive != False) {
        if (away) p.OwnWindowActive = False;
        rest();
        return;
    }
    if (!ownForm) {
        rest();
        return;
    }
    ReadDesktopColor();
    // A volume may have gone while the user was away, and with it the drive
    // shown (the host may not tell when it goes).
    CheckShownDrive();
    if (ShowAllFiles.Value() != 0) {
        Command2.setEnabled(true);
        List1_Click();
    } else {
        const std::string remembered = File1.FileName();
        File1.Refresh();
        if (File1.ListCount() > 0) {
            SelectFileByName(remembered);
            // Selecting raises File1's Click, which previews the picture.
            if (File1.ListIndex() < 0) File1.setListIndex(0);
        }
    }
    p.OwnWindowActive = True;
    rest();
}

}  // namespace kestrelle
