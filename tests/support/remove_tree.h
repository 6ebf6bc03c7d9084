// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Removes a test's folder tree whatever it holds: names that are not UTF-8
// (Qt's removal skips them) and trees deeper than a path can reach
// (std::filesystem's removal stops there). It goes down and up through open
// folders, one open at a time, and never follows a symbolic link.

#include <filesystem>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrelle::testing {

inline void removeTree(const std::filesystem::path& root) {
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        ::unlink(root.c_str());
        return;
    }
    std::vector<std::string> down;  // the names gone down through, from the root
    while (true) {
        DIR* dir = ::fdopendir(::dup(fd));
        std::string subfolder;
        std::vector<std::string> files;
        if (dir) {
            while (const dirent* e = ::readdir(dir)) {
                const std::string name = e->d_name;
                if (name == "." || name == "..") continue;
                struct stat info {};
                const bool folder = e->d_type == DT_DIR ||
                                    (e->d_type == DT_UNKNOWN && ::fstatat(fd, e->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                                     S_ISDIR(info.st_mode));
                if (folder) {
                    subfolder = name;
                    break;
                }
                files.push_back(name);
            }
            ::closedir(dir);
        }
        std::size_t removed = 0;
        for (const auto& name : files) removed += ::unlinkat(fd, name.c_str(), 0) == 0 ? 1 : 0;
        if (!subfolder.empty()) {
            const int inner = ::openat(fd, subfolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner >= 0) {
                ::close(fd);
                fd = inner;
                down.push_back(subfolder);
                continue;
            }
        }
        // Whatever could not be removed stays, and so does everything above it.
        if (!subfolder.empty() || removed < files.size()) break;
        if (!files.empty()) continue;  // a folder of many names: read it again
        // Empty now: up one level and remove it there.
        if (down.empty()) break;
        const int outer = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = outer;
        if (fd < 0 || ::unlinkat(fd, down.back().c_str(), AT_REMOVEDIR) != 0) break;
        down.pop_back();
    }
    if (fd >= 0) ::close(fd);
    ::rmdir(root.c_str());
}

}  // namespace kestrelle::testing
