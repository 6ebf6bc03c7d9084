// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/file_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace kestrelle::picture {

namespace {

// Closes its descriptor on scope exit, so every return in read() releases it. Copying is deleted
// because two owners would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

std::size_t pageSize() {
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

}  // namespace

Result<FileBytes> FileBytes::read(const std::filesystem::path& file, std::uintmax_t maxBytes) {
    const std::string name = file.string();
    const Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) return makeError(name + ": " + std::strerror(errno));
    struct stat info {};
    // Checks the opened descriptor rather than the path, so the file examined is the one read even
    // if the path is replaced meanwhile.
    if (::fstat(fd.get(), &info) != 0) return makeError(name + ": " + std::strerror(errno));
    if (!S_ISREG(info.st_mode)) return makeError(name + ": not a regular file");
    const auto size = static_cast<std::uintmax_t>(info.st_size);
    if (size > maxBytes) return makeError(name + ": file of " + std::to_string(size) + " bytes is too large");
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);

    FileBytes out;
    // mmap rejects a zero length, so an empty file yields a null data_, which the destructor and
    // release() both skip.
    if (size == 0) return out;
    // Rounds up to whole pages: with 4096-byte pages, 5000 bytes map 8192.
    const std::size_t mapped = (static_cast<std::size_t>(size) + pageSize() - 1) / pageSize() * pageSize();
    void* p = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return makeError(name + ": out of memory for " + std::to_string(size) + " bytes");
    // Large files in 2 MB pages, as large images are (dib.cpp): reading a
    // 36 MB file then costs a few dozen page faults, not nine thousand.
    if (mapped >= (4u << 20)) ::madvise(p, mapped, MADV_HUGEPAGE);
    // Ownership moves to out before the first read, so the error returns below unmap the memory
    // through its destructor.
    out.data_ = static_cast<std::uint8_t*>(p);
    out.mapped_ = mapped;
    out.size_ = static_cast<std::size_t>(size);
    std::size_t done = 0;
    // A read may deliver fewer bytes than asked, so done advances until size_ is reached. Bytes
    // appended to the file after fstat are ignored.
    while (done < out.size_) {
        const ssize_t n = ::read(fd.get(), out.data_ + done, out.size_ - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return makeError(name + ": " + std::strerror(errno));
        if (n == 0) return makeError(name + ": read failed (the file became shorter)");
        done += static_cast<std::size_t>(n);
    }
    return out;
}

// Leaves other empty, so its destructor does not unmap the pages taken over here.
FileBytes::FileBytes(FileBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
    if (this != &other) {
        if (data_) ::munmap(data_, mapped_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

FileBytes::~FileBytes() {
    if (data_) ::munmap(data_, mapped_);
}

void FileBytes::release(std::size_t offset, std::size_t length) {
    if (!data_ || offset >= size_) return;
    // Clamping by subtraction keeps offset + length within size_, so the sums below cannot wrap
    // for a huge length.
    length = std::min(length, size_ - offset);
    const std::size_t page = pageSize();
    // The start rounds up and the end down, sparing bytes outside the range. With 4096-byte pages,
    // offset 5000 and length 10000 release only 8192 to 12288. A page split between two calls
    // stays until the destructor.
    const std::size_t first = (offset + page - 1) / page * page;
    const std::size_t last = (offset + length) / page * page;
    if (last > first) ::madvise(data_ + first, last - first, MADV_DONTNEED);
}

}  // namespace kestrelle::picture
