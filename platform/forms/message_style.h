// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The classic message-box style number and answer number, decoded once here
// into the host's named values: the buttons are the low four bits (0 OK,
// 1 OK and Cancel, 2 Abort, Retry and Ignore, 3 Yes, No and Cancel, 4 Yes and
// No, 5 Retry and Cancel), the icon the next four (16 stop, 32 question mark,
// 48 exclamation mark, 64 information), the default button the next (0 the
// first, 256 the second, 512 the third). Other bits (the modality) change
// nothing here: every box is modal to the program.

#include "platform/host/host.h"

namespace kestrelle::forms {

// The icon, buttons and default button a style number asks for. A button
// code the classic system did not have shows OK; an icon code it did not
// have shows none; a default beyond the last button falls on the first.
MessageBoxRequest decodeMessageStyle(int style);

// The classic number of an answer: 1 OK, 2 Cancel, 3 Abort, 4 Retry,
// 5 Ignore, 6 Yes, 7 No.
int classicAnswer(MessageAnswer answer);

}  // namespace kestrelle::forms
