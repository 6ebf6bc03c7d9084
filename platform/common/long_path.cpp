// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/common/long_path.h"

#include <cerrno>
#include <climits>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace kestrelle {

namespace {

// The longest piece of path one call takes, without its end.
constexpr std::size_t kMostInOneCall = PATH_MAX - 1;

// Opens the folders of a long path, step by step, up to a rest short enough
// for one call: the folder's descriptor (AT_FDCWD when the path is short
// already) and the rest, or -1 with errno set.
int openLeadingFolders(std::string_view path, std::string& rest) {
    int folder = AT_FDCWD;
    while (path.size() > kMostInOneCall) {
        // The longest leading piece that ends at a separator and fits.
        const std::size_t cut = path.substr(0, kMostInOneCall).rfind('/');
        if (cut == std::string_view::npos || cut == 0) {
            if (folder != AT_FDCWD) ::close(folder);
            errno = ENAMETOOLONG;  // one name longer than any file system allows
            return -1;
        }
        const std::string piece(path.substr(0, cut));
        const int next = ::openat(folder, piece.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        const int error = errno;
        if (folder != AT_FDCWD) ::close(folder);
        if (next < 0) {
            errno = error;
            return -1;
        }
        folder = next;
        path.remove_prefix(cut + 1);
    }
    rest.assign(path);
    return folder;
}

}  // namespace

int openLongPath(const std::string& text, int flags) {
    if (text.size() <= kMostInOneCall) return ::open(text.c_str(), flags);
    std::string rest;
    const int folder = openLeadingFolders(text, rest);
    if (folder < 0) return -1;
    const int fd = ::openat(folder, rest.c_str(), flags);
    const int error = errno;
    if (folder != AT_FDCWD) ::close(folder);
    errno = error;
    return fd;
}

bool statLongPath(const std::string& text, struct stat& info, bool followLastLink) {
    const int flags = followLastLink ? 0 : AT_SYMLINK_NOFOLLOW;
    if (text.size() <= kMostInOneCall) return ::fstatat(AT_FDCWD, text.c_str(), &info, flags) == 0;
    std::string rest;
    const int folder = openLeadingFolders(text, rest);
    if (folder < 0) return false;
    const bool done = ::fstatat(folder, rest.c_str(), &info, flags) == 0;
    const int error = errno;
    if (folder != AT_FDCWD) ::close(folder);
    errno = error;
    return done;
}

}  // namespace kestrelle
