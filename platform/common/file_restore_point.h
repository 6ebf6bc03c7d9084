// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What stands at a file's name, kept aside so that a replacement made after
// it can be taken back when a later step of the same change fails.

#include "platform/common/result.h"
#include "platform/common/temporary_file.h"

#include <filesystem>
#include <optional>

namespace kestrelle {

class FileRestorePoint {
public:
    // Keeps what is at `file` under a temporary name beside it: a second name
    // for the same file (a symbolic link is kept as the link), or a copy of a
    // regular file where the file system has no hard links. Nothing at the
    // name is kept as nothing. A folder or another kind of file in its place
    // cannot be kept: that is an error.
    static Result<FileRestorePoint> take(const std::filesystem::path& file);

    FileRestorePoint(FileRestorePoint&&) noexcept = default;
    FileRestorePoint& operator=(FileRestorePoint&&) noexcept = default;
    FileRestorePoint(const FileRestorePoint&) = delete;
    FileRestorePoint& operator=(const FileRestorePoint&) = delete;
    // Without restore(), the kept name goes and what was replaced is gone.
    ~FileRestorePoint() = default;

    // Puts back what was kept, in one rename; when there was nothing, removes
    // what now stands at the name. A second call after success does nothing;
    // after a failure it tries again.
    Status restore();

private:
    FileRestorePoint(std::filesystem::path file, std::optional<TemporaryFile> kept)
        : file_(std::move(file)), kept_(std::move(kept)) {}

    std::filesystem::path file_;
    std::optional<TemporaryFile> kept_;
    bool restored_ = false;
};

}  // namespace kestrelle
