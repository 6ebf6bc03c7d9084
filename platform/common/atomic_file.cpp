// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/common/atomic_file.h"

#include "platform/common/temporary_file.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrelle {
namespace {

std::mutex faultMutex;
ReplaceFault& fault() {
    static ReplaceFault instance;
    return instance;
}

bool injected(ReplaceStep step, const std::filesystem::path& target) {
    std::lock_guard guard(faultMutex);
    return fault() && fault()(step, target);
}

Error systemError(int error) { return makeError(std::strerror(error)); }

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The permission bits the new file takes over: a regular file's own; none
// for a link, something else or nothing in the target's place.
std::optional<mode_t> replacedMode(const std::filesystem::path& target) {
    struct stat existing {};
    if (::lstat(target.c_str(), &existing) != 0 || !S_ISREG(existing.st_mode)) return std::nullopt;
    return existing.st_mode & 0777;
}

Status takeMode(int fd, mode_t mode) {
    struct stat now {};
    if (::fstat(fd, &now) == 0 && (now.st_mode & 0777) == mode) return Status::success();
    if (::fchmod(fd, mode) != 0) return systemError(errno);
    return Status::success();
}

}  // namespace

void setReplaceFaultForTesting(ReplaceFault newFault) {
    std::lock_guard guard(faultMutex);
    fault() = std::move(newFault);
}

Status replaceFile(const std::filesystem::path& target, std::string_view bytes) {
    return replaceFile(target, [bytes](const FileWriter& write) { return write(bytes.data(), bytes.size()); });
}

Status replaceFile(const std::filesystem::path& target, const std::function<bool(const FileWriter&)>& produce) {
    removeStaleTemporaries(target);

    if (injected(ReplaceStep::Create, target)) return systemError(EIO);
    auto temp = TemporaryFile::create(target);
    if (!temp) return temp.error();

    const bool faultWrite = injected(ReplaceStep::Write, target);
    int writeError = 0;
    const FileWriter write = [&](const void* data, std::size_t size) {
        if (writeError != 0) return false;
        if (faultWrite) {
            // The injected fault: half of the bytes reach the disk, then it is full.
            (void)writeAll(temp->fd(), static_cast<const char*>(data), size / 2);
            writeError = ENOSPC;
            return false;
        }
        if (!writeAll(temp->fd(), static_cast<const char*>(data), size)) {
            writeError = errno != 0 ? errno : EIO;
            return false;
        }
        return true;
    };
    if (!produce(write) || writeError != 0) return systemError(writeError ? writeError : EIO);

    if (injected(ReplaceStep::Sync, target)) return systemError(EIO);
    if (::fsync(temp->fd()) != 0) return systemError(errno);
    // The mode is set last, so that a leftover of a writer that dies on the
    // way keeps the mode its owner can open and remove.
    if (const auto mode = replacedMode(target))
        if (Status kept = takeMode(temp->fd(), *mode); !kept) return kept;

    if (injected(ReplaceStep::Rename, target)) return systemError(EIO);
    // The temporary file stays open, and so locked, until it has its new name.
    if (::rename(temp->path().c_str(), target.c_str()) != 0) return systemError(errno);
    temp->release();

    // Make the rename itself durable; the file is in place either way.
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return Status::success();
}

}  // namespace kestrelle
