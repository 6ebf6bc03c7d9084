// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Handing the current picture to the paint program: directly, or through the
// clipboard for a picture that is scaled or not a bitmap file.

#include <string>

namespace kestrelle {

// Starts the paint program on (folder, file name), or, for a picture that
// the viewer shows scaled or that is not a bitmap file, asks and puts the
// picture on the clipboard first. The pointer is the hourglass meanwhile and
// is put back on every way out; a paint program that cannot be started, or a
// clipboard that cannot be taken, is reported.
void HandOffToPaintbrush(std::string folder, const std::string& fileName);
// The folder and file selected in File1.
void HandOffSelectedFile();

}  // namespace kestrelle
