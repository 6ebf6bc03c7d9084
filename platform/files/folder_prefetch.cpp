/*
 * Runs up to three threads that read folders named through ask and keeps each listing until take
 * collects it. An asked path goes into both the queue and the item map, and its stage there
 * decides who reads it: a waiting one can still be withdrawn by take, one being read has to be
 * waited for. One mutex guards all of this and is released during the disk read, so threads can
 * read different folders at once.
 */
#include "platform/files/folder_prefetch.h"

#include "platform/host/host.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace kestrelle {

namespace {
// Reads waiting to be taken or done: enough to keep ahead of the walk,
// few enough to bound the memory they hold.
constexpr std::size_t kMostAhead = 4096;
FolderPrefetch*& current() {
    static FolderPrefetch* running = nullptr;
    return running;
}
}  // namespace

struct FolderPrefetch::State {
    enum class Stage { Waiting, Reading, Done };
    struct Item {
        Stage stage = Stage::Waiting;
        std::optional<Result<DirectoryListing>> result;
    };
    std::mutex lock;
    std::condition_variable work;  // something to read, or stop
    std::condition_variable done;  // a read finished
    std::deque<std::string> queue;
    std::unordered_map<std::string, Item> items;
    bool stopping = false;
    std::vector<std::thread> readers;

    void read() {
        std::unique_lock<std::mutex> guard(lock);
        while (true) {
            work.wait(guard, [&] { return stopping || !queue.empty(); });
            if (stopping) return;
            std::string path = std::move(queue.front());
            queue.pop_front();
            auto it = items.find(path);
            // take erases a waiting item but leaves its path in the queue, so a path can turn up
            // here with no item, or twice if it was asked for again; only a waiting item is read.
            if (it == items.end() || it->second.stage != Stage::Waiting) continue;
            it->second.stage = Stage::Reading;
            guard.unlock();
            Result<DirectoryListing> listing = host().readDirectory(path);
            guard.lock();
            // Looked up again because an insertion made while the lock was released may have
            // rehashed the map and invalidated the iterator.
            it = items.find(path);
            if (it != items.end()) {
                it->second.result = std::move(listing);
                it->second.stage = Stage::Done;
            }
            done.notify_all();
        }
    }
};

FolderPrefetch::FolderPrefetch() : state_(new State) {
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    // One core is left for the walk: 2 cores give 1 reader, 8 give 3. An unknown count, reported
    // as 0, is taken as 2.
    const unsigned readers = std::min(3u, cores - 1);
    for (unsigned i = 0; i < readers; ++i) state_->readers.emplace_back([s = state_] { s->read(); });
    current() = this;
}

FolderPrefetch::~FolderPrefetch() {
    if (current() == this) current() = nullptr;
    {
        const std::lock_guard<std::mutex> guard(state_->lock);
        state_->stopping = true;
    }
    state_->work.notify_all();
    // The readers use the state through a plain pointer, so they must all have ended before it is
    // deleted; a read in progress is finished first.
    for (auto& reader : state_->readers) reader.join();
    delete state_;
}

FolderPrefetch* FolderPrefetch::active() { return current(); }

void FolderPrefetch::ask(const std::filesystem::path& folder) {
    {
        const std::lock_guard<std::mutex> guard(state_->lock);
        // Finished reads count too until they are taken.
        if (state_->items.size() >= kMostAhead) return;
        auto [it, added] = state_->items.try_emplace(folder.native());
        if (!added) return;
        state_->queue.push_back(folder.native());
    }
    state_->work.notify_one();
}

std::optional<Result<DirectoryListing>> FolderPrefetch::take(const std::filesystem::path& folder) {
    std::unique_lock<std::mutex> guard(state_->lock);
    auto it = state_->items.find(folder.native());
    if (it == state_->items.end()) return std::nullopt;
    if (it->second.stage == State::Stage::Waiting) {
        // Not started: the caller reads it now rather than wait in line.
        state_->items.erase(it);
        return std::nullopt;
    }
    state_->done.wait(guard, [&] {
        it = state_->items.find(folder.native());
        return it == state_->items.end() || it->second.stage == State::Stage::Done;
    });
    if (it == state_->items.end()) return std::nullopt;
    std::optional<Result<DirectoryListing>> result = std::move(it->second.result);
    state_->items.erase(it);
    return result;
}

}  // namespace kestrelle
