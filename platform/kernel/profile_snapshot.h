// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An INI file as it was before a change of some of its keys, so that the
// change can be taken back when a later step of it fails.

#include "platform/common/result.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kestrelle {

class ProfileSnapshot {
public:
    struct Key {
        std::string section, key;
    };

    // Reads the INI file named `file` (through a link as profile_file.h
    // says; a missing file is remembered as missing). `keys` are the entries
    // the change is going to write, in the order it writes them.
    static Result<ProfileSnapshot> take(const std::filesystem::path& file, std::vector<Key> keys);
    // The same for WIN.INI.
    static Result<ProfileSnapshot> ofProfile(std::vector<Key> keys);

    // Puts the file back as it was: byte for byte (or removed again, when it
    // was missing) when nothing but those keys has changed since take().
    // When another writer changed something else in between, only those keys
    // are set back (or removed, where they were missing), so the other
    // writer's changes stay.
    Status restore() const;

private:
    ProfileSnapshot(std::filesystem::path file, std::vector<Key> keys, bool existed, std::string bytes)
        : file_(std::move(file)), keys_(std::move(keys)), existed_(existed), bytes_(std::move(bytes)) {}

    std::filesystem::path file_;
    std::vector<Key> keys_;
    bool existed_ = false;
    std::string bytes_;
};

}  // namespace kestrelle
