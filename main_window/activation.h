// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The activation check run by Timer1: when the user comes back to the
// program from another application, the desktop colour is read again and
// the browser or the catalogue is refreshed and the current picture previewed
// again.

namespace kestrelle {

class Form3;

// Lets Timer1 rest while the active window stays as its last tick saw it.
void WatchTheActiveWindow(Form3& form);

}  // namespace kestrelle
