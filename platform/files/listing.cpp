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
// pattern folder after folder.
const NameMasks& masksOf(std::string_view patterns) {
    static std::string last;
    static std::optional<NameMasks> masks;
    if (!masks || last != patterns) {
        last.assign(patterns);
        masks.emplace(patterns);
    }
    return *masks;
}

// Where folders read before lie on the host, by key: a folder's read tells
// where each of its subfolders is, so going down a drive translates no path
// name by name again. A stale entry only costs the translation it saves.
std::unordered_map<std::string, fs::path>& knownHostFolders() {
    static std::unordered_map<std::string, fs::path> known;
    return known;
}

// Notes where the subfolders of a read lie.
void learnSubfolders(const std::string& parentKey, const FolderContents& contents) {
    auto& known = knownHostFolders();
    if (known.size() > 200000) known.clear();  // a bound, not a policy
    const std::string separator = dos::isRoot(contents.dosFolder) ? "" : "\\";
    for (std::size_t i = 0; i < contents.folders.size(); ++i) {
        const std::string& name = contents.foldersOnDisk[i];
        if (!name.empty())
            known.insert_or_assign(parentKey + separator + names::foldCase(contents.folders[i]),
                                   fs::path(contents.hostFolder) / name);
    }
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
    learnSubfolders(key, *contents);
    FolderRead shared = std::move(contents);
    FolderReadScope::keep(key, shared);
    return shared;
}

// The start folder's read ahead: made by its thread, taken (or dropped) by
// the thread reading for the lists (the user-interface thread, or one that
// reads while it waits), which alone holds `pending`.
struct StartRead {
    std::mutex guard;
    std::condition_variable finished;
    bool done = false;
    bool dropped = false;  // no one will take it: the thread keeps nothing
    std::string key;
    std::optional<Result<MadeRead>> made;
};
std::shared_ptr<StartRead>& pendingStartRead() {
    static std::shared_ptr<StartRead> pending;
    return pending;
}

// The start folder's read when `key` is its key: waits for it to be made.
// Any call drops the read ahead, taken or not.
std::optional<Result<MadeRead>> takeStartRead(const std::string& key) {
    const std::shared_ptr<StartRead> state = std::exchange(pendingStartRead(), nullptr);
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

    auto& known = knownHostFolders();
    std::optional<fs::path> hostFolder;
    if (auto it = known.find(key); it != known.end()) hostFolder = it->second;
    Result<DirectoryListing> listing = makeError(std::string());
    if (hostFolder) {
        listing = host().readDirectory(*hostFolder);
        if (!listing) {
            known.erase(key);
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

void readStartFolderAhead() {
    const DriveMap& map = driveMap();
    const std::string start = startFolder();
    const auto letter = dos::driveLetter(start);
    const Drive* drive = letter ? map.find(*letter) : nullptr;
    if (!drive || !drive->ready) return;
    std::string normal = dos::normalise(start);
    auto hostFolder = map.toHost(normal);
    if (!hostFolder) return;
    auto state = std::make_shared<StartRead>();
    state->key = folderKey(drive->folder, normal);
    // The thread holds the state with the user-interface thread, which may
    // drop it first; one that cannot be started leaves nothing to take. The
    // host is looked up here: the thread's first step uses it, long before a
    // program that cannot open its display ends.
    Host& reader = host();
    try {
        std::thread([state, &reader, normal = std::move(normal), hostFolder = std::move(*hostFolder),
                     driveFolder = drive->folder]() mutable {
            Result<DirectoryListing> listing = reader.readDirectory(hostFolder);
            std::optional<Result<MadeRead>> made;
            if (listing) made.emplace(makeRead(std::move(*listing), std::move(normal), std::move(hostFolder), driveFolder));
            else made.emplace(listing.error());
            const std::lock_guard<std::mutex> lock(state->guard);
            if (!state->dropped) state->made = std::move(made);
            state->done = true;
            state->finished.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return;
    }
    pendingStartRead() = std::move(state);
}

bool matchesPattern(std::string_view name, std::string_view patterns) { return masksOf(patterns).matches(name); }

bool holdsFilesFor(const FolderContents& contents, std::string_view patterns) {
    return contents.everyFile() || *contents.pickedPattern == patterns;
}

std::vector<std::string> matchingFiles(const FolderContents& contents, std::string_view patterns) {
    if (contents.pickedPattern && *contents.pickedPattern == patterns) return contents.picked;
    const NameMasks& masks = masksOf(patterns);
    std::vector<std::string> out;
    for (const auto& name : contents.everyFile() ? contents.files : contents.picked)
        if (masks.matches(name)) out.push_back(name);
    return out;
}

std::shared_ptr<const std::vector<std::string>> sharedMatchingFiles(const FolderRead& read,
                                                                    std::string_view patterns) {
    const FolderContents& contents = *read;
    if (contents.pickedPattern && *contents.pickedPattern == patterns) return {read, &contents.picked};
    const NameMasks& masks = masksOf(patterns);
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
