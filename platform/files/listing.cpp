// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files/listing.h"

#include "platform/files/drive_map.h"
#include "platform/files/dos_path.h"
#include "platform/files/folder_read_scope.h"
#include "platform/files/name_masks.h"
#include "platform/files/names.h"
#include "platform/host/host.h"

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

namespace kestrelle {
namespace fs = std::filesystem;

namespace {

// The masks of the pattern asked for last: the lists ask with the same
// pattern folder after folder. Each caller holds the masks it was given, so
// another pattern asked for meanwhile replaces nothing it uses.
class LastMasks {
public:
    std::shared_ptr<const NameMasks> of(std::string_view patterns) {
        const std::lock_guard<std::mutex> hold(lock_);
        if (!masks_ || pattern_ != patterns) {
            pattern_.assign(patterns);
            masks_ = std::make_shared<const NameMasks>(patterns);
        }
        return masks_;
    }

private:
    std::mutex lock_;
    std::string pattern_;
    std::shared_ptr<const NameMasks> masks_;
};

std::shared_ptr<const NameMasks> masksOf(std::string_view patterns) {
    static LastMasks last;
    return last.of(patterns);
}

// Where folders read before lie on the host, by key: a folder's read tells
// where each of its subfolders is, so going down a drive translates no path
// name by name again. A stale entry only costs the translation it saves.
class KnownHostFolders {
public:
    std::optional<fs::path> find(const std::string& key) {
        const std::lock_guard<std::mutex> hold(lock_);
        const auto it = known_.find(key);
        if (it == known_.end()) return std::nullopt;
        return it->second;
    }
    void forget(const std::string& key) {
        const std::lock_guard<std::mutex> hold(lock_);
        known_.erase(key);
    }
    // Notes where the subfolders of a read lie.
    void learnSubfolders(const std::string& parentKey, const FolderContents& contents) {
        const std::string separator = dos::isRoot(contents.dosFolder) ? "" : "\\";
        const std::lock_guard<std::mutex> hold(lock_);
        if (known_.size() > 200000) known_.clear();  // a bound, not a policy
        for (std::size_t i = 0; i < contents.folders.size(); ++i) {
            const std::string& name = contents.foldersOnDisk[i];
            if (!name.empty())
                known_.insert_or_assign(parentKey + separator + names::foldCase(contents.folders[i]),
                                        fs::path(contents.hostFolder) / name);
        }
    }

private:
    std::mutex lock_;
    std::unordered_map<std::string, fs::path> known_;
};

KnownHostFolders& knownHostFolders() {
    static KnownHostFolders known;
    return known;
}

// A read that failed: a drive that stopped answering says so rather than
// the folder.
Error readFailure(const DriveMap& map, char letter, Error error) {
    if (Status ready = map.checkReady(letter); !ready) return ready.error();
    return error;
}

// A read made into what the lists show, not yet kept: the contents, every
// name told to the translation, and the folder's identity and time.
struct MadeRead {
    FolderContents contents;
    std::vector<NameOnDisk> names;
    DirectoryListing stamp;
};

// Makes a read into what the lists show; pure, for any thread.
MadeRead makeRead(DirectoryListing listing, std::string normal, fs::path hostFolder, const fs::path& driveFolder) {
    MadeRead made;
    made.stamp.device = listing.device;
    made.stamp.inode = listing.inode;
    made.stamp.modifiedSeconds = listing.modifiedSeconds;
    made.stamp.modifiedNanoseconds = listing.modifiedNanoseconds;
    made.contents = folderContents(std::move(listing), std::move(normal), std::move(hostFolder).native(), driveFolder, nullptr,
                                   &made.names);
    return made;
}

// Keeps a read made: the names read tell the translation where each file is
// on disk, so a file of this folder opened next (the first picture
// previewed) costs no read of its own; the subfolders tell where they lie.
FolderRead keepRead(const std::string& key, MadeRead made) {
    auto contents = std::make_shared<FolderContents>(std::move(made.contents));
    if (!made.names.empty()) knowFolderNames(contents->hostFolder, made.stamp, std::move(made.names));
    knownHostFolders().learnSubfolders(key, *contents);
    FolderRead shared = std::move(contents);
    FolderReadScope::keep(key, shared);
    return shared;
}

}  // namespace

// The start folder's read ahead: made by its thread, taken (or dropped) by
// the thread reading for the lists (the user-interface thread, or one that
// reads while it waits).
struct StartFolderAhead::Read {
    std::mutex guard;
    std::condition_variable finished;
    bool done = false;
    bool dropped = false;  // no one will take it: the thread keeps nothing
    std::string key;
    std::optional<Result<MadeRead>> made;
};

namespace {

// The start folder's read that the next read through this layer may take,
// while its StartFolderAhead lives.
class OfferedStartRead {
public:
    void offer(std::shared_ptr<StartFolderAhead::Read> read) {
        const std::lock_guard<std::mutex> hold(lock_);
        offered_ = std::move(read);
    }
    std::shared_ptr<StartFolderAhead::Read> take() {
        const std::lock_guard<std::mutex> hold(lock_);
        return std::exchange(offered_, nullptr);
    }
    // Withdraws the read, if it is still the one offered.
    void withdraw(const StartFolderAhead::Read* read) {
        const std::lock_guard<std::mutex> hold(lock_);
        if (offered_.get() == read) offered_.reset();
    }

private:
    std::mutex lock_;
    std::shared_ptr<StartFolderAhead::Read> offered_;
};

OfferedStartRead& offeredStartRead() {
    static OfferedStartRead offered;
    return offered;
}

// The start folder's read when `key` is its key: waits for it to be made.
// Any call drops the read ahead, taken or not.
std::optional<Result<MadeRead>> takeStartRead(const std::string& key) {
    const std::shared_ptr<StartFolderAhead::Read> state = offeredStartRead().take();
    if (!state) return std::nullopt;
    std::unique_lock<std::mutex> lock(state->guard);
    std::optional<Result<MadeRead>> made;
    if (state->key == key) {
        state->finished.wait(lock, [&] { return state->done; });
        made = std::move(state->made);
    }
    state->dropped = true;
    state->made.reset();
    return made;
}

Result<FolderRead> read(const DriveMap& map, std::string_view dosFolder, bool fresh) {
    const auto letter = dos::driveLetter(dosFolder);
    if (!letter) return makeError("not a drive-letter path: \"" + std::string(dosFolder) + "\"");
    const Drive* drive = map.find(*letter);
    if (!drive) return makeError(std::string("there is no drive ") + *letter + ":");
    // A volume known not to answer is not read at all (reading it could hang).
    if (!drive->ready) return map.checkReady(*letter).error();
    std::string normal = dos::normalise(dosFolder);
    const std::string key = folderKey(drive->folder, normal);
    if (auto started = takeStartRead(key); started && *started && !fresh) return keepRead(key, std::move(**started));
    if (!fresh) {
        if (auto kept = FolderReadScope::find(key)) return kept;
    }

    std::optional<fs::path> hostFolder = knownHostFolders().find(key);
    Result<DirectoryListing> listing = makeError(std::string());
    if (hostFolder) {
        listing = host().readDirectory(*hostFolder);
        if (!listing) {
            knownHostFolders().forget(key);
            hostFolder.reset();
        }
    }
    if (!hostFolder) {
        auto translated = map.toHost(normal);
        if (!translated) return readFailure(map, *letter, translated.error());
        hostFolder = std::move(*translated);
        listing = host().readDirectory(*hostFolder);
    }
    if (!listing)
        return readFailure(map, *letter,
                           makeError("cannot open folder \"" + normal + "\": " + listing.error().message));

    return keepRead(key, makeRead(std::move(*listing), std::move(normal), std::move(*hostFolder), drive->folder));
}

}  // namespace

StartFolderAhead::StartFolderAhead() {
    const DriveMap& map = driveMap();
    const std::string start = startFolder();
    const auto letter = dos::driveLetter(start);
    const Drive* drive = letter ? map.find(*letter) : nullptr;
    if (!drive || !drive->ready) return;
    std::string normal = dos::normalise(start);
    auto hostFolder = map.toHost(normal);
    if (!hostFolder) return;
    auto read = std::make_shared<Read>();
    read->key = folderKey(drive->folder, normal);
    // The thread shares the read with whoever takes it; one that cannot be
    // started leaves nothing to take. It reads through the host set now,
    // which outlives this object, and this object outlives the thread.
    const Host& reader = host();
    try {
        thread_ = std::jthread([read, &reader, normal = std::move(normal), hostFolder = std::move(*hostFolder),
                                driveFolder = drive->folder](const std::stop_token& stop) mutable {
            Result<DirectoryListing> listing = reader.readDirectory(hostFolder);
            std::optional<Result<MadeRead>> made;
            // A read no one will take is not made into the lists' contents.
            const bool wanted = !stop.stop_requested() && [&] {
                const std::lock_guard<std::mutex> lock(read->guard);
                return !read->dropped;
            }();
            if (wanted) {
                if (listing)
                    made.emplace(makeRead(std::move(*listing), std::move(normal), std::move(hostFolder), driveFolder));
                else
                    made.emplace(listing.error());
            }
            const std::lock_guard<std::mutex> lock(read->guard);
            if (!read->dropped) read->made = std::move(made);
            read->done = true;
            read->finished.notify_all();
        });
    } catch (const std::system_error&) {
        return;
    }
    read_ = std::move(read);
    offeredStartRead().offer(read_);
}

StartFolderAhead::~StartFolderAhead() {
    if (!read_) return;
    offeredStartRead().withdraw(read_.get());
    {
        const std::lock_guard<std::mutex> lock(read_->guard);
        read_->dropped = true;
        read_->made.reset();
    }
    // thread_ asks its thread to stop and waits for it as it goes.
}

bool matchesPattern(std::string_view name, std::string_view patterns) { return masksOf(patterns)->matches(name); }

bool holdsFilesFor(const FolderContents& contents, std::string_view patterns) {
    return contents.everyFile() || *contents.pickedPattern == patterns;
}

std::vector<std::string> matchingFiles(const FolderContents& contents, std::string_view patterns) {
    if (contents.pickedPattern && *contents.pickedPattern == patterns) return contents.picked;
    const auto held = masksOf(patterns);
    const NameMasks& masks = *held;
    std::vector<std::string> out;
    for (const auto& name : contents.everyFile() ? contents.files : contents.picked)
        if (masks.matches(name)) out.push_back(name);
    return out;
}

std::shared_ptr<const std::vector<std::string>> sharedMatchingFiles(const FolderRead& read,
                                                                    std::string_view patterns) {
    const FolderContents& contents = *read;
    if (contents.pickedPattern && *contents.pickedPattern == patterns) return {read, &contents.picked};
    const auto held = masksOf(patterns);
    const NameMasks& masks = *held;
    const auto& candidates = contents.everyFile() ? contents.files : contents.picked;
    const auto firstMiss = std::find_if_not(candidates.begin(), candidates.end(),
                                            [&](const std::string& name) { return masks.matches(name); });
    if (firstMiss == candidates.end()) return {read, &candidates};
    auto out = std::make_shared<std::vector<std::string>>(candidates.begin(), firstMiss);
    for (auto it = firstMiss + 1; it != candidates.end(); ++it)
        if (masks.matches(*it)) out->push_back(*it);
    return out;
}

Result<FolderRead> readFolder(const DriveMap& map, std::string_view dosFolder) { return read(map, dosFolder, false); }

Result<FolderRead> readFolder(std::string_view dosFolder) { return read(driveMap(), dosFolder, false); }

Result<FolderRead> rereadFolder(const DriveMap& map, std::string_view dosFolder) {
    return read(map, dosFolder, true);
}

Result<std::vector<std::string>> listFolders(const DriveMap& map, std::string_view dosFolder) {
    auto contents = readFolder(map, dosFolder);
    if (!contents) return contents.error();
    return (*contents)->folders;
}

Result<std::vector<std::string>> listFiles(const DriveMap& map, std::string_view dosFolder,
                                           std::string_view patterns) {
    auto contents = readFolder(map, dosFolder);
    if (contents && !holdsFilesFor(**contents, patterns)) contents = rereadFolder(map, dosFolder);
    if (!contents) return contents.error();
    return matchingFiles(**contents, patterns);
}

Result<std::vector<std::string>> listFolders(std::string_view dosFolder) {
    return listFolders(driveMap(), dosFolder);
}

Result<std::vector<std::string>> listFiles(std::string_view dosFolder, std::string_view patterns) {
    return listFiles(driveMap(), dosFolder, patterns);
}

}  // namespace kestrelle
