// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files/folder_contents.h"

#include "platform/files/drive_map.h"
#include "platform/files/name_masks.h"
#include "platform/files/names.h"

#include <algorithm>
#include <iterator>
#include <system_error>
#include <utility>

namespace kestrelle {
namespace fs = std::filesystem;

namespace {

// Compares whole path elements, so "/a/bc" is not within "/a/b". Both sides should be resolved
// beforehand, as links and ".." are taken as plain names here.
bool within(const fs::path& path, const fs::path& root) {
    auto [r, t] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return r == root.end();
}

// The cast matters where char is signed: bytes from 0x80 up would be negative there and pass the
// test.
bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// unique removes only neighbouring equals, hence the sort before it.
void sortUnique(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
}

}  // namespace

// Sorts the entries in one pass into subfolders, files (or names matching the pick) and the rest,
// taking the names out of the listing. With a pick, files stays empty and picked is filled
// instead; subfolders are listed either way.
FolderContents folderContents(DirectoryListing listing, std::string dosFolder, fs::path hostFolder,
                              const fs::path& driveFolder, const FilePick* pick, std::vector<NameOnDisk>* names) {
    FolderContents contents;
    contents.dosFolder = std::move(dosFolder);
    contents.hostFolder = std::move(hostFolder);
    contents.device = listing.device;
    contents.inode = listing.inode;
    std::optional<fs::path> root;  // resolved only when the folder holds links
    struct Found {
        std::string shown;
        std::string onDisk;
        bool operator<(const Found& other) const {
            return shown != other.shown ? shown < other.shown : onDisk < other.onDisk;
        }
    };
    std::vector<Found> subfolders;
    // Every name with its on-disk spelling, for the translation; told only
    // when every name is ASCII, whose case-folded form is its shown form.
    std::vector<Found> files, others;
    // False from the start when the caller wants no names. One non-ASCII name turns it off for
    // good, and *names is then left untouched.
    bool ascii = names != nullptr;
    if (pick) contents.pickedPattern.emplace(pick->pattern);
    else files.reserve(listing.entries.size());
    for (auto& entry : listing.entries) {
        const std::string& name = entry.name;
        ascii = ascii && isAscii(name);
        bool listed = !names::isHidden(name) && names::isShowable(name) && entry.type != DirectoryEntry::Type::Other;
        if (listed && entry.link) {
            std::error_code ec;
            if (!root) {
                root = fs::canonical(driveFolder, ec);
                // If the drive's folder cannot be resolved, its path is used as given.
                if (ec) root = driveFolder;
            }
            const fs::path target = fs::canonical(contents.hostFolder / name, ec);
            listed = !ec && within(target, *root);  // not dangling, looping or out of the drive
        }
        if (!listed) {
            // Names left out of the lists, hidden ones included, are still told to the
            // translation, as a path may name them.
            if (ascii) others.push_back({names::lowerCase(name), std::move(entry.name)});
            continue;
        }
        std::string shown = names::lowerCase(name);
        if (entry.type == DirectoryEntry::Type::Folder) subfolders.push_back({std::move(shown), std::move(entry.name)});
        else if (!pick) files.push_back({std::move(shown), std::move(entry.name)});
        else if (pick->masks.matches(shown)) contents.picked.push_back(std::move(shown));
    }
    std::sort(files.begin(), files.end());
    contents.files.reserve(files.size());
    for (const auto& file : files)
        if (contents.files.empty() || contents.files.back() != file.shown) contents.files.push_back(file.shown);
    sortUnique(contents.picked);

    // One entry for each shown name. Where two names on disk show alike, the
    // one spelt as shown is that folder; when neither is, the translation
    // decides.
    std::sort(subfolders.begin(), subfolders.end());
    // Merging keeps the order by shown name, then disk name, which is the order NameOnDisk lookups
    // need. The merges copy, so subfolders is still whole for the loop that follows.
    if (ascii) {
        std::sort(others.begin(), others.end());
        std::vector<Found> both;
        both.reserve(files.size() + subfolders.size());
        std::merge(files.begin(), files.end(), subfolders.begin(), subfolders.end(), std::back_inserter(both));
        std::vector<Found> all;
        all.reserve(both.size() + others.size());
        std::merge(both.begin(), both.end(), others.begin(), others.end(), std::back_inserter(all));
        names->clear();
        names->reserve(all.size());
        for (auto& found : all) names->push_back({std::move(found.shown), std::move(found.onDisk)});
    }
    contents.folders.reserve(subfolders.size());
    contents.foldersOnDisk.reserve(subfolders.size());
    for (std::size_t i = 0; i < subfolders.size();) {
        std::size_t end = i + 1;
        while (end < subfolders.size() && subfolders[end].shown == subfolders[i].shown) ++end;
        // Each run of alike names gives one entry. "Pics" and "pics" choose "pics"; "PICS" and
        // "Pics" choose neither.
        Found* chosen = end - i == 1 ? &subfolders[i] : nullptr;
        for (std::size_t k = i; k < end && !chosen; ++k)
            if (subfolders[k].onDisk == subfolders[k].shown) chosen = &subfolders[k];
        // Pushed together with the shown name so that both lists share their indexes; an empty
        // string marks a folder left to the translation.
        contents.foldersOnDisk.push_back(chosen ? std::move(chosen->onDisk) : std::string());
        contents.folders.push_back(std::move(subfolders[i].shown));
        i = end;
    }

    return contents;
}

// Spellings that differ only in case share a key: "c:\Pics" and "c:\pics" on "/home/al" both give
// "/home/al", a newline and "c:\pics". The drive's folder is part of it, so a letter that moves to
// another folder gets different keys.
std::string folderKey(const fs::path& driveFolder, std::string_view normalFolder) {
    std::string key = driveFolder.native();
    key += '\n';
    key += names::foldCase(normalFolder);
    return key;
}

}  // namespace kestrelle
