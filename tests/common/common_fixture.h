// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the tests of the file replacement look at: the names in a folder, a
// file's mode, and the temporary names made for a file.

#include "platform/common/temporary_file.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include <sys/stat.h>

namespace kestrelle::testing {

inline std::set<std::string> namesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

// The temporary names made for `name` that stand in `folder`.
inline std::set<std::string> temporariesFor(const std::filesystem::path& folder, const std::string& name) {
    std::set<std::string> found;
    for (const auto& entry : namesIn(folder))
        if (isTemporaryNameFor(entry, name)) found.insert(entry);
    return found;
}

// The permission bits of what stands at the name (a link's own).
inline unsigned modeOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return 07777;
    return info.st_mode & 0777;
}

// Sets the umask for a scope.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : old_(::umask(mask)) {}
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;
    ~UmaskScope() { ::umask(old_); }

private:
    mode_t old_;
};

}  // namespace kestrelle::testing
