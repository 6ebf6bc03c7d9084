// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/common/file_restore_point.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrelle {
namespace fs = std::filesystem;

namespace {

// Lets a change to a file be undone by keeping the file's old state beside it. take() looks at
// what stands at the name and tries a hard link first; copyAside() is the fallback for regular
// files. Whether a TemporaryFile was stored then decides if restore() renames it back or unlinks
// the name.
Error systemError(int error) { return makeError(std::strerror(error)); }

// A copy of a regular file, mode included, under a temporary name beside it.
Result<TemporaryFile> copyAside(const fs::path& file, mode_t mode) {
    // Should the name become a symbolic link after take() looked at it, O_NOFOLLOW makes the open
    // fail instead of copying the link's target.
    const int source = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (source < 0) return systemError(errno);
    auto copy = TemporaryFile::create(file);
    if (!copy) {
        ::close(source);
        return copy.error();
    }
    char chunk[65536];
    int error = 0;
    while (error == 0) {
        const ssize_t n = ::read(source, chunk, sizeof chunk);
        if (n < 0) {
            if (errno != EINTR) error = errno;
            continue;
        }
        if (n == 0) break;
        // A write may accept only part of the chunk: if 40000 of 65536 bytes go out, the next call
        // starts at offset 40000 with 25536 left.
        for (ssize_t done = 0; done < n && error == 0;) {
            const ssize_t w = ::write(copy->fd(), chunk + done, static_cast<std::size_t>(n - done));
            if (w < 0) {
                if (errno != EINTR) error = errno;
                continue;
            }
            done += w;
        }
    }
    ::close(source);
    if (error == 0 && ::fchmod(copy->fd(), mode) != 0) error = errno;
    if (error != 0) return systemError(error);
    return copy;
}

}  // namespace

Result<FileRestorePoint> FileRestorePoint::take(const fs::path& file) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0) {
        if (errno == ENOENT) return FileRestorePoint(file, std::nullopt);
        return systemError(errno);
    }
    if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) return systemError(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);

    auto kept = TemporaryFile::linkTo(file);
    if (kept) return FileRestorePoint(file, std::move(kept.value()));
    // A symbolic link has no copy fallback, so the error from linking is the final answer.
    if (!S_ISREG(info.st_mode)) return kept.error();
    auto copy = copyAside(file, info.st_mode & 0777);
    if (!copy) return copy.error();
    return FileRestorePoint(file, std::move(copy.value()));
}

Status FileRestorePoint::restore() {
    if (restored_) return Status::success();
    if (!kept_) {
        if (::unlink(file_.c_str()) != 0 && errno != ENOENT) return systemError(errno);
    } else {
        if (::rename(kept_->path().c_str(), file_.c_str()) != 0) return systemError(errno);
        kept_->release();
    }
    restored_ = true;
    return Status::success();
}

}  // namespace kestrelle
