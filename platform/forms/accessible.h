// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a screen reader sees of the forms (through Qt's accessibility, AT-SPI
// on Linux): a form is a window (a dialog, when it is one) named by its
// caption whose children are the controls a person can see (hidden controls
// and the working controls below the client area are not exposed, nor a
// label that is the caption of one that is); a picture box that acts as a
// button is a push button that can be pressed, any other picture box a
// graphic; every control carries the name its form gives it. A list entry
// is read by its name without the blanks that indent it, and with the
// greyed second column it shows, as "aurora.bmp in c:\pics".

namespace kestrelle::forms {

// Installs the interfaces with Qt; idempotent.
void installAccessibility();

}  // namespace kestrelle::forms
