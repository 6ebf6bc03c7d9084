// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rotation: the wallpaper changed to the next picture of a place's
// catalogue, or to a random one, without a window. The place is walked as
// the catalogue walks a drive (BuildCatalogueOf), each picture is loaded and
// previewed as a click in the catalogue does, and installed as "Change
// Kestrelle" installs it (InstallViewerPicture), on the main window and the
// viewer built but never shown.
//
// WIN.INI's [Kestrelle] section records what the rotation needs:
//   RotateFrom=   the place, as the catalogue names it ("c:\pics", "d:\")
//   RotateOrder=  next or random
//   RotateLast=   the drive-letter path of the picture last installed
//   RotateSeed=   the shuffle of the current random round
// A random round goes through the pictures in the order of a keyed hash of
// their paths, the key being RotateSeed: each picture of the place comes once
// before any comes again, and the round goes on where it was after a restart.
// A picture added during a round sorts into it by its hash (it is shown in
// this round when it sorts after the last one shown, else in the next); a
// picture deleted leaves the others' order as it was. When the round is
// over, a new key starts the next, which never starts with the picture just
// shown.

#include "platform/common/result.h"

#include <functional>
#include <string>

namespace kestrelle {

enum class RotationOrder { Next, Random };

struct RotationRequest {
    // A drive-letter folder ("c:\pictures"), a drive ("d:", its whole
    // catalogue), or a host folder that a drive holds; empty: the place
    // WIN.INI records.
    std::string place;
    RotationOrder order = RotationOrder::Next;
};

// Installs the picture after RotateLast in the place's catalogue order (the
// first after the last), or the next of the random round, and records it.
// A picture that cannot be loaded is passed to `skipped` with its reason, and
// the next is tried. Returns the drive-letter path of the picture installed,
// or why nothing was: no place, a place that cannot be read, no picture
// there, none that loads, or the installation's own error (whose text is
// "Change Kestrelle"'s message). WIN.INI's [Kestrelle] keys change only when
// a picture was installed; a picture installed that will not come back at the
// next login is recorded, and the error of the kind Incomplete says so.
Result<std::string> RotateWallpaper(const RotationRequest& request,
                                    const std::function<void(const std::string& message)>& skipped);

// After "Change Kestrelle" installed the picture loaded from `source` (a
// drive-letter path): where the user has a rotation (RotateFrom recorded),
// it goes on from that picture and its folder. Nothing is written otherwise,
// so WIN.INI stays as the classic program leaves it.
Status RecordChosenWallpaper(const std::string& source);

}  // namespace kestrelle
