// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/kernel/profile.h"

#include "platform/common/atomic_file.h"
#include "platform/files/dos_path.h"
#include "platform/kernel/ini_file.h"
#include "platform/kernel/profile_file.h"
#include "platform/kernel/windows_directory.h"

#include <algorithm>

namespace kestrelle {
namespace fs = std::filesystem;

// Reads, sets and removes entries of an INI file on disk, and does the same for WIN.INI by finding
// its path and handing it to the general functions. Nothing is cached: each call resolves the
// file, reads it and parses it into an IniFile. Changes are made on that copy in memory under a
// lock, and the whole text then replaces the file. The classic functions at the end turn these
// results into counts and flags.
Result<fs::path> profilePath() {
    auto folder = windowsDirectoryHostPath();
    if (!folder) return folder;
    return *folder / "WIN.INI";
}

// Falls back by degrees: the bare name when there is no host path, and the bare name with the host
// path in brackets when the folder has no drive-letter path.
std::string profileNameForUser() {
    const auto file = profilePath();
    if (!file) return "WIN.INI";
    const std::string folder = windowsDirectory();
    const std::string dosName = folder.empty() ? "WIN.INI" : dos::join(folder, "WIN.INI");
    return dosName + " (" + file->string() + ")";
}

Result<std::optional<std::string>> readIniString(const fs::path& file, std::string_view section,
                                                 std::string_view key) {
    const auto resolved = resolveIniFile(file);
    if (!resolved) return resolved.error();
    // A missing file reads as empty text, which parses to no lines, so it ends as nullopt and not
    // as an error.
    const auto bytes = readIniFile(*resolved);
    if (!bytes) return bytes.error();
    return IniFile::parse(*bytes).value(section, key);
}

std::string iniString(const fs::path& file, std::string_view section, std::string_view key,
                      std::string_view defaultValue) {
    const auto value = readIniString(file, section, key);
    // The first test is a failed read, the second a missing entry, and the order matters because a
    // failed result holds no optional to look into. A key with an empty value passes both and
    // returns "", not the default.
    if (!value || !*value) return std::string(defaultValue);
    return **value;
}

Status writeIniStrings(const fs::path& file, const std::vector<ProfileEntry>& entries) {
    // Checking the whole list first refuses a bad entry before the lock is taken or the file read.
    for (const ProfileEntry& e : entries)
        if (Status valid = IniFile::checkEntry(e.section, e.key, e.value); !valid) return valid;
    const auto resolved = resolveIniFile(file);
    if (!resolved) return resolved.error();

    // The lock is on the resolved file's folder, so resolving comes first. Reading must come after
    // it: text read earlier could miss another writer's change, and replacing the file would then
    // undo that change.
    auto lock = lockIniFile(file, *resolved);
    if (!lock) return lock.error();
    const auto bytes = readIniFile(*resolved);
    if (!bytes) return bytes.error();
    IniFile ini = IniFile::parse(*bytes);
    // Entries apply in order, so the later of two for the same key wins. A return from here leaves
    // the file on disk alone.
    for (const ProfileEntry& e : entries)
        if (Status set = ini.setValue(e.section, e.key, e.value); !set) return set;
    // Replacing the resolved path, not `file`, keeps a link in place.
    return replaceFile(*resolved, ini.serialise());
}

Status writeIniString(const fs::path& file, std::string_view section, std::string_view key,
                      std::string_view value) {
    return writeIniStrings(file, {{std::string(section), std::string(key), std::string(value)}});
}

Status removeIniString(const fs::path& file, std::string_view section, std::string_view key) {
    const auto resolved = resolveIniFile(file);
    if (!resolved) return resolved.error();
    // Spares a missing file the lock. If the file goes away after this test, it reads as empty and
    // the key check below ends the call without writing.
    if (!iniFileExists(*resolved)) return Status::success();
    auto lock = lockIniFile(file, *resolved);
    if (!lock) return lock.error();
    const auto bytes = readIniFile(*resolved);
    if (!bytes) return bytes.error();
    IniFile ini = IniFile::parse(*bytes);
    // Besides sparing a rewrite, this keeps a section that was already empty from being removed
    // when the key was not there.
    if (!ini.value(section, key)) return Status::success();
    ini.removeValue(section, key);
    // Must follow removeValue, since a section still holding the key does not count as empty.
    ini.removeSectionIfEmpty(section);
    return replaceFile(*resolved, ini.serialise());
}

// A path that cannot be found gives the default too, so the caller cannot tell it from a missing
// entry; readProfileString passes the error on.
std::string profileString(std::string_view section, std::string_view key, std::string_view defaultValue) {
    const auto file = profilePath();
    if (!file) return std::string(defaultValue);
    return iniString(*file, section, key, defaultValue);
}

Result<std::optional<std::string>> readProfileString(std::string_view section, std::string_view key) {
    const auto file = profilePath();
    if (!file) return file.error();
    return readIniString(*file, section, key);
}

Status writeProfileString(std::string_view section, std::string_view key, std::string_view value) {
    const auto file = profilePath();
    if (!file) return file.error();
    return writeIniString(*file, section, key, value);
}

Status writeProfileStrings(const std::vector<ProfileEntry>& entries) {
    const auto file = profilePath();
    if (!file) return file.error();
    return writeIniStrings(*file, entries);
}

Status removeProfileString(std::string_view section, std::string_view key) {
    const auto file = profilePath();
    if (!file) return file.error();
    return removeIniString(*file, section, key);
}

int GetProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                     std::string& buffer, int size) {
    if (size <= 0) return 0;
    const std::string value = profileString(section, key, defaultValue);
    // The size test above must come first: a negative size would turn into a huge capacity here.
    const std::size_t capacity = static_cast<std::size_t>(size);
    if (buffer.size() < capacity) buffer.resize(capacity, '\0');
    // One place is kept for the NUL: "Arial" with size 4 copies "Ari" and returns 3, and size 1
    // writes just the NUL and returns 0.
    const std::size_t count = std::min(value.size(), capacity - 1);
    value.copy(buffer.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

// The reason for a failure is lost here; writeProfileString returns it.
int WriteProfileString(std::string_view section, std::string_view key, std::string_view value) {
    return writeProfileString(section, key, value).ok() ? 1 : 0;
}

}  // namespace kestrelle
