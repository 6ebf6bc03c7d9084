// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop colour of WIN.INI's [colors] Background, read the one way the
// program reads it: the viewer shows it and the wallpaper is set on it.

#include <QRgb>

namespace kestrelle {

// Reads the value as the classic desktop did: GetProfileString copies it into
// the start of a buffer of "0 0 0" and 256 blanks (the same text is the
// default), NUL-ended, the rest of the buffer keeping its characters. Red is
// the text before the buffer's first blank; of the rest (at most 255
// characters after it), green is the text before its first blank and blue
// at most 255 characters after that. Each is read by Val (blanks ignored,
// stopping at the NUL), rounded half to even, and kept within 0-255.
//
// So "0 128 128" gives (0, 128, 128), a missing key black, "128" (128, 0, 0);
// "7   8 9" gives (7, 0, 89): green is the empty text between the first two
// blanks and blue " 8 9" reads as 89.
QRgb desktopBackgroundColor();

}  // namespace kestrelle
