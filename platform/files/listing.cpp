#include "platform/files/listing.h"

#include "platform/files/drive_map.h"
#include "platform/files/dos_path.h"
#include "platform/files/folder_prefetch.h"
#include "platform/files/folder_read_scope.h"
#include "platform/files/names.h"
#include "platform/host/host.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <unordered_map>

namespace kestrelle {
namespace fs = std::filesystem;

namespace {

using names::trimmed;

std::u32string codePoints(std::string_view utf8) {
    const QString text =
        QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toCaseFolded();
    const QList<uint> ucs4 = text.toUcs4();
    std::u32string out;
    out.reserve(static_cast<std::size_t>(ucs4.size()));
    for (uint cp : ucs4) out.push_back(static_cast<char32_t>(cp));
    return out;
}

// '*' and '?' wildcard match, backtracking only to the last '*'.
template <class Text>
bool wildcardMatch(const Text& name, const Text& mask) {
    using Char = typename Text::value_type;
    std::size_t n = 0, m = 0;
    std::size_t starMask = Text::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == Char('?') || mask[m] == name[n])) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == Char('*')) {
            starMask = m++;
            starName = n;
        } else if (starMask != Text::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == Char('*')) ++m;
    return m == mask.size();
}

bool isAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// The masks of a pattern, case-folded once. ASCII names are matched on
// their bytes, lower-cased on the way; others through their case-folded
// code points.
class Masks {
public:
    explicit Masks(std::string_view patterns) {
        while (true) {
            const auto end = patterns.find(';');
            const std::string_view mask = trimmed(patterns.substr(0, end));
            if (!mask.empty()) {
                any_ = true;
                if (mask == "*.*") all_ = true;
                masks_.push_back(codePoints(mask));
                if (isAscii(mask)) asciiMasks_.push_back(names::foldCase(mask));
                else asciiOnly_ = false;
            }
            if (end == std::string_view::npos) break;
            patterns.remove_prefix(end + 1);
        }
    }
    bool matches(std::string_view name) const {
        if (!any_ || all_) return true;
        if (isAscii(name)) {
            // A mask that is not ASCII cannot match an ASCII name, except
            // where case folding maps it there; those go the long way. The
            // lists' names are in lower case already and are not copied.
            const bool lower = std::none_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
            std::string copy;
            if (!lower) {
                copy.assign(name);
                for (char& c : copy)
                    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            }
            const std::string_view folded = lower ? name : std::string_view(copy);
            for (const auto& mask : asciiMasks_)
                if (wildcardMatch(folded, std::string_view(mask))) return true;
            if (asciiOnly_) return false;
        }
        const std::u32string folded = codePoints(name);
        for (const auto& mask : masks_)
            if (wildcardMatch(folded, mask)) return true;
        return false;
    }

private:
    std::vector<std::u32string> masks_;
    std::vector<std::string> asciiMasks_;
    bool any_ = false;
    bool all_ = false;
    bool asciiOnly_ = true;
};

// The masks of the pattern asked for last: the lists ask with the same
// pattern folder after folder.
const Masks& masksOf(std::string_view patterns) {
    static std::string last;
    static std::optional<Masks> masks;
    if (!masks || last != patterns) {
        last.assign(patterns);
        masks.emplace(patterns);
    }
    return *masks;
}

// The key a folder's read and its host path are kept under: the drive's
// host folder and the case-folded drive-letter path.
std::string keyOf(const fs::path& driveFolder, std::string_view normalFolder) {
    return driveFolder.native() + '\n' + names::foldCase(normalFolder);
}

// Where folders read before lie on the host, by key: a folder's read tells
// where each of its subfolders is, so a walk down a drive translates no path
// name by name again. A stale entry only costs the translation it saves.
std::unordered_map<std::string, fs::path>& knownHostFolders() {
    static std::unordered_map<std::string, fs::path> known;
    return known;
}

bool within(const fs::path& path, const fs::path& root) {
    auto [r, t] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return r == root.end();
}

void sortUnique(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
}

Result<FolderRead> read(const DriveMap& map, std::string_view dosFolder, bool fresh) {
    const auto letter = dos::driveLetter(dosFolder);
    if (!letter) return makeError("not a drive-letter path: \"" + std::string(dosFolder) + "\"");
    const Drive* drive = map.find(*letter);
    if (!drive) return makeError(std::string("there is no drive ") + *letter + ":");
    // A volume known not to answer is not read at all (reading it could hang).
    if (!drive->ready) return map.checkReady(*letter).error();
    const std::string normal = dos::normalise(dosFolder);
    const std::string key = keyOf(drive->folder, normal);
    if (!fresh) {
        if (auto kept = FolderReadScope::find(key)) return kept;
    }

    auto& known = knownHostFolders();
    std::optional<fs::path> hostFolder;
    if (auto it = known.find(key); it != known.end()) hostFolder = it->second;
    Result<DirectoryListing> listing = makeError(std::string());
    FolderPrefetch* ahead = FolderPrefetch::active();
    auto readHost = [ahead](const fs::path& folder) -> Result<DirectoryListing> {
        if (ahead) {
            if (auto got = ahead->take(folder)) return std::move(*got);
        }
        return host().readDirectory(folder);
    };
    if (hostFolder) {
        listing = readHost(*hostFolder);
        if (!listing) {
            known.erase(key);
            hostFolder.reset();
        }
    }
    if (!hostFolder) {
        auto translated = map.toHost(normal);
        if (!translated) {
            if (Status ready = map.checkReady(*letter); !ready) return ready.error();
            return translated.error();
        }
        hostFolder = std::move(*translated);
        listing = readHost(*hostFolder);
    }
    if (!listing) {
        if (Status ready = map.checkReady(*letter); !ready) return ready.error();
        return makeError("cannot open folder \"" + normal + "\": " + listing.error().message);
    }

    auto contents = std::make_shared<FolderContents>();
    contents->dosFolder = normal;
    contents->hostFolder = *hostFolder;
    contents->device = listing->device;
    contents->inode = listing->inode;
    std::optional<fs::path> root;  // resolved only when the folder holds links
    // (shown name, name on disk) of each subfolder
    std::vector<std::pair<std::string, std::string>> onDisk;
    for (auto& entry : listing->entries) {
        const std::string& name = entry.name;
        if (names::isHidden(name) || !names::isShowable(name)) continue;
        if (entry.type == DirectoryEntry::Type::Other) continue;
        if (entry.link) {
            std::error_code ec;
            if (!root) {
                root = fs::canonical(drive->folder, ec);
                if (ec) root = drive->folder;
            }
            const fs::path target = fs::canonical(*hostFolder / name, ec);
            if (ec || !within(target, *root)) continue;  // dangling, looping or out of the drive
        }
        std::string shown = names::lowerCase(name);
        if (entry.type == DirectoryEntry::Type::Folder) {
            onDisk.emplace_back(shown, name);
            contents->folders.push_back(std::move(shown));
        } else {
            contents->files.push_back(std::move(shown));
        }
    }
    sortUnique(contents->folders);
    sortUnique(contents->files);

    if (known.size() > 200000) known.clear();  // a bound, not a policy
    const std::string parentKey = keyOf(drive->folder, normal);
    const std::string separator = dos::isRoot(normal) ? "" : "\\";
    // Where two names on disk show alike, the one spelt as shown is that
    // folder; when neither is, the translation decides.
    std::sort(onDisk.begin(), onDisk.end());
    for (std::size_t i = 0; i < onDisk.size();) {
        std::size_t end = i + 1;
        while (end < onDisk.size() && onDisk[end].first == onDisk[i].first) ++end;
        const std::string& shown = onDisk[i].first;
        const std::string* name = end - i == 1 ? &onDisk[i].second : nullptr;
        for (std::size_t k = i; k < end && !name; ++k)
            if (onDisk[k].second == shown) name = &onDisk[k].second;
        if (name) known.insert_or_assign(parentKey + separator + names::foldCase(shown), *hostFolder / *name);
        i = end;
    }

    FolderRead shared = std::move(contents);
    FolderReadScope::keep(key, shared);
    return shared;
}

}  // namespace

bool matchesPattern(std::string_view name, std::string_view patterns) { return masksOf(patterns).matches(name); }

std::vector<std::string> matchingFiles(const FolderContents& contents, std::string_view patterns) {
    const Masks& masks = masksOf(patterns);
    std::vector<std::string> out;
    for (const auto& name : contents.files)
        if (masks.matches(name)) out.push_back(name);
    return out;
}

Result<FolderRead> readFolder(const DriveMap& map, std::string_view dosFolder) { return read(map, dosFolder, false); }

Result<FolderRead> readFolder(std::string_view dosFolder) { return read(driveMap(), dosFolder, false); }

Result<FolderRead> rereadFolder(const DriveMap& map, std::string_view dosFolder) {
    return read(map, dosFolder, true);
}

void forgetFolderRead(const DriveMap& map, std::string_view dosFolder) {
    const auto letter = dos::driveLetter(dosFolder);
    const Drive* drive = letter ? map.find(*letter) : nullptr;
    if (drive) FolderReadScope::forget(keyOf(drive->folder, dos::normalise(dosFolder)));
}

void readSubfoldersAhead(const DriveMap& map, std::string_view dosFolder) {
    FolderPrefetch* ahead = FolderPrefetch::active();
    const auto letter = dos::driveLetter(dosFolder);
    const Drive* drive = letter ? map.find(*letter) : nullptr;
    if (!ahead || !drive) return;
    const std::string normal = dos::normalise(dosFolder);
    const FolderRead kept = FolderReadScope::find(keyOf(drive->folder, normal));
    if (!kept) return;
    const auto& known = knownHostFolders();
    const std::string parentKey = keyOf(drive->folder, normal);
    const std::string separator = dos::isRoot(normal) ? "" : "\\";
    for (const auto& shown : kept->folders) {
        auto it = known.find(parentKey + separator + names::foldCase(shown));
        if (it != known.end()) ahead->ask(it->second);
    }
}

void forgetFolderFiles(const DriveMap& map, std::string_view dosFolder) {
    const auto letter = dos::driveLetter(dosFolder);
    const Drive* drive = letter ? map.find(*letter) : nullptr;
    if (!drive) return;
    const std::string key = keyOf(drive->folder, dos::normalise(dosFolder));
    const FolderRead kept = FolderReadScope::find(key);
    if (!kept || kept->files.empty()) return;
    auto slim = std::make_shared<FolderContents>();
    slim->dosFolder = kept->dosFolder;
    slim->hostFolder = kept->hostFolder;
    slim->device = kept->device;
    slim->inode = kept->inode;
    slim->folders = kept->folders;
    FolderReadScope::keep(key, std::move(slim));
}

Result<std::vector<std::string>> listFolders(const DriveMap& map, std::string_view dosFolder) {
    auto contents = readFolder(map, dosFolder);
    if (!contents) return contents.error();
    return (*contents)->folders;
}

Result<std::vector<std::string>> listFiles(const DriveMap& map, std::string_view dosFolder,
                                           std::string_view patterns) {
    auto contents = readFolder(map, dosFolder);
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
