// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Windows directory: a host folder (windows_folder.h says where it lies),
// created on first use, and seen by the program in its drive-letter form.

#include "platform/common/result.h"

#include <filesystem>
#include <string>

namespace kestrelle {

// The host folder of the Windows directory, created when missing; an error
// when its place is not known (no home folder) or it cannot be created. The
// error says why, in words for the user.
Result<std::filesystem::path> windowsDirectoryHostPath();

// Its drive-letter form ("c:\.local\share\kestrelle\windows", "w:\"). A
// folder outside every drive gets a drive of its own in driveMap(), so there
// is always a form, unless all 26 letters are taken or the folder's place is
// not known (then empty).
std::string windowsDirectory();

// Classic: copies the drive-letter form and a NUL into the buffer's start
// and returns its length (0, and only the NUL, when there is none). When it
// does not fit in `size` characters (length + 1 > size), nothing is copied
// and the size needed (length + 1) is returned. A buffer shorter than `size`
// is lengthened to `size` first.
int GetWindowsDirectory(std::string& buffer, int size);

}  // namespace kestrelle
