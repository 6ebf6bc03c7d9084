// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An INI file on disk: which file its name stands for, reading it, and the
// lock its writers share.
//
// A symbolic link in the INI file's place is followed only when the file it
// leads to lies inside the drives (platform/files/drive_map.h): that file is
// then read and replaced in its own folder, and the link stays. A link that
// leads outside every drive is refused, and nothing is read through it.

#include "platform/common/folder_lock.h"
#include "platform/common/result.h"

#include <filesystem>
#include <string>

namespace kestrelle {

// The file to read and replace for the INI file named `file`: `file` itself,
// or the file a link there leads to (which need not exist yet).
Result<std::filesystem::path> resolveIniFile(const std::filesystem::path& file);

// The bytes of a resolved INI file; an empty text when it does not exist.
// An error when something else than a regular file stands there, when it
// cannot be read, or when it is larger than any INI file (16 MB).
Result<std::string> readIniFile(const std::filesystem::path& resolved);

// Whether a resolved INI file exists (as anything).
bool iniFileExists(const std::filesystem::path& resolved);

// The lock that writers of a resolved INI file hold from reading it to
// replacing it: a lock on its folder. The lock file that earlier versions
// kept beside the file named `file` (".WIN.INI.lock") is removed under it.
Result<FolderLock> lockIniFile(const std::filesystem::path& file, const std::filesystem::path& resolved);

}  // namespace kestrelle
