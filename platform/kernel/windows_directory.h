#pragma once
// The Windows directory: a host folder (see windowsFolderLocation in
// platform/files/drive_map.h for where it lies), created on first use, and
// seen by the program in its drive-letter form.

#include <filesystem>
#include <optional>
#include <string>

namespace kestrelle {

// The host folder of the Windows directory, created when missing (a failure
// to create it shows later, when something is written there).
std::filesystem::path windowsDirectoryHostPath();

// Its drive-letter form ("c:\.local\share\kestrelle\windows", "w:\"). A
// folder outside every drive gets a drive of its own in driveMap(), so there
// is always a form, unless all 26 letters are taken (then empty).
std::string windowsDirectory();

// Classic: copies the drive-letter form and a NUL into the buffer's start
// and returns its length. When it does not fit in `size` characters
// (length + 1 > size), nothing is copied and the size needed (length + 1) is
// returned. A buffer shorter than `size` is lengthened to `size` first.
int GetWindowsDirectory(std::string& buffer, int size);

}  // namespace kestrelle
