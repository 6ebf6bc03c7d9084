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

// The masks the placement menu's "Today's picture formats" writes: every
// format Qt's readers give the program.
inline constexpr const char* kTodaysPictures = "*.png;*.jpg;*.jpeg;*.webp;*.gif;*.tif;*.tiff";

// The patterns of the two file lists: File1's, and File2's for the
// catalogue (which lists DIB files too).
inline constexpr const char* kBrowsePattern = "*.bmp;*.ico;*.wmf;*.rle";
inline constexpr const char* kCataloguePattern = "*.bmp;*.ico;*.wmf;*.rle;*.dib";
// A list's pattern with the masks of the formats the user has added.
std::string ListPattern(const char* pattern);

}  // namespace kestrelle
