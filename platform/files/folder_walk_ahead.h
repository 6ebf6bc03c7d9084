// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading ahead in a breadth-first walk of a drive. The walk names each
// folder it numbers (follow); a few threads then read its subfolders, and
// theirs in turn, level by level as the walk goes, and make each read into
// what the lists show, with the files of the walk's pattern picked out. The
// walk takes each read once, in its own order, by the folder's key; a read
// it asks for that no thread has started it makes itself, then and there,
// rather than wait in line. So every folder is read once, by a thread or by
// the walk, and the walk's thread does little more than take what is ready.
//
// The threads share one lock among themselves, for their queue of folders;
// the walk takes a finished read without it, and is woken only when it
// waits for the very read a thread has in hand. The threads keep at most a
// few thousand reads waiting to be taken, and do not go down a folder
// reached through a symbolic link, or one whose identity was read before,
// unless the walk follows it itself. Reads never taken (the walk ended
// early) are dropped with the object.
//
// follow and take are for the walk's thread (the user-interface thread).

#include "platform/common/result.h"
#include "platform/files/folder_contents.h"
#include "platform/files/mount_fence.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace kestrelle {

class FolderWalkAhead {
public:
    // Reads ahead on the drive whose host folder is `driveFolder`; the files
    // matching `pattern` are picked out of each read (FolderContents::picked).
    // Nothing the fence keeps out is read.
    FolderWalkAhead(std::filesystem::path driveFolder, std::string pattern, MountFence fence = {});
    ~FolderWalkAhead();
    FolderWalkAhead(const FolderWalkAhead&) = delete;
    FolderWalkAhead& operator=(const FolderWalkAhead&) = delete;

    // The reading ahead running now, if any.
    static FolderWalkAhead* active();

    // Reads ahead below a folder of the drive that the walk has numbered:
    // its subfolders not asked for already.
    void follow(const FolderContents& numbered);
    // The read of the folder kept under `key` (folderKey) when it is one the
    // reading ahead was asked for: made by a thread (waiting while a thread
    // has it in hand) or made here and now; nullopt for any other folder.
    std::optional<Result<FolderRead>> take(const std::string& key);

    // How many threads read ahead (0 on a single processor: the walk then
    // makes every read itself).
    int readers() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kestrelle
