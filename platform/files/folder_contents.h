// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One read of a folder as the folder and file lists see it, and how the
// entries of a host folder become it: names in lower case sorted by byte
// order (code-point order of their UTF-8), names that cannot be shown as
// they are in the form names::shownName gives them, hidden (dot) names and
// links that lead out of the drive left out, a name that shows as another
// does (differing only in case, or in what shows as U+FFFD) shown once. The
// making is pure (the host folder's entries in, the contents out) apart from
// resolving the targets of symbolic links, and may run on any thread.

#include "platform/common/directory_reader.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelle {

class NameMasks;
struct NameOnDisk;

struct FolderContents {
    std::string dosFolder;             // the folder as read, normalised ("c:\pics")
    std::string hostFolder;            // where it is on the host
    std::uint64_t device = 0;          // its identity: a folder reached twice has the same
    std::uint64_t inode = 0;
    std::vector<std::string> folders;  // subfolders, shown names
    // The name on disk of each subfolder, in the order of `folders`; empty
    // where two names on disk show alike and neither is spelt as shown (the
    // drive map's translation then decides which is meant).
    std::vector<std::string> foldersOnDisk;
    // Regular files, shown names, every one (no pattern); empty in a read
    // made for a walk, which holds only the files it picked.
    std::vector<std::string> files;
    // Where the read was made for a walk: the files that match
    // `pickedPattern`, sorted as `files` would be.
    std::optional<std::string> pickedPattern;
    std::vector<std::string> picked;
    // Whether `files` holds every file of the folder.
    bool everyFile() const { return !pickedPattern; }
};
using FolderRead = std::shared_ptr<const FolderContents>;

// The files of a walk, picked out while a folder's contents are made: only
// those are kept.
struct FilePick {
    std::string_view pattern;
    const NameMasks& masks;  // the pattern's
};

// The contents of one read of a host folder: `dosFolder` is the folder as the
// lists name it (normalised), `driveFolder` the host folder of its drive (a
// link is listed only where its target lies inside it). With `names`, a read
// of a folder whose names are all ASCII also gives every name of it, listed
// or not, case-folded beside its spelling on disk, sorted (knowFolderNames);
// `names` is left as it was otherwise.
FolderContents folderContents(DirectoryListing listing, std::string dosFolder, std::string hostFolder,
                              const std::filesystem::path& driveFolder, const FilePick* pick = nullptr,
                              std::vector<NameOnDisk>* names = nullptr);

// The key a folder's read is kept under: its drive's host folder and its
// case-folded, normalised drive-letter path.
std::string folderKey(const std::filesystem::path& driveFolder, std::string_view normalFolder);

}  // namespace kestrelle
