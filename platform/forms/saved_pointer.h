// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The screen's mouse pointer as it was when the object was made, put back
// when it goes, however the scope ends (an error, the end of the program
// while a message box is open): the classic "save the pointer, show the
// hourglass, put the saved pointer back on every way out".

#include "platform/forms/runtime.h"

namespace kestrelle::forms {

class SavedPointer {
public:
    SavedPointer() : saved_(Screen().MousePointer()) {}
    SavedPointer(const SavedPointer&) = delete;
    SavedPointer& operator=(const SavedPointer&) = delete;
    ~SavedPointer() { Screen().setMousePointer(saved_); }

private:
    int saved_;
};

}  // namespace kestrelle::forms
