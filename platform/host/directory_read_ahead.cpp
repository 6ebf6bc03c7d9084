// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/directory_read_ahead.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>

#include <sys/stat.h>

namespace kestrelle {

namespace {
struct Identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const Identity&) const = default;
};
std::optional<Identity> identityOf(const std::filesystem::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return std::nullopt;
    return Identity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}
}  // namespace

struct DirectoryReadAhead::State {
    std::mutex guard;
    std::condition_variable changed;
    bool looked = false;  // the thread has looked the folder up: `identity` is known
    std::optional<Identity> identity;
    bool done = false;     // the thread has put its read here (unless dropped)
    bool claimed = false;  // a reader has come: no other reader gets it
    bool dropped = false;  // no one will take the read: it is not kept
    std::optional<Result<DirectoryListing>> read;
};

DirectoryReadAhead::DirectoryReadAhead(const std::filesystem::path& folder, Prepare prepare)
    : state_(std::make_shared<State>()) {
    // The thread holds the state with the object, so the object may go
    // first; a thread that cannot be started leaves nothing to take.
    try {
        std::thread([state = state_, folder, prepare = std::move(prepare)] {
            std::optional<Identity> identity = identityOf(folder);
            {
                const std::lock_guard<std::mutex> lock(state->guard);
                state->identity = identity;
                state->looked = true;
                state->changed.notify_all();
                if (state->dropped || !identity) {
                    state->done = true;
                    return;
                }
            }
            Result<DirectoryListing> read = readDirectoryEntries(folder);
            if (read && prepare) prepare(*read);
            const std::lock_guard<std::mutex> lock(state->guard);
            if (!state->dropped) state->read.emplace(std::move(read));
            state->done = true;
            state->changed.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        state_->claimed = state_->dropped = true;
    }
}

DirectoryReadAhead::~DirectoryReadAhead() {
    const std::lock_guard<std::mutex> lock(state_->guard);
    state_->claimed = state_->dropped = true;
    state_->read.reset();
}

std::optional<DirectoryListing> DirectoryReadAhead::take(const std::filesystem::path& folder) {
    {
        const std::lock_guard<std::mutex> lock(state_->guard);
        if (state_->claimed) return std::nullopt;
    }
    const std::optional<Identity> asked = identityOf(folder);

    std::unique_lock<std::mutex> lock(state_->guard);
    if (state_->claimed) return std::nullopt;  // another caller came first
    state_->claimed = true;
    const auto drop = [&] {
        state_->dropped = true;
        state_->read.reset();
        return std::nullopt;
    };
    if (!asked) return drop();
    state_->changed.wait(lock, [&] { return state_->looked; });
    if (state_->identity != asked) return drop();
    state_->changed.wait(lock, [&] { return state_->done; });
    std::optional<Result<DirectoryListing>> read = std::move(state_->read);
    drop();
    lock.unlock();

    // The folder read is the one asked for only if it was not replaced
    // between the look-up and the read.
    if (!read || !*read) return std::nullopt;
    DirectoryListing& listing = **read;
    if (Identity{listing.device, listing.inode} != *asked) return std::nullopt;
    return std::move(listing);
}

}  // namespace kestrelle
