// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The picture formats the user has asked for beside the classic ones: the
// masks of WIN.INI's [Kestrelle] ExtraPictures, in the file lists' syntax
// ("*.png;*.jpg;*.jpeg;*.webp;*.gif;*.tif;*.tiff"). With masks there, the
// file list and the catalogue list those files as well and the picture
// loader reads PNG, JPEG, GIF, WebP and TIFF through Qt's readers; empty or
// missing, the program lists and reads the classic formats alone.

#include <string>

namespace kestrelle {

// The entry's masks without blanks or empty ones; empty when it holds none.
std::string ExtraPictures();

}  // namespace kestrelle
