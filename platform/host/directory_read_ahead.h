// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One folder read on a thread of its own before anyone asks for it: the
// program reads the folder it starts in while it opens its display, which
// is mostly waiting for the X server. The first read of that folder takes
// what was read (waiting for the read to end if it has not); a read of any
// other folder first drops it, so it never stands in for a later read.
//
// The folder asked for is matched by its identity (device and inode), not
// by its name, so a path spelt differently still finds it, and a folder
// replaced since the read started does not.
//
// take may be called from any thread. The reading thread is never waited
// for except by take: the object can go before the read ends (a read of a
// folder that does not answer holds up nothing but itself).

#include "platform/common/result.h"
#include "platform/host/directory_reader.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace kestrelle {

class DirectoryReadAhead {
public:
    // Starts reading `folder`. `prepare`, if given, is done to a read that
    // succeeded on the reading thread too (the program puts the entries in
    // the order its lists show them, which then costs them nothing).
    using Prepare = std::function<void(DirectoryListing&)>;
    explicit DirectoryReadAhead(const std::filesystem::path& folder, Prepare prepare = {});
    ~DirectoryReadAhead();
    DirectoryReadAhead(const DirectoryReadAhead&) = delete;
    DirectoryReadAhead& operator=(const DirectoryReadAhead&) = delete;

    // The read of `folder` when it is the folder read ahead and the read
    // has not been taken or dropped; nullopt otherwise, and then the caller
    // reads the folder itself. A read ahead that failed is dropped too: the
    // caller's own read reports why.
    std::optional<DirectoryListing> take(const std::filesystem::path& folder);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace kestrelle
