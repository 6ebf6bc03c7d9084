// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An advisory lock on a folder, which serialises the processes that edit a
// file in it. The lock is an exclusive flock on the folder itself, so there
// is no lock file to create, to leave behind or to be led astray by a link.

#include "platform/common/result.h"

#include <filesystem>

namespace kestrelle {

class FolderLock {
public:
    // Waits for the lock on `folder`. On a file system that cannot lock a
    // folder (some network file systems) the lock holds nothing: writers are
    // then kept apart only by the atomic replacement of each file.
    static Result<FolderLock> acquire(const std::filesystem::path& folder);

    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

    // Whether a lock is really held (false where the file system has none).
    bool held() const { return fd_ >= 0; }

private:
    explicit FolderLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace kestrelle
