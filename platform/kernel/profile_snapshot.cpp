// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/kernel/profile_snapshot.h"

#include "platform/common/atomic_file.h"
#include "platform/kernel/ini_file.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/profile_file.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace kestrelle {
namespace fs = std::filesystem;

// Remembers an INI file's bytes before a change and undoes that change later. take stores the
// bytes, whether the file existed, and the keys to be written. restore reads the file again under
// the writers' lock and compares it with what a change of those keys alone would have produced;
// the outcome decides between putting the old bytes back and resetting the keys one by one.
Result<ProfileSnapshot> ProfileSnapshot::take(const fs::path& file, std::vector<Key> keys) {
    const auto resolved = resolveIniFile(file);
    if (!resolved) return resolved.error();
    auto bytes = readIniFile(*resolved);
    if (!bytes) return bytes.error();
    // readIniFile gives an empty text for a missing file as well as for an empty one, so existence
    // is stored apart.
    return ProfileSnapshot(file, std::move(keys), iniFileExists(*resolved), std::move(bytes.value()));
}

Result<ProfileSnapshot> ProfileSnapshot::ofProfile(std::vector<Key> keys) {
    const auto file = profilePath();
    if (!file) return file.error();
    return take(*file, std::move(keys));
}

Status ProfileSnapshot::restore() const {
    const auto resolved = resolveIniFile(file_);
    if (!resolved) return resolved.error();
    auto lock = lockIniFile(file_, *resolved);
    if (!lock) return lock.error();
    const auto now = readIniFile(*resolved);
    if (!now) return now.error();

    // What the file holds when the keys' writes were the only change since.
    const IniFile current = IniFile::parse(*now);
    IniFile expected = IniFile::parse(bytes_);
    for (const Key& k : keys_) {
        if (const auto value = current.value(k.section, k.key))
            (void)expected.setValue(k.section, k.key, *value);
        else
            expected.removeValue(k.section, k.key);
    }
    if (expected.serialise() == *now) {
        if (*now == bytes_ && existed_ == iniFileExists(*resolved)) return Status::success();
        if (!existed_) {
            // ENOENT means the file is gone already, which is the state wanted.
            if (::unlink(resolved->c_str()) != 0 && errno != ENOENT) return makeError(std::strerror(errno));
            return Status::success();
        }
        return replaceFile(*resolved, bytes_);
    }

    const IniFile before = IniFile::parse(bytes_);
    // Built on the current text, not on the old one, so entries outside keys_ keep what the other
    // writer gave them.
    IniFile merged = current;
    for (const Key& k : keys_) {
        if (const auto value = before.value(k.section, k.key)) {
            if (Status set = merged.setValue(k.section, k.key, *value); !set) return set;
        } else {
            merged.removeValue(k.section, k.key);
        }
    }
    return replaceFile(*resolved, merged.serialise());
}

}  // namespace kestrelle
