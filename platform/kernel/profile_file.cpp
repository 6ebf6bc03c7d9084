// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/kernel/profile_file.h"

#include "platform/files/drive_map.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrelle {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kLargestIniFile = 16u << 20;
constexpr int kMostLinks = 40;  // as the kernel follows at most

Error systemError(int error) { return makeError(std::strerror(error)); }

fs::path folderOf(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

}  // namespace

Result<fs::path> resolveIniFile(const fs::path& file) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return file;
    // Link by link, so that a chain ending in a name not made yet resolves
    // to that name (the standard library's resolution stops at the first
    // link that leads nowhere).
    fs::path target = file;
    for (int hops = 0; ::lstat(target.c_str(), &info) == 0 && S_ISLNK(info.st_mode); ++hops) {
        std::error_code ec;
        const fs::path text = fs::read_symlink(target, ec);
        if (ec) return makeError(ec.message());
        if (hops == kMostLinks) return systemError(ELOOP);
        target = text.is_absolute() ? text : folderOf(target) / text;
        const fs::path name = target.filename();
        const bool plainName = !name.empty() && name != "." && name != "..";
        target = plainName ? fs::weakly_canonical(folderOf(target), ec) / name : fs::weakly_canonical(target, ec);
        if (ec) return makeError(ec.message());
    }
    if (!driveMap().holds(target))
        return makeError("it is a link that leads outside every drive (to " + target.string() +
                         "), and such a link is not followed");
    return target;
}

Result<std::string> readIniFile(const fs::path& resolved) {
    // Without following a link that took the file's place since it was
    // resolved, and without waiting on a pipe.
    const int fd = ::open(resolved.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::string();
        return systemError(errno);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return systemError(error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return S_ISDIR(info.st_mode) ? systemError(EISDIR) : makeError("it is not a regular file");
    }
    std::string bytes;
    char chunk[16384];
    while (true) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            return systemError(error);
        }
        if (n == 0) break;
        if (bytes.size() + static_cast<std::size_t>(n) > kLargestIniFile) {
            ::close(fd);
            return makeError("it is larger than 16 MB, too large for a profile");
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

bool iniFileExists(const fs::path& resolved) {
    struct stat info {};
    return ::lstat(resolved.c_str(), &info) == 0;
}

Result<FolderLock> lockIniFile(const fs::path& file, const fs::path& resolved) {
    auto lock = FolderLock::acquire(folderOf(resolved));
    if (!lock) return lock;
    // unlink never follows a link, so a dangling one is removed, not its target.
    const fs::path oldLockFile = folderOf(file) / ("." + file.filename().string() + ".lock");
    struct stat info {};
    if (::lstat(oldLockFile.c_str(), &info) == 0 && (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)))
        (void)::unlink(oldLockFile.c_str());
    return lock;
}

}  // namespace kestrelle
