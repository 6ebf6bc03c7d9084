// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The wallpaper installation of "Change Kestrelle", for its button and for
// the rotation, which installs each picture the same way.

#include "platform/common/result.h"

namespace kestrelle {

// Installs what the viewer's DestinationPic shows: copied into Picture2,
// written as RIZOZIRE.BMP in the Windows directory, TileChecked written to
// WIN.INI, and the file set as the wallpaper through SystemParametersInfo.
// In a scaled placement (ProgramState::Scaling) the loaded picture is
// written instead, no larger than the largest monitor shows it, and the
// placement goes to WIN.INI's WallpaperStyle beside the tiling (which a
// WIN.INI that has none gets only for a scaled placement).
// Whole or not at all: on failure what the earlier steps changed is put back,
// and the error is the whole text for the user (what failed, why, and what
// became of the bitmap and WIN.INI). A desktop that cannot be set here at all
// gives an Unsupported error, one whose component is not running a Deferred
// one, and in both the bitmap and WIN.INI keep the new choice; a picture
// that the desktop shows but that will not come back at the next login (its
// login entry could not be written) gives an Incomplete one, and the change
// stands too.
Status InstallViewerPicture();

}  // namespace kestrelle
