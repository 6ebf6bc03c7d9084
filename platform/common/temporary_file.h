// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The temporary files the program makes beside a file it replaces or keeps
// aside: named ".<name>.XXXXXX" (six letters or digits) after the file, and
// held under an exclusive flock by their maker for as long as they are in
// use. A leftover of a writer that died (kill -9, a crash, a power cut) is
// then told from one in use, and the next write beside it removes it.

#include "platform/common/result.h"

#include <chrono>
#include <filesystem>
#include <string_view>

namespace kestrelle {

class TemporaryFile {
public:
    // A new empty regular file beside `target`, created without following a
    // link, with mode 0666 less the umask, and locked.
    static Result<TemporaryFile> create(const std::filesystem::path& target);
    // A second name beside `file` for the file itself (a hard link; a
    // symbolic link is linked, not followed), locked when it is a regular
    // file. Fails where the file system has no hard links.
    static Result<TemporaryFile> linkTo(const std::filesystem::path& file);

    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&& other) noexcept;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    // Closes the file (which lets its lock go) and removes its name unless
    // release() was called.
    ~TemporaryFile();

    // The open, locked descriptor (write-only for create(), read-only for a
    // linked regular file, -1 for a linked symbolic link).
    int fd() const { return fd_; }
    const std::filesystem::path& path() const { return path_; }
    // The name has been renamed into another place: it is not removed.
    void release() { released_ = true; }

private:
    TemporaryFile(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
    void reset() noexcept;

    std::filesystem::path path_;
    int fd_ = -1;
    bool released_ = false;
};

// Whether `candidate` is a temporary name made for a file named `name`.
bool isTemporaryNameFor(std::string_view candidate, std::string_view name);

// Removes the temporary files for `target` in its folder that their maker
// left behind: regular files of this user, with a temporary name for
// `target`'s name, last changed before this process started, that nobody
// holds locked. Anything else with such a name is left alone. Best effort:
// what cannot be removed stays.
void removeStaleTemporaries(const std::filesystem::path& target);

// Test seam: the moment taken as this process's start (a later moment makes
// the files made before it look like another process's leftovers).
void setProcessStartForTesting(std::chrono::system_clock::time_point start);

}  // namespace kestrelle
