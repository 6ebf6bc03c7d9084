// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Replacing a file so that no reader ever sees a part of it.

#include "platform/common/result.h"

#include <filesystem>
#include <functional>
#include <string_view>

namespace kestrelle {

// Replaces `target` with `bytes`: writes a temporary file in the same folder
// (temporary_file.h), flushes it to disk (fsync), renames it over the target
// and flushes the folder. On any failure the temporary file is removed, the
// target is left as it was, and the error (the system's reason, "No space
// left on device") is returned.
//
// What stands at the target's name is replaced, never written through: a
// symbolic link there is replaced by the new file (a caller that means to
// write a link's target resolves it first). A regular file replaced keeps its
// permission bits; a new file gets 0666 less the umask. Leftovers of earlier
// writers that died are removed first (removeStaleTemporaries).
Status replaceFile(const std::filesystem::path& target, std::string_view bytes);

// Writes the bytes into the temporary file; false when they could not be written.
using FileWriter = std::function<bool(const void* data, std::size_t size)>;
// The same, for contents made piece by piece: `produce` hands each piece to
// the writer and returns false to give up (the target then stays as it was).
Status replaceFile(const std::filesystem::path& target, const std::function<bool(const FileWriter&)>& produce);

// Test seam: the steps of replaceFile at which a fault can be injected.
enum class ReplaceStep {
    Create,  // creating the temporary file
    Write,   // writing it: a fault here stops after half of the bytes
    Sync,    // flushing it
    Rename,  // renaming it over the target
};
// Called at each step with the target; returning true makes that step fail
// with an input/output error (no space left, for Write). An empty function
// (the default) injects nothing.
using ReplaceFault = std::function<bool(ReplaceStep, const std::filesystem::path& target)>;
void setReplaceFaultForTesting(ReplaceFault fault);

}  // namespace kestrelle
