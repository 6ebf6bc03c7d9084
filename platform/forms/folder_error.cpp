// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/folder_error.h"

#include "platform/files/dos_path.h"
#include "platform/files/drive_map.h"
#include "platform/forms/errors.h"

namespace kestrelle::forms {

// Chooses the error by asking the drive map whether the drive is ready; a path without a drive
// letter counts as unavailable, and a given reason replaces the path as detail.
void raiseFolderError(const std::string& path, const std::string& why) {
    const auto letter = dos::driveLetter(path);
    if (!letter || !driveMap().checkReady(*letter).ok()) raise(kErrDeviceUnavailable, path);
    raise(kErrPathNotFound, why.empty() ? path : why);
}

}  // namespace kestrelle::forms
