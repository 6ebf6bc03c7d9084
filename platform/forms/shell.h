// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Starting another program from a command line, as the classic Shell
// statement did, without waiting for it.
//
// The command line is the program's name up to the first blank and, when
// anything follows that blank, the rest as one argument, exactly as written:
// it is never split again and never given to a shell, so blanks, quotes,
// ';', '$(...)' or a leading '-' in it reach the program literally. A name or
// an argument that is a drive-letter path ("c:\pics\sky.bmp") reaches the
// program as its host path.
//
// Classic program names stand for the host's programs: "pbrush" (or
// "pbrush.exe", in any case) is the paint program named by the setting
// KESTRELLE_PBRUSH, else the first installed of kolourpaint, pinta, mtpaint
// and gimp. Any other name is the host program of that name.

#include <string>

namespace kestrelle::forms {

// Window styles: 0 hidden, 1 normal with the focus, 2 minimised with the
// focus, 3 maximised with the focus, 4 normal without the focus, 6 minimised
// without the focus. The started program opens its windows as it does when
// started from the desktop's menus, whatever the style.
inline constexpr int kHide = 0;
inline constexpr int kNormalFocus = 1;

// Starts the program. Raises "Invalid procedure call" (5) for an empty
// command line or an unknown window style, "Path not found" (76) when a
// drive-letter path cannot be translated, and "File not found" (53) when the
// program is not installed or cannot be started; the description says why.
void Shell(const std::string& commandLine, int windowStyle = kNormalFocus);

}  // namespace kestrelle::forms
