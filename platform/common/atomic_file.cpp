#include "platform/common/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrelle {
namespace {

std::mutex faultMutex;
std::function<bool(ReplaceStep)>& fault() {
    static std::function<bool(ReplaceStep)> instance;
    return instance;
}

bool injected(ReplaceStep step) {
    std::lock_guard guard(faultMutex);
    return fault() && fault()(step);
}

Error systemError(const std::string& what, const std::filesystem::path& path, int error) {
    return makeError(what + " " + path.string() + ": " + std::strerror(error));
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Removes the temporary file unless it was renamed into place.
class TempFile {
public:
    TempFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        close();
        if (!kept_) ::unlink(path_.c_str());
    }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    bool close() {
        if (fd_ < 0) return true;
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc == 0;
    }
    void keep() { kept_ = true; }

private:
    std::string path_;
    int fd_;
    bool kept_ = false;
};

}  // namespace

void setReplaceFaultForTesting(std::function<bool(ReplaceStep)> newFault) {
    std::lock_guard guard(faultMutex);
    fault() = std::move(newFault);
}

Status replaceFile(const std::filesystem::path& target, std::string_view bytes) {
    return replaceFile(target, [bytes](const FileWriter& write) { return write(bytes.data(), bytes.size()); });
}

Status replaceFile(const std::filesystem::path& target, const std::function<bool(const FileWriter&)>& produce) {
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();

    if (injected(ReplaceStep::Create)) return systemError("cannot create a file beside", target, EIO);
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return systemError("cannot create a file beside", target, errno);
    TempFile temp(pattern, fd);

    mode_t mode = 0644;
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0) mode = existing.st_mode & 07777;
    if (::fchmod(temp.fd(), mode) != 0) return systemError("cannot set the mode of", temp.path(), errno);

    const bool faultWrite = injected(ReplaceStep::Write);
    int writeError = 0;
    const FileWriter write = [&](const void* data, std::size_t size) {
        if (writeError != 0) return false;
        if (faultWrite) {
            // The injected fault: half of the bytes reach the disk, then it is full.
            (void)writeAll(temp.fd(), static_cast<const char*>(data), size / 2);
            writeError = ENOSPC;
            return false;
        }
        if (!writeAll(temp.fd(), static_cast<const char*>(data), size)) {
            writeError = errno != 0 ? errno : EIO;
            return false;
        }
        return true;
    };
    if (!produce(write) || writeError != 0) return systemError("cannot write", temp.path(), writeError ? writeError : EIO);

    if (injected(ReplaceStep::Sync)) return systemError("cannot flush", temp.path(), EIO);
    if (::fsync(temp.fd()) != 0) return systemError("cannot flush", temp.path(), errno);
    if (!temp.close()) return systemError("cannot close", temp.path(), errno);

    if (injected(ReplaceStep::Rename)) return systemError("cannot replace", target, EIO);
    if (::rename(temp.path().c_str(), target.c_str()) != 0) return systemError("cannot replace", target, errno);
    temp.keep();

    // Make the rename itself durable; the file is in place either way.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return Status::success();
}

Result<FileLock> FileLock::acquire(const std::filesystem::path& lockFile) {
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return systemError("cannot open the lock file", lockFile, errno);
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        ::close(fd);
        return systemError("cannot lock", lockFile, error);
    }
    return FileLock(fd);
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the flock
}

}  // namespace kestrelle
