// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading ahead in a breadth-first walk of a drive. The walk names each
// folder it numbers (follow); the subfolders of that folder are read, by a
// few threads where the machine has processors to spare, and made into what
// the lists show, with the files of the walk's pattern picked out. The walk
// takes the reads back one after the other in the order it asked for them
// (takeNext), which is the order in which it numbers the folders: no lookup
// by name, and a read no thread has started yet the walk makes itself, then
// and there, rather than wait in line. So every folder is read once, by a
// thread or by the walk.
//
// The threads share one lock among themselves, for their queue of folders;
// the walk takes a finished read without it, and is woken only when it
// waits for the very read a thread has in hand, whose successors it reads
// itself meanwhile. The threads keep at most a few thousand reads waiting to
// be taken. Reads never taken (the walk ended early) are dropped with the
// object.
//
// follow and takeNext are for the walk's thread (the user-interface thread).

#include "platform/common/result.h"
#include "platform/files/folder_contents.h"
#include "platform/files/mount_fence.h"

#include <filesystem>
#include <memory>
#include <string>

namespace kestrelle {

class FolderWalkAhead {
public:
    // Reads ahead on the drive whose host folder is `driveFolder`; the files
    // matching `pattern` are picked out of each read (FolderContents::picked).
    // Nothing the fence keeps out is read. `readers` threads read (by
    // default as many as the machine has processors to spare: readersFor).
    FolderWalkAhead(std::filesystem::path driveFolder, std::string pattern, MountFence fence = {}, int readers = -1);
    ~FolderWalkAhead();
    FolderWalkAhead(const FolderWalkAhead&) = delete;
    FolderWalkAhead& operator=(const FolderWalkAhead&) = delete;

    // How the walk comes by subfolder `j` of a folder it numbered.
    enum class Way {
        Ahead,       // read ahead: its turn in takeNext
        KeptOut,     // a mount the fence keeps out: not read at all
        Translated,  // two names on disk show alike: the drive map decides which is meant
    };
    Way wayOf(const FolderContents& numbered, std::size_t j) const;

    // Asks for the reads of the subfolders of a folder the walk has numbered
    // whose way is Ahead, in their order.
    void follow(const FolderContents& numbered);
    // The next read asked for, in the order asked: made by a thread (waiting
    // while a thread has it in hand) or made here and now. Only as many times
    // as reads were asked for. The walk is its only holder, and may take it
    // apart (its files once listed, its subfolders for later).
    Result<std::shared_ptr<FolderContents>> takeNext();
    // Whether a read was asked for that has not been taken.
    bool pending() const;

    // How many threads read ahead.
    int readers() const;
    // The threads worth starting on a machine of that many processors: one
    // fewer than the processors, at most three (none on one processor: the
    // walk then makes every read itself).
    static int readersFor(int processors);
    // The processors this process may run on.
    static int usableProcessors();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kestrelle
