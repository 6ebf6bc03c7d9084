// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files/folder_walk_ahead.h"

#include "platform/files/dos_path.h"
#include "platform/files/name_masks.h"
#include "platform/host/host.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <sched.h>

namespace kestrelle {
namespace fs = std::filesystem;

namespace {

// Reads finished and not yet taken: enough to keep well ahead of the walk,
// few enough to bound the memory they hold. The threads pause at the most
// and go on again once the walk has taken a quarter of them.
constexpr int kMostAhead = 4096;
constexpr int kGoOnBelow = kMostAhead * 3 / 4;
constexpr int kMostReaders = 3;
// Folders the walk names in one go to the threads, unless one of them is
// idle (then at once).
constexpr std::size_t kHandOver = 32;

enum Stage : int { Queued, Reading, Done };

struct Block;

// One folder to read.
struct Job {
    std::string dosFolder;
    std::string hostFolder;
    std::atomic<int> stage{Queued};
    // Written by whoever reads the folder, before `stage` becomes Done.
    std::optional<Result<std::shared_ptr<FolderContents>>> result;
    Block* block = nullptr;
};

// Jobs are made in blocks, in the walk's order, and a block goes once every
// job of it is done with: taken by the walk, and let go by the thread that
// took it from the queue, if it was handed over.
struct Block {
    static constexpr std::size_t kJobs = 256;
    Job jobs[kJobs];
    std::size_t used = 0;       // the walk's
    std::atomic<int> holds{0};  // one for the walk and one for the queue, per job
};

}  // namespace

struct FolderWalkAhead::State {
    State(fs::path drive, std::string filePattern, MountFence mountFence)
        : driveFolder(std::move(drive)), pattern(std::move(filePattern)), masks(pattern), fence(std::move(mountFence)) {}

    const fs::path driveFolder;
    const std::string pattern;
    const NameMasks masks;
    const MountFence fence;

    // Shared by the threads and the walk, under `lock`.
    std::mutex lock;
    std::condition_variable work;  // something to read, room to read it in, or stop
    std::deque<Job*> queue;
    bool stopping = false;
    std::atomic<int> idle{0};    // threads waiting for something to read
    std::atomic<int> paused{0};  // threads waiting for room
    std::atomic<int> ahead{0};   // reads the threads finished that the walk has not taken

    // The walk waiting for one read.
    std::atomic<Job*> awaited{nullptr};
    std::mutex awaitLock;
    std::condition_variable finished;

    std::vector<std::thread> readers;

    // The walk's own: the jobs in the order asked; the first not yet taken
    // is job `next` of block `taking`.
    std::deque<std::unique_ptr<Block>> blocks;
    std::size_t taking = 0;
    std::size_t next = 0;
    std::vector<Job*> toHandOver;  // asked for, not yet handed to the threads

    Job& newJob() {
        if (blocks.empty() || blocks.back()->used == Block::kJobs) blocks.push_back(std::make_unique<Block>());
        Block& block = *blocks.back();
        Job& job = block.jobs[block.used++];
        job.block = &block;
        // The walk's hold, and the queue's until it is handed over.
        block.holds += readers.empty() ? 1 : 2;
        if (!readers.empty()) toHandOver.push_back(&job);
        return job;
    }
    // The next job to take, nullptr when none was asked for.
    Job* nextJob() {
        while (taking < blocks.size() && next == Block::kJobs) {
            ++taking;
            next = 0;
        }
        if (taking >= blocks.size() || next >= blocks[taking]->used) return nullptr;
        return &blocks[taking]->jobs[next];
    }
    // Lets go of a job; blocks taken whole that nobody holds any more go.
    void retire(Job& job) {
        --job.block->holds;
        while (taking > 0 && blocks.front()->holds.load() == 0) {
            blocks.pop_front();
            --taking;
        }
    }

    // The files a walk keeps, told apart as the folder is read: an ASCII
    // name by the pattern (as its shown form would match), any other one
    // kept for folderContents to decide.
    struct PatternFilter : FileFilter {
        explicit PatternFilter(const NameMasks& m) : masks(m) {}
        bool keeps(std::string_view name) const override { return masks.matchesOrIsNotAscii(name); }
        const NameMasks& masks;
    };

    void read(Job& job) const {
        const PatternFilter filter(masks);
        Result<DirectoryListing> listing = host().readDirectory(job.hostFolder, &filter);
        if (!listing) {
            job.result.emplace(makeError("cannot open folder \"" + job.dosFolder + "\": " + listing.error().message));
            return;
        }
        const FilePick pick{pattern, masks};
        job.result.emplace(std::make_shared<FolderContents>(folderContents(
            std::move(*listing), std::move(job.dosFolder), std::move(job.hostFolder), driveFolder, &pick)));
    }

    void finish(Job& job) {
        job.stage.store(Done);
        if (awaited.load() == &job) {
            const std::lock_guard<std::mutex> guard(awaitLock);
            finished.notify_one();
        }
    }

    void readOn() {
        std::unique_lock<std::mutex> guard(lock);
        while (!stopping) {
            if (queue.empty()) {
                ++idle;
                work.wait(guard);
                --idle;
                continue;
            }
            if (ahead.load() >= kMostAhead) {
                ++paused;
                work.wait(guard);
                --paused;
                continue;
            }
            Job* job = queue.front();
            queue.pop_front();
            Block& block = *job->block;
            int expected = Queued;
            if (!job->stage.compare_exchange_strong(expected, Reading)) {
                --block.holds;  // the walk read it itself
                continue;
            }
            guard.unlock();
            read(*job);
            ++ahead;
            finish(*job);
            --block.holds;  // the last touch of the job
            guard.lock();
        }
    }

    // Reads, on the walk's thread, a folder asked for after `job` that no
    // thread has started; false when there is none. The walk does this while
    // a thread has the read it needs in hand, instead of sleeping.
    bool readOneAfter(const Job& job) {
        if (ahead.load() >= kMostAhead) return false;
        auto block = std::find_if(blocks.begin(), blocks.end(), [&](const auto& b) { return b.get() == job.block; });
        if (block == blocks.end()) return false;
        std::size_t from = static_cast<std::size_t>(&job - (*block)->jobs) + 1;
        for (; block != blocks.end(); ++block, from = 0) {
            for (std::size_t k = from; k < (*block)->used; ++k) {
                Job& later = (*block)->jobs[k];
                int expected = Queued;
                if (later.stage.load() != Queued || !later.stage.compare_exchange_strong(expected, Reading)) continue;
                read(later);
                ++ahead;  // taken later like a thread's read
                later.stage.store(Done);
                return true;
            }
        }
        return false;
    }

    void handOver() {
        if (toHandOver.empty()) return;
        int wake = 0;
        {
            const std::lock_guard<std::mutex> guard(lock);
            for (Job* job : toHandOver) {
                if (job->stage.load() == Queued) queue.push_back(job);
                else --job->block->holds;  // the walk read it meanwhile
            }
            wake = std::min(idle.load(), static_cast<int>(toHandOver.size()));
        }
        toHandOver.clear();
        for (int i = 0; i < wake; ++i) work.notify_one();
    }
};

int FolderWalkAhead::usableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

int FolderWalkAhead::readersFor(int processors) { return std::clamp(processors - 1, 0, kMostReaders); }

FolderWalkAhead::FolderWalkAhead(fs::path driveFolder, std::string pattern, MountFence fence, int readers)
    : state_(std::make_unique<State>(std::move(driveFolder), std::move(pattern), std::move(fence))) {
    if (readers < 0) readers = readersFor(usableProcessors());
    for (int i = 0; i < readers; ++i) state_->readers.emplace_back([s = state_.get()] { s->readOn(); });
}

FolderWalkAhead::~FolderWalkAhead() {
    {
        const std::lock_guard<std::mutex> guard(state_->lock);
        state_->stopping = true;
    }
    state_->work.notify_all();
    for (auto& reader : state_->readers) reader.join();
}

int FolderWalkAhead::readers() const { return static_cast<int>(state_->readers.size()); }

FolderWalkAhead::Way FolderWalkAhead::wayOf(const FolderContents& numbered, std::size_t j) const {
    const std::string& onDisk = numbered.foldersOnDisk[j];
    if (onDisk.empty()) return Way::Translated;
    if (!state_->fence.empty() && state_->fence.keepsOut(numbered.hostFolder + '/' + onDisk)) return Way::KeptOut;
    return Way::Ahead;
}

void FolderWalkAhead::follow(const FolderContents& numbered) {
    State& s = *state_;
    for (std::size_t j = 0; j < numbered.folders.size(); ++j) {
        if (wayOf(numbered, j) != Way::Ahead) continue;
        Job& job = s.newJob();
        job.dosFolder = dos::join(numbered.dosFolder, numbered.folders[j]);
        const std::string& onDisk = numbered.foldersOnDisk[j];
        job.hostFolder.reserve(numbered.hostFolder.size() + 1 + onDisk.size());
        job.hostFolder += numbered.hostFolder;
        if (job.hostFolder.empty() || job.hostFolder.back() != '/') job.hostFolder += '/';
        job.hostFolder += onDisk;
    }
    if (s.toHandOver.size() >= kHandOver || s.idle.load() > 0) s.handOver();
}

bool FolderWalkAhead::pending() const { return state_->nextJob() != nullptr; }

Result<std::shared_ptr<FolderContents>> FolderWalkAhead::takeNext() {
    State& s = *state_;
    Job* const asked = s.nextJob();
    if (!asked) return makeError("no read was asked for");
    ++s.next;
    Job& job = *asked;
    int expected = Queued;
    if (job.stage.compare_exchange_strong(expected, Reading)) {
        // No thread has started it: reading it here is sooner than waiting.
        s.read(job);
        job.stage.store(Done);
    } else {
        if (job.stage.load() != Done) {
            // What is still to be handed over cannot keep a thread from
            // this read, but the threads should not run dry meanwhile.
            s.handOver();
            // A thread has it in hand: read the next ones meanwhile, which
            // is work the threads would do anyway.
            while (job.stage.load() != Done && s.readOneAfter(job)) {
            }
        }
        if (job.stage.load() != Done) {
            std::unique_lock<std::mutex> guard(s.awaitLock);
            s.awaited.store(&job);
            s.finished.wait(guard, [&] { return job.stage.load() == Done; });
            s.awaited.store(nullptr);
        }
        if (--s.ahead < kGoOnBelow && s.paused.load() > 0) {
            const std::lock_guard<std::mutex> guard(s.lock);
            s.work.notify_all();
        }
    }
    Result<std::shared_ptr<FolderContents>> result = std::move(*job.result);
    job.result.reset();
    s.retire(job);
    return result;
}

}  // namespace kestrelle
