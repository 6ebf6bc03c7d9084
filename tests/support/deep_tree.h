// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A chain of folders deeper than a path can reach (a path of more than 4096
// bytes), made through open folders one level at a time. removeTree removes
// it.

#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrelle::testing {

// Makes `levels` folders named `name`, each in the one before, below `top`
// (made first). The last one, open (for openat and its kin): the caller
// closes it; -1 when a step fails.
inline int makeDeepChain(const std::filesystem::path& top, const std::string& name, int levels) {
    std::filesystem::create_directories(top);
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; fd >= 0 && level < levels; ++level) {
        if (::mkdirat(fd, name.c_str(), 0755) != 0) {
            ::close(fd);
            return -1;
        }
        const int inner = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = inner;
    }
    return fd;
}

// Writes a file in an open folder; false when it cannot.
inline bool writeFileAt(int folder, const std::string& file, const std::string& bytes) {
    const int out = ::openat(folder, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) return false;
    const bool written = ::write(out, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return ::close(out) == 0 && written;
}

// The same path the chain's folders make, as text: top/name/name/...
inline std::filesystem::path deepChainPath(const std::filesystem::path& top, const std::string& name, int levels) {
    std::string path = top.string();
    for (int level = 0; level < levels; ++level) path += "/" + name;
    return path;
}

}  // namespace kestrelle::testing
