/*
 * Reads one folder into a listing of names, types and link flags, plus the folder's device and
 * inode. Types come from the directory entries themselves; only links and entries of unknown type
 * cost a stat. Failing to open or read on returns an error, not a partial listing.
 */
#include "platform/host/directory_reader.h"

#include <cerrno>
#include <cstring>
#include <memory>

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

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

Error systemError(const std::filesystem::path& folder, const char* what, int error) {
    return makeError(std::string(what) + " \"" + folder.string() + "\": " + std::strerror(error));
}

}  // namespace

Result<DirectoryListing> readDirectoryEntries(const std::filesystem::path& folder) {
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) return systemError(folder, "cannot open folder", errno);
    const int fd = ::dirfd(dir.get());
    DirectoryListing listing;
    // Asked of the open descriptor, not the path, so the identity DirectoryReadAhead::take
    // compares belongs to the folder actually read, even if the path is replaced meanwhile.
    struct stat self {};
    if (::fstat(fd, &self) == 0) {
        listing.device = static_cast<std::uint64_t>(self.st_dev);
        listing.inode = static_cast<std::uint64_t>(self.st_ino);
    }
    while (true) {
        // readdir returns null both at the end and on failure, changing errno only on failure, so
        // it must be cleared before each call.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0) return systemError(folder, "cannot read folder", errno);
            break;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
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
            // Following the link overwrites info with the target's, so a link to a folder becomes
            // Folder with link set.
            if (out.link && ::fstatat(fd, name, &info, 0) != 0) {
                out.type = Type::Other;  // dangling or looping
                break;
            }
            out.type = typeOf(info.st_mode);
            break;
        }
        default: out.type = Type::Other; break;
        }
        listing.entries.push_back(std::move(out));
    }
    return listing;
}

}  // namespace kestrelle
