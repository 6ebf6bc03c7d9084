// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One read of a host folder: every entry's name and type, read with one pass
// of the folder's directory entries. The type comes from the entry itself
// where the file system gives it; only where it does not, and for symbolic
// links (whose target decides), is the entry looked up, relative to the open
// folder. The folder's own identity comes from the open folder.

#include "platform/common/result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelle {

struct DirectoryEntry {
    enum class Type : std::uint8_t {
        File,    // a regular file, or a link to one
        Folder,  // a folder, or a link to one
        Other,   // anything else: devices, sockets, pipes, dangling or looping links
    };
    std::string name;
    Type type = Type::Other;
    bool link = false;  // a symbolic link; `type` is its target's
};

struct DirectoryListing {
    std::uint64_t device = 0;  // the folder's identity: device and inode
    std::uint64_t inode = 0;
    // The folder's modification time, taken before its entries were read.
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::vector<DirectoryEntry> entries;  // in the order the file system gives them, without "." and ".."
};

// Which regular files a read keeps (a walk keeps only the files of its
// pattern): the others are left out as they are read, before anything is
// made of them. Folders and everything else are always kept.
class FileFilter {
public:
    virtual ~FileFilter() = default;
    virtual bool keeps(std::string_view name) const = 0;
};

// Reads a folder, every entry or, with `files`, the regular files it keeps
// and every other entry. An error (with the system's reason) when it cannot
// be opened or read to its end.
Result<DirectoryListing> readDirectoryEntries(const std::string& folder, const FileFilter* files = nullptr);

}  // namespace kestrelle
