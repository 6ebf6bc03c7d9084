// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// WIN.INI: the file "WIN.INI" in the Windows directory, read and written
// through IniFile (ini_file.h) with its rules for names, blanks and layout,
// and profile_file.h's rules for a link in its place.
//
// Reading needs no lock: a write replaces the whole file at once
// (atomic_file.h), so a reader sees the old file or the new one. Writing
// holds a lock on the file's folder from reading the old text to renaming
// the new one, so two writers, in this process or another, never lose each
// other's keys. A failed write leaves the old file as it was.

#include "platform/common/result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelle {

// The host path of WIN.INI (the Windows directory is created if missing); an
// error when the Windows directory has no place (windows_folder.h).
Result<std::filesystem::path> profilePath();

// WIN.INI named for the user: its drive-letter path and, in brackets, its
// host path ("c:\.local\share\kestrelle\windows\WIN.INI (/home/alice/...)").
std::string profileNameForUser();

// The value of section/key in WIN.INI, or the default when the file, the
// section or the key is missing (a file that cannot be read, or a link that
// is not followed, counts as missing).
std::string profileString(std::string_view section, std::string_view key, std::string_view defaultValue);
// The same for a caller that must tell a missing entry from a WIN.INI that
// cannot be read: nullopt when the file, the section or the key is missing;
// an error, saying why, when what stands in WIN.INI's place cannot be read as
// one (a folder, a pipe, a device, a link that is not followed, more than
// 16 MB, no permission).
Result<std::optional<std::string>> readProfileString(std::string_view section, std::string_view key);
// Writes section/key = value into WIN.INI. Refuses (changing nothing) an entry
// IniFile::checkEntry refuses, in particular a value with CR or LF in it. The
// error says why, in words for the user ("Permission denied").
Status writeProfileString(std::string_view section, std::string_view key, std::string_view value);
// Removes section/key from WIN.INI (as the classic WriteProfileString with
// no value did), and the section with it when nothing else is left in it; a
// missing key, section or file is no error, and nothing is written then.
Status removeProfileString(std::string_view section, std::string_view key);

// Several entries written in one change of WIN.INI, under one lock: all of
// them, or (when any is refused or the file cannot be written) none.
struct ProfileEntry {
    std::string section, key, value;
};
Status writeProfileStrings(const std::vector<ProfileEntry>& entries);

// The same on any INI file.
std::string iniString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                      std::string_view defaultValue);
Status writeIniString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                      std::string_view value);
Result<std::optional<std::string>> readIniString(const std::filesystem::path& file, std::string_view section,
                                                 std::string_view key);
Status writeIniStrings(const std::filesystem::path& file, const std::vector<ProfileEntry>& entries);
Status removeIniString(const std::filesystem::path& file, std::string_view section, std::string_view key);

// Classic: copies the value (or the default) into the buffer's start, at
// most size - 1 characters and a NUL after them, and returns the number of
// characters copied. The rest of the buffer keeps what it held. A buffer
// shorter than `size` is lengthened to `size` first; size <= 0 copies nothing.
int GetProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                     std::string& buffer, int size);
// Classic: nonzero when the entry was written, 0 when it was not.
int WriteProfileString(std::string_view section, std::string_view key, std::string_view value);

}  // namespace kestrelle
