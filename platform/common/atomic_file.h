#pragma once
// Replacing a file so that no reader ever sees a part of it, and an advisory
// lock that serialises the processes that edit one file.

#include "platform/common/result.h"

#include <filesystem>
#include <functional>
#include <string_view>

namespace kestrelle {

// Replaces `target` with `bytes`: writes a temporary file in the same folder,
// flushes it to disk (fsync), renames it over the target and flushes the
// folder. On any failure the temporary file is removed, the target is left as
// it was, and the error is returned. A new file gets mode 0644, a replaced
// one keeps its mode.
Status replaceFile(const std::filesystem::path& target, std::string_view bytes);

// Writes the bytes into the temporary file; false when they could not be written.
using FileWriter = std::function<bool(const void* data, std::size_t size)>;
// The same, for contents made piece by piece: `produce` hands each piece to
// the writer and returns false to give up (the target then stays as it was).
Status replaceFile(const std::filesystem::path& target, const std::function<bool(const FileWriter&)>& produce);

// An exclusive flock on a lock file, held for the object's lifetime.
class FileLock {
public:
    // Waits for the lock on `lockFile` (created when missing).
    static Result<FileLock> acquire(const std::filesystem::path& lockFile);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

private:
    explicit FileLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// Test seam: the steps of replaceFile at which a fault can be injected.
enum class ReplaceStep {
    Create,  // creating the temporary file
    Write,   // writing it: a fault here stops after half of the bytes
    Sync,    // flushing it
    Rename,  // renaming it over the target
};
// Called at each step; returning true makes that step fail. An empty function
// (the default) injects nothing.
void setReplaceFaultForTesting(std::function<bool(ReplaceStep)> fault);

}  // namespace kestrelle
