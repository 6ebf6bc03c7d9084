// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/common/directory_reader.h"

#include "platform/common/long_path.h"

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrelle {

namespace {

using Type = DirectoryEntry::Type;

Type typeOf(mode_t mode) {
    if (S_ISREG(mode)) return Type::File;
    if (S_ISDIR(mode)) return Type::Folder;
    return Type::Other;
}

Error systemError(const std::string& folder, const char* what, int error) {
    return makeError(std::string(what) + " \"" + folder + "\": " + std::strerror(error));
}

}  // namespace

Result<DirectoryListing> readDirectoryEntries(const std::string& folder, const FileFilter* files) {
    // The folder's entries straight from getdents64 into one buffer: one
    // open, one fstat for the identity, and the reads, nothing more.
    // A folder deep in a tree may have a path longer than one call takes.
    const int fd = openLongPath(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return systemError(folder, "cannot open folder", errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    DirectoryListing listing;
    struct stat self {};
    if (::fstat(fd, &self) == 0) {
        listing.device = static_cast<std::uint64_t>(self.st_dev);
        listing.inode = static_cast<std::uint64_t>(self.st_ino);
        listing.modifiedSeconds = static_cast<std::int64_t>(self.st_mtim.tv_sec);
        listing.modifiedNanoseconds = static_cast<std::int64_t>(self.st_mtim.tv_nsec);
    }
    alignas(dirent64) char buffer[32768];
    while (true) {
        const ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return systemError(folder, "cannot read folder", errno);
        }
        if (got == 0) break;
        // Room for the entries of this read at once: an entry takes at
        // least 24 bytes of the buffer, most about 32. Where files are
        // picked, most are left out, and the entries grow as they come.
        if (!files) listing.entries.reserve(listing.entries.size() + static_cast<std::size_t>(got) / 24);
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
            if (files && entry->d_type == DT_REG && !files->keeps(name)) continue;
            DirectoryEntry out;
            out.name.assign(name);
            switch (entry->d_type) {
            case DT_REG: out.type = Type::File; break;
            case DT_DIR: out.type = Type::Folder; break;
            case DT_LNK:
            case DT_UNKNOWN: {
                struct stat info {};
                if (::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
                out.link = S_ISLNK(info.st_mode);
                if (out.link && ::fstatat(fd, name, &info, 0) != 0) {
                    out.type = Type::Other;  // dangling or looping
                    break;
                }
                out.type = typeOf(info.st_mode);
                if (files && out.type == Type::File && !files->keeps(name)) continue;
                break;
            }
            default: out.type = Type::Other; break;
            }
            listing.entries.push_back(std::move(out));
        }
    }
    return listing;
}

}  // namespace kestrelle
