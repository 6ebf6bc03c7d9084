// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/common/temporary_file.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrelle {
namespace fs = std::filesystem;

namespace {

// Makes sibling names for files being written or kept aside, and clears away those whose makers
// died. create() and linkTo() draw random names until one is free, then try to lock the file; the
// TemporaryFile they return owns name and descriptor until it is moved from, released or reset.
// For the cleanup, removeStaleTemporaries() lists the folder, isTemporaryNameFor() filters the
// names and removeIfStale() weighs owner, change time and lock. The start time used there is
// shared by the whole process under startMutex.
constexpr std::size_t kSuffixLength = 6;
constexpr std::string_view kSuffixLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kNameAttempts = 100;

// Taken while the program loads, before main() runs.
std::mutex startMutex;
std::chrono::system_clock::time_point processStartTime = std::chrono::system_clock::now();

std::chrono::system_clock::time_point processStart() {
    std::lock_guard guard(startMutex);
    return processStartTime;
}

std::string randomSuffix() {
    unsigned char bytes[kSuffixLength];
    // GRND_NONBLOCK fails instead of waiting when the kernel's random pool is not ready yet; a
    // failure or a short read falls back to the seeded engine, which threads share under its own
    // mutex.
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        static std::mutex engineMutex;
        static std::mt19937_64 engine(std::random_device{}());
        std::lock_guard guard(engineMutex);
        for (auto& b : bytes) b = static_cast<unsigned char>(engine());
    }
    std::string suffix;
    // The remainder picks one of 62 characters: byte 200 gives 200 % 62 = 14, the letter 'O'.
    for (unsigned char b : bytes) suffix += kSuffixLetters[b % kSuffixLetters.size()];
    return suffix;
}

// For "/a/b.txt" this gives "/a/.b.txt." plus the suffix. Staying in the same folder matters
// because rename() and hard links cannot cross file systems. isTemporaryNameFor() must accept
// exactly this shape.
fs::path temporaryName(const fs::path& file) {
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    return folder / ("." + file.filename().string() + "." + randomSuffix());
}

Error systemError(int error) { return makeError(std::strerror(error)); }

// Takes the maker's lock; a file system that cannot lock leaves the file
// unlocked, and then only its age keeps it from being taken for a leftover.
void lockForLife(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EINTR) {
    }
}

// Inode numbers are unique only within one device, so both fields have to match.
bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The inode change time is used, not the modification time: making a hard link updates it, so an
// old file just kept by linkTo() counts as recent.
std::chrono::system_clock::time_point changeTime(const struct stat& info) {
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(info.st_ctim.tv_sec) + std::chrono::nanoseconds(info.st_ctim.tv_nsec)));
}

// Removes one candidate when it is a leftover (see removeStaleTemporaries).
void removeIfStale(int folderFd, const char* name, std::chrono::system_clock::time_point start) {
    struct stat before {};
    if (::fstatat(folderFd, name, &before, AT_SYMLINK_NOFOLLOW) != 0) return;
    // A change time equal to the start counts as ours and the file stays.
    if (!S_ISREG(before.st_mode) || before.st_uid != ::geteuid() || changeTime(before) >= start) return;

    // O_NONBLOCK keeps the open from hanging if a FIFO has taken the name since the check above.
    const int fd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat opened {};
    // A lock that cannot be had means its maker is still at work; one that
    // cannot be asked for at all leaves the question open, and the file stays.
    if (::fstat(fd, &opened) == 0 && sameFile(before, opened) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // Before the lock was won, the maker may have renamed its file away and something else may
        // have taken the name. The name is looked up again and removed only if it still leads to
        // the locked inode.
        struct stat now {};
        if (::fstatat(folderFd, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, opened))
            (void)::unlinkat(folderFd, name, 0);
    }
    ::close(fd);
}

}  // namespace

Result<TemporaryFile> TemporaryFile::create(const fs::path& target) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        fs::path name = temporaryName(target);
        // O_EXCL makes the kernel refuse a name already in use, which leads to another draw. Other
        // errors end the loop at once, since a new suffix would not cure a missing folder or a
        // full disk.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return systemError(errno);
        }
        lockForLife(fd);
        return TemporaryFile(std::move(name), fd);
    }
    return systemError(EEXIST);
}

Result<TemporaryFile> TemporaryFile::linkTo(const fs::path& file) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        fs::path name = temporaryName(file);
        if (::linkat(AT_FDCWD, file.c_str(), AT_FDCWD, name.c_str(), 0) != 0) {
            if (errno == EEXIST) continue;
            return systemError(errno);
        }
        // Stays -1 for a symbolic link, and also for a regular file this user cannot read; the
        // second name is still returned then, but without a lock.
        int fd = -1;
        struct stat info {};
        if (::lstat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) lockForLife(fd);
        }
        return TemporaryFile(std::move(name), fd);
    }
    return systemError(EEXIST);
}

// The source is marked released with no descriptor, so its destructor neither unlinks the name nor
// closes the file that now belong to the new object.
TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_), released_(other.released_) {
    other.fd_ = -1;
    other.released_ = true;
}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
    if (this != &other) {
        // Lets go of the name and descriptor held so far; overwriting them would leave the old
        // file behind and its descriptor open.
        reset();
        path_ = std::move(other.path_);
        fd_ = other.fd_;
        released_ = other.released_;
        other.fd_ = -1;
        other.released_ = true;
    }
    return *this;
}

TemporaryFile::~TemporaryFile() { reset(); }

void TemporaryFile::reset() noexcept {
    // The name goes before the lock: no other process can take a file that
    // is still locked for a leftover.
    if (!released_ && !path_.empty()) ::unlink(path_.c_str());
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    released_ = true;
}

bool isTemporaryNameFor(std::string_view candidate, std::string_view name) {
    // For "a.png" (5 characters) a match such as ".a.png.Ab3xY9" has 5 + 2 + 6 = 13. Checking the
    // length first keeps the indexing below in range.
    if (name.empty() || candidate.size() != name.size() + 2 + kSuffixLength) return false;
    if (candidate.front() != '.' || candidate.substr(1, name.size()) != name || candidate[name.size() + 1] != '.')
        return false;
    for (char c : candidate.substr(name.size() + 2))
        if (kSuffixLetters.find(c) == std::string_view::npos) return false;
    return true;
}

void removeStaleTemporaries(const fs::path& target) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string name = target.filename().string();
    if (name.empty()) return;
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return;
    // On success the stream owns folderFd and closedir() closes it; only on failure must it be
    // closed here.
    DIR* listing = ::fdopendir(folderFd);
    if (!listing) {
        ::close(folderFd);
        return;
    }
    const auto start = processStart();
    while (const dirent* entry = ::readdir(listing)) {
        if (isTemporaryNameFor(entry->d_name, name)) removeIfStale(::dirfd(listing), entry->d_name, start);
    }
    ::closedir(listing);
}

void setProcessStartForTesting(std::chrono::system_clock::time_point start) {
    std::lock_guard guard(startMutex);
    processStartTime = start;
}

}  // namespace kestrelle
