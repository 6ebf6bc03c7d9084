// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files/drive_map.h"

#include "platform/common/long_path.h"
#include "platform/files/dos_path.h"
#include "platform/files/names.h"
#include "platform/common/directory_reader.h"
#include "platform/host/host.h"
#include "platform/files/windows_folder.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <system_error>
#include <unordered_map>

#include <sys/stat.h>

namespace kestrelle {
namespace fs = std::filesystem;

namespace {

using names::trimmed;

// Folds ASCII letters only and leaves other characters as they are, without regard to the locale,
// so a caller still has to test the result with isLetter.
char lowerLetter(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Knows the lower-case letters only: 'C' gives false until lowerLetter has folded it.
bool isLetter(char c) { return c >= 'a' && c <= 'z'; }

// The folder's own name, the label a drive of it gets; none for "/".
std::string folderLabel(const fs::path& folder) {
    fs::path normal = folder.lexically_normal();
    // A trailing slash leaves an empty last element: "/home/al/" has no filename until parent_path
    // turns it into "/home/al". The parent of "/" is "/" again, whose filename is empty, so it
    // gets no label.
    if (!normal.has_filename()) normal = normal.parent_path();
    const std::string name = normal.filename().string();
    return names::isShowable(name) ? name : std::string();
}

// The folder with every link and ".." resolved, as far as it exists.
fs::path resolved(const fs::path& folder) {
    std::error_code ec;
    // Resolves links in the part that exists and tidies the rest as text, so a file not yet
    // written can still be placed. On an error the whole path is only tidied as text, with its
    // links left in.
    fs::path out = fs::weakly_canonical(folder, ec);
    if (ec) return folder.lexically_normal();
    return out;
}

// Whether `path` is `folder` or lies below it (both resolved).
bool within(const fs::path& path, const fs::path& folder) {
    // Compares whole path elements, not characters: "/a/b/c" uses up every element of "/a/b" and
    // lies within it, while "/a/bc" stops at "b" against "bc" and does not.
    auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    if (f == folder.end()) return true;
    // "/a/b/" has a trailing empty element; it does not stop containment.
    return std::next(f) == folder.end() && f->empty();
}

std::ptrdiff_t depth(const fs::path& folder) { return std::distance(folder.begin(), folder.end()); }

// A mount folder compared as the same folder with or without a trailing slash.
std::string mountKey(const fs::path& root) {
    // Works on the text alone: "/mnt/usb/" becomes "/mnt/usb", and the size test in the loop keeps
    // "/" from becoming empty. Links are not resolved.
    std::string key = root.lexically_normal().string();
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    return key;
}

// The volume's own label, or its mount folder's name when it has none (or
// one that cannot be shown).
std::string volumeLabel(const MountedVolume& volume) {
    if (!volume.label.empty() && names::isShowable(volume.label)) return volume.label;
    return folderLabel(volume.root);
}

// Volumes in the order of their mount folders' names, without regard to
// case; the whole path decides between equal names.
void sortByName(std::vector<const MountedVolume*>& volumes) {
    std::sort(volumes.begin(), volumes.end(), [](const MountedVolume* a, const MountedVolume* b) {
        // mountKey strips the trailing slash first, since "/mnt/usb/" would otherwise have an
        // empty filename. "/media/al/USB" and "/mnt/usb" tie on the folded name, and the full path
        // then puts the first one ahead, whatever order the host reported them in.
        const fs::path na = fs::path(mountKey(a->root)).filename(), nb = fs::path(mountKey(b->root)).filename();
        const std::string fa = names::foldCase(na.string()), fb = names::foldCase(nb.string());
        if (fa != fb) return fa < fb;
        return mountKey(a->root) < mountKey(b->root);
    });
}

// The volume flag set here is what lets refreshVolumes update or drop the drive later; drives made
// elsewhere leave it false and are passed over.
Drive volumeDrive(char letter, const MountedVolume& volume) {
    return {letter, fs::path(mountKey(volume.root)), volumeLabel(volume), true, volume.ready};
}

// The entries of a folder by their case-folded names, kept while the folder
// is unchanged (same inode, same modification time), so a name given in
// another case than it has on disk costs a listing of its folder once, not on
// every translation; a read of the folder made for the lists tells them too
// (knowFolderNames). When several names fold alike, the first in byte order
// stands for them, so the choice does not depend on the order the folder
// happens to list them in. The index is one sorted array (folded name, then
// name on disk): no node per name to make and free.
struct FolderIndex {
    std::uint64_t inode = 0;
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    std::vector<NameOnDisk> names;

    // Adding, removing or renaming an entry changes a folder's modification time, so a different
    // stamp means the names may be stale.
    bool sameAs(const struct stat& info) const {
        return inode == static_cast<std::uint64_t>(info.st_ino) && seconds == info.st_mtim.tv_sec &&
               nanoseconds == info.st_mtim.tv_nsec;
    }
    // Needs names sorted by NameOnDisk's order. The search compares folded names only and lands on
    // the first of an equal run: for "README" and "readme" that is "README", as capitals come
    // first in byte order. The pointer leads into the array and lasts only until the index is
    // replaced, so it is used under the lock.
    const std::string* find(const std::string& folded) const {
        const auto it = std::lower_bound(names.begin(), names.end(), folded,
                                         [](const NameOnDisk& n, const std::string& key) { return n.folded < key; });
        return it != names.end() && it->folded == folded ? &it->onDisk : nullptr;
    }
};

FolderIndex readFolder(const fs::path& folder, const struct stat& info) {
    FolderIndex index;
    index.inode = static_cast<std::uint64_t>(info.st_ino);
    index.seconds = info.st_mtim.tv_sec;
    index.nanoseconds = info.st_mtim.tv_nsec;
    auto listing = readDirectoryEntries(folder);
    if (!listing) return index;
    index.names.reserve(listing->entries.size());
    for (auto& entry : listing->entries) {
        // A name is found by the form the lists show it in.
        std::string folded = names::foldCase(names::shownName(entry.name));
        index.names.push_back({std::move(folded), std::move(entry.name)});
    }
    std::sort(index.names.begin(), index.names.end());
    return index;
}

// Keyed by the folder's path text, so two spellings of one folder have separate entries. slot()
// takes no lock itself: its callers hold guard for as long as they use the reference it returns.
struct FolderIndexes {
    std::mutex guard;
    std::unordered_map<std::string, FolderIndex> byFolder;

    // The index kept for a folder, made room for when it is new.
    FolderIndex& slot(const fs::path& folder) {
        auto it = byFolder.find(folder.native());
        if (it != byFolder.end()) return it->second;
        // Reached only for a folder not yet known, so using a known one does not empty the table.
        // Clearing ends every reference and iterator obtained before.
        if (byFolder.size() >= 256) byFolder.clear();  // a bound, not a policy
        return byFolder[folder.native()];
    }
};
FolderIndexes& folderIndexes() {
    static FolderIndexes indexes;
    return indexes;
}

std::optional<std::string> caseInsensitiveMatch(const fs::path& folder, const std::string& name) {
    struct stat info {};
    if (!statLongPath(folder.native(), info)) return std::nullopt;
    FolderIndexes& indexes = folderIndexes();
    const std::lock_guard<std::mutex> lock(indexes.guard);
    const std::string wanted = names::foldCase(name);
    auto it = indexes.byFolder.find(folder.native());
    if (it != indexes.byFolder.end() && it->second.sameAs(info)) {
        // A folder's time stamp moves in coarse steps, so a change made just
        // after the listing may not show in it: a hit is checked on disk,
        // and a miss reads the folder again.
        const std::string* match = it->second.find(wanted);
        struct stat entry {};
        if (match && statLongPath((folder / *match).native(), entry, false)) return *match;
    }
    FolderIndex& index = indexes.slot(folder);
    index = readFolder(folder, info);
    const std::string* match = index.find(wanted);
    if (!match) return std::nullopt;
    return *match;
}

// Where a symbolic link leads, resolved as far as its target exists;
// nullopt when that cannot be told (a link deeper than a path can reach),
// and then it is not followed.
std::optional<fs::path> linkTarget(const fs::path& link) {
    std::error_code ec;
    fs::path target = fs::canonical(link, ec);
    if (!ec) return target;
    fs::path text = fs::read_symlink(link, ec);
    if (ec) return std::nullopt;
    if (text.is_relative()) text = link.parent_path() / text;
    return resolved(text);
}

// The status of a host entry, of the link itself unless `follow`, whatever
// the length of its path (a folder deep in a tree).
fs::file_status entryStatus(const fs::path& path, bool follow) {
    struct stat info {};
    if (!statLongPath(path.native(), info, follow)) return fs::file_status(fs::file_type::not_found);
    if (S_ISLNK(info.st_mode)) return fs::file_status(fs::file_type::symlink);
    if (S_ISDIR(info.st_mode)) return fs::file_status(fs::file_type::directory);
    if (S_ISREG(info.st_mode)) return fs::file_status(fs::file_type::regular);
    return fs::file_status(fs::file_type::unknown);
}

// Holds null until driveMap() builds the map and again after resetDriveMap(); returned by
// reference so both can change it.
std::unique_ptr<DriveMap>& processMap() {
    static std::unique_ptr<DriveMap> map;
    return map;
}

}  // namespace

DriveMap::DriveMap(std::vector<Drive> drives) {
    for (auto& drive : drives) {
        drive.letter = lowerLetter(drive.letter);
        // find searches the drives kept so far, so of 'C' and a later 'c' the first one stays. It
        // scans linearly, which is why sorting can wait until the end.
        if (!isLetter(drive.letter) || find(drive.letter)) continue;
        drives_.push_back(std::move(drive));
    }
    sortDrives();
}

// The order shows in driveTexts and decides which drive startFolder falls back to. Letters are
// unique, so there are no ties to settle.
void DriveMap::sortDrives() {
    std::sort(drives_.begin(), drives_.end(), [](const Drive& a, const Drive& b) { return a.letter < b.letter; });
}

std::vector<Drive> DriveMap::parseSetting(std::string_view text, std::vector<std::string>* problems) {
    std::vector<Drive> out;
    std::vector<std::string_view> entries;  // beside `out`: the entry each drive came from
    auto complain = [&](std::string_view entry, const std::string& why) {
        if (problems) problems->push_back("\"" + std::string(entry) + "\" is left out: " + why);
    };
    while (!text.empty()) {
        const auto end = text.find(';');
        const std::string_view entry = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (entry.empty()) continue;

        const auto eq = entry.find('=');
        if (eq == std::string_view::npos) {
            complain(entry, "it is not LETTER=FOLDER");
            continue;
        }
        const std::string_view letterText = trimmed(entry.substr(0, eq));
        const std::string_view folderText = trimmed(entry.substr(eq + 1));
        if (letterText.size() != 1 || !isLetter(lowerLetter(letterText[0]))) {
            complain(entry, "\"" + std::string(letterText) + "\" is not a drive letter (a to z)");
            continue;
        }
        if (folderText.empty() || folderText.front() != '/') {
            complain(entry, "\"" + std::string(folderText) + "\" is not an absolute folder (it starts with /)");
            continue;
        }
        const char letter = lowerLetter(letterText[0]);
        const auto taken = std::find_if(out.begin(), out.end(), [&](const Drive& d) { return d.letter == letter; });
        if (taken != out.end()) {
            complain(entry, std::string("drive ") + letter + ": is given twice; the first, \"" +
                                std::string(entries[static_cast<std::size_t>(taken - out.begin())]) + "\", is used");
            continue;
        }
        fs::path folder = fs::path(std::string(folderText)).lexically_normal();
        out.push_back({letter, folder, folderLabel(folder)});
        entries.push_back(entry);
    }
    return out;
}

std::vector<std::string> DriveMap::settingProblems(const Host& host) {
    std::vector<std::string> problems;
    if (const auto setting = host.setting("KESTRELLE_DRIVES")) (void)parseSetting(*setting, &problems);
    return problems;
}

DriveMap DriveMap::fromHost(const Host& host) {
    DriveMap map;
    const auto setting = host.setting("KESTRELLE_DRIVES");
    // A setting of nothing but blanks counts as unset and gives the default map. One with only
    // malformed entries still replaces that map, with no drives from it.
    if (setting && !trimmed(*setting).empty()) {
        map = DriveMap(parseSetting(*setting));
    } else {
        std::vector<Drive> drives;
        if (const auto home = host.homeFolder()) {
            const auto user = host.setting("USER");
            std::string label = user && !user->empty() ? *user : folderLabel(*home);
            drives.push_back({'c', *home, std::move(label)});
        }

        drives.push_back({'z', "/", {}});
        map = DriveMap(std::move(drives));
        // Has to be set before the refresh, which returns at once without it. The map made from
        // the setting leaves it false.
        map.followsVolumes_ = true;
        (void)map.refreshVolumes(host.mountedVolumes());
    }
    // Comes after the volumes so that they get their letters first, and before the working folder
    // so that this may lie on the drive added here.
    if (const auto windows = windowsFolderLocation(host)) (void)map.reach(*windows);
    if (auto working = map.toDos(host.workingFolder())) map.setCurrentFolder(*working);
    return map;
}

// The pointer leads into drives_ and is valid only until the drives change, as in refreshVolumes
// or reach.
const Drive* DriveMap::find(char letter) const {
    letter = lowerLetter(letter);
    for (const auto& drive : drives_)
        if (drive.letter == letter) return &drive;
    return nullptr;
}

std::string DriveMap::driveText(char letter) const {
    const Drive* drive = find(letter);
    if (!drive) return {};
    // The braces make a string of two characters; with parentheses the letter would be taken as a
    // count of colons.
    std::string text{drive->letter, ':'};
    if (!drive->label.empty()) text += " [" + drive->label + "]";
    return text;
}

std::vector<std::string> DriveMap::driveTexts() const {
    std::vector<std::string> out;
    out.reserve(drives_.size());
    for (const auto& drive : drives_) out.push_back(driveText(drive.letter));
    return out;
}

Status DriveMap::checkReady(char letter) const {
    const Drive* drive = find(letter);
    if (!drive) return makeError(std::string("there is no drive ") + lowerLetter(letter) + ":");
    if (!drive->ready)
        return makeError(std::string("drive ") + drive->letter + ": is not ready (the volume at " +
                         drive->folder.string() + " does not answer)");
    std::error_code ec;
    // Opening the folder tests at once that it exists, is a folder and can be read. The ready flag
    // is looked at first, so a volume known not to answer is not opened here.
    fs::directory_iterator probe(drive->folder, ec);
    if (ec)
        return makeError(std::string("drive ") + drive->letter + ": is not ready (" +
                         drive->folder.string() + ": " + ec.message() + ")");
    return Status::success();
}

bool DriveMap::refreshVolumes(const std::vector<MountedVolume>& mounted, std::optional<char> keep) {
    if (!followsVolumes_) return false;
    if (keep) keep = lowerLetter(*keep);
    // Points into `mounted`, for the length of this call. Of two volumes with the same mount
    // folder the first is used.
    std::map<std::string, const MountedVolume*> byRoot;
    for (const auto& volume : mounted) byRoot.emplace(mountKey(volume.root), &volume);

    bool changed = false;
    std::vector<Drive> kept;
    for (auto& drive : drives_) {
        if (!drive.volume) {
            kept.push_back(std::move(drive));
            continue;
        }
        const auto it = byRoot.find(mountKey(drive.folder));
        if (it != byRoot.end()) {
            // The drive the list shows keeps its text, so the list still
            // finds the drive it was on.
            Drive now = volumeDrive(drive.letter, *it->second);
            // An empty `keep` equals no letter, so the label is then taken from the volume as it
            // is now.
            if (drive.letter == keep) now.label = drive.label;
            changed |= now.label != drive.label || now.ready != drive.ready;
            kept.push_back(std::move(now));
            // Matched volumes are taken out, so what is left in byRoot after the loop is the
            // volumes that still need a letter.
            byRoot.erase(it);
        } else if (drive.letter == keep) {
            // Counts as a change only the first time; a later refresh finds the drive already not
            // ready.
            changed |= drive.ready;
            drive.ready = false;
            kept.push_back(std::move(drive));
        } else {
            changed = true;
            // Forgotten so that another volume given this letter later starts at its root, not in
            // a folder of the one that went.
            currentFolders_.erase(drive.letter);
        }
    }
    // Must come before letters are given out: the loop moved drives out of drives_, and find has
    // to see the kept ones to know which letters are free.
    drives_ = std::move(kept);

    std::vector<const MountedVolume*> fresh;
    for (const auto& [root, volume] : byRoot) fresh.push_back(volume);
    sortByName(fresh);
    char letter = 'd';
    for (const MountedVolume* volume : fresh) {
        while (letter <= 'y' && find(letter)) ++letter;
        // With c, e and z taken, two new volumes get d and f. Once y is passed, the remaining
        // volumes get no drive; z is not given to a volume.
        if (letter > 'y') break;
        drives_.push_back(volumeDrive(letter, *volume));
        changed = true;
    }
    sortDrives();
    return changed;
}

Result<fs::path> DriveMap::toHost(std::string_view dosPath) const { return translate(dosPath, true); }

Result<fs::path> DriveMap::toHostEntry(std::string_view dosPath) const { return translate(dosPath, false); }

Result<fs::path> DriveMap::translate(std::string_view dosPath, bool followLastLink) const {
    const auto letter = dos::driveLetter(dosPath);
    if (!letter) return makeError("not a drive-letter path: \"" + std::string(dosPath) + "\"");
    const Drive* drive = find(*letter);
    if (!drive) return makeError(std::string("there is no drive ") + *letter + ":");

    std::error_code ec;
    const fs::path root = fs::canonical(drive->folder, ec);
    if (ec || !fs::is_directory(root, ec))
        return makeError(std::string("drive ") + *letter + ": is not ready (" + drive->folder.string() + ")");

    const auto parts = dos::components(dosPath);
    fs::path current = root;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& name = parts[i];
        const bool last = i + 1 == parts.size();
        if (name == "..") {
            if (current != root) current = current.parent_path();
            continue;
        }
        if (name.find('\0') != std::string::npos)
            return makeError("a name holds a NUL character: \"" + std::string(dosPath) + "\"");

        // The exact name first: one stat per level, no listing.
        fs::path candidate = current / name;
        fs::file_status st = entryStatus(candidate, false);
        if (!fs::exists(st)) {
            if (auto match = caseInsensitiveMatch(current, name)) {
                candidate = current / *match;
                st = entryStatus(candidate, false);
            }
        }
        if (!fs::exists(st)) {
            if (last) return candidate;
            return makeError("path not found: \"" + std::string(dosPath) + "\"");
        }

        if (fs::is_symlink(st) && last && !followLastLink) return candidate;
        if (fs::is_symlink(st)) {
            const std::optional<fs::path> target = linkTarget(candidate);
            if (!target || !within(*target, root))
                return makeError("\"" + std::string(dosPath) + "\" leads outside drive " +
                                 std::string{*letter, ':'});
            if (!fs::exists(entryStatus(*target, true))) {
                // A dangling link inside the drive: fine as a file to write.
                if (last) return candidate;
                return makeError("path not found: \"" + std::string(dosPath) + "\"");
            }
            candidate = *target;
        }
        if (!last && !fs::is_directory(entryStatus(candidate, true)))
            return makeError("not a folder: \"" + name + "\" in \"" + std::string(dosPath) + "\"");
        current = candidate;
    }
    return current;
}

bool DriveMap::holds(const fs::path& hostPath) const {
    if (hostPath.empty()) return false;
    const fs::path path = resolved(hostPath.is_absolute() ? hostPath : fs::absolute(hostPath));
    return std::any_of(drives_.begin(), drives_.end(),
                       [&](const Drive& drive) { return within(path, resolved(drive.folder)); });
}

std::optional<std::string> DriveMap::toDos(const fs::path& hostPath) const {
    if (hostPath.empty()) return std::nullopt;
    const fs::path path = resolved(hostPath.is_absolute() ? hostPath : fs::absolute(hostPath));

    const Drive* best = nullptr;
    fs::path bestRoot;
    for (const auto& drive : drives_) {
        fs::path root = resolved(drive.folder);
        if (!within(path, root)) continue;
        if (!best || depth(root) > depth(bestRoot)) {
            best = &drive;
            bestRoot = std::move(root);
        }
    }
    if (!best) return std::nullopt;

    std::string out = dos::root(best->letter);
    const fs::path rest = path.lexically_relative(bestRoot);
    bool first = true;
    for (const auto& part : rest) {
        const std::string name = part.string();
        if (name.empty() || name == ".") continue;
        if (!first) out += '\\';
        out += names::shownName(name);
        first = false;
    }
    return out;
}

std::optional<char> DriveMap::reach(const fs::path& folder) {
    if (auto dos = toDos(folder)) return dos::driveLetter(*dos);
    static constexpr std::string_view order = "wxyvutsrqponmlkjihgfedcba";
    for (char letter : order) {
        if (find(letter)) continue;
        const fs::path where = resolved(folder);
        // Not marked as a volume, so refreshVolumes keeps it.
        drives_.push_back({letter, where, folderLabel(where)});
        sortDrives();
        return letter;
    }
    return std::nullopt;
}

// Does not ask whether the drive exists; an unknown letter gets its root text as well.
std::string DriveMap::currentFolder(char letter) const {
    letter = lowerLetter(letter);
    if (auto it = currentFolders_.find(letter); it != currentFolders_.end()) return it->second;
    return dos::root(letter);
}

void DriveMap::setCurrentFolder(std::string_view dosFolder) {
    const auto letter = dos::driveLetter(dosFolder);
    if (!letter || !find(*letter)) return;
    currentFolders_[*letter] = dos::normalise(dosFolder);
}

// The reference is good until resetDriveMap() is called.
DriveMap& driveMap() {
    auto& map = processMap();
    if (!map) map = std::make_unique<DriveMap>(DriveMap::fromHost(host()));
    return *map;
}

void resetDriveMap() { processMap().reset(); }

// The key is the path text, so the names help translate only when hostFolder is spelt as the
// resolved folder it looks in. They must arrive sorted, as the lookup is a binary search.
void knowFolderNames(const fs::path& hostFolder, const DirectoryListing& listing, std::vector<NameOnDisk> names) {
    FolderIndexes& indexes = folderIndexes();
    const std::lock_guard<std::mutex> lock(indexes.guard);
    FolderIndex& index = indexes.slot(hostFolder);
    index.inode = listing.inode;
    index.seconds = listing.modifiedSeconds;
    index.nanoseconds = listing.modifiedNanoseconds;
    index.names = std::move(names);
}

std::string startFolder() {
    DriveMap& map = driveMap();
    if (auto dos = map.toDos(host().workingFolder())) return *dos;
    // A map without drives also answers with the root of c:, since front() below needs at least
    // one.
    if (map.find('c') || map.drives().empty()) return dos::root('c');
    return dos::root(map.drives().front().letter);
}

}  // namespace kestrelle
