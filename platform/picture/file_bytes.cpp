// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/file_bytes.h"

#include "platform/common/long_path.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

namespace kestrelle::picture {

namespace {

std::size_t pageSize() {
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kOnHeapBelow = std::size_t{128} << 10;

std::size_t roundUp(std::size_t n, std::size_t unit) { return (n + unit - 1) / unit * unit; }

// `length` bytes of fresh memory starting on a multiple of `align`: the
// mapping is made that much larger and trimmed at both ends.
std::uint8_t* alignedMapping(std::size_t length, std::size_t align) {
    void* p = ::mmap(nullptr, length + align, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    auto* start = static_cast<std::uint8_t*>(p);
    auto* aligned = reinterpret_cast<std::uint8_t*>(roundUp(reinterpret_cast<std::uintptr_t>(start), align));
    if (aligned > start) ::munmap(start, static_cast<std::size_t>(aligned - start));
    const std::size_t tail = static_cast<std::size_t>(start + length + align - (aligned + length));
    if (tail > 0) ::munmap(aligned + length, tail);
    return aligned;
}

// Moves the memory of the 2 MB page at `from` to `to`, whose own goes; the
// page at `from` stays mapped and reads as zeros. False where the system
// cannot (the page is then left as it is).
bool movePage(std::uint8_t* from, std::uint8_t* to) {
    return ::mremap(from, kHugePage, kHugePage, MREMAP_MAYMOVE | MREMAP_FIXED | MREMAP_DONTUNMAP, to) != MAP_FAILED;
}

// A few 2 MB pages kept from one large file's bytes for the next one's. On a
// machine that hands memory freed a while ago back to its host (a virtual
// machine's free page reporting), fresh memory costs 2-3 ms a megabyte
// (bench/app/fresh_memory): reading a large file into it would cost more
// than decoding it. A file read with a few pages it already has, handing
// each on to its later bytes as the decoder is done with it, meets none.
// The kept pages' memory is given up with MADV_FREE, so the system takes it
// whenever it needs it.
class KeptPages {
public:
    static KeptPages& instance() {
        static auto* kept = new KeptPages;  // never destroyed: a file's bytes may go during exit
        return *kept;
    }

    // Moves a kept page to `to`; false when none is kept.
    bool take(std::uint8_t* to) {
        const std::lock_guard<std::mutex> lock(guard_);
        for (std::size_t i = 0; i < held_.size(); ++i) {
            if (!held_[i]) continue;
            held_[i] = false;
            return movePage(slot(i), to);
        }
        return false;
    }

    // Moves the page at `from` into a free slot; false when none is free.
    bool keep(std::uint8_t* from) {
        const std::lock_guard<std::mutex> lock(guard_);
        if (!slots_) return false;
        for (std::size_t i = 0; i < held_.size(); ++i) {
            if (held_[i]) continue;
            if (!movePage(from, slot(i))) return false;
            ::madvise(slot(i), kHugePage, MADV_FREE);
            held_[i] = true;
            return true;
        }
        return false;
    }

private:
    static constexpr std::size_t kPages = 4;
    KeptPages() : slots_(alignedMapping(kPages * kHugePage, kHugePage)) {}
    std::uint8_t* slot(std::size_t i) const { return slots_ + i * kHugePage; }

    std::mutex guard_;
    std::uint8_t* slots_;
    std::array<bool, kPages> held_{};
};

}  // namespace

Result<FileBytes> FileBytes::open(const std::filesystem::path& file, std::uintmax_t maxBytes) {
    FileBytes out;
    out.name_ = file.string();
    out.fd_ = openLongPath(file.native(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (out.fd_ < 0) return makeError(out.name_ + ": " + std::strerror(errno));
    struct stat info {};
    if (::fstat(out.fd_, &info) != 0) return makeError(out.name_ + ": " + std::strerror(errno));
    if (!S_ISREG(info.st_mode)) return makeError(out.name_ + ": not a regular file");
    const auto size = static_cast<std::uintmax_t>(info.st_size);
    if (size > maxBytes) return makeError(out.name_ + ": file of " + std::to_string(size) + " bytes is too large");
    ::fcntl(out.fd_, F_SETFL, ::fcntl(out.fd_, F_GETFL) & ~O_NONBLOCK);
    if (size == 0) return out;

    // Small files on the C library's heap, whose memory has served before:
    // a fresh mapping would cost a page fault for every 4 KB read (about
    // 1.5 us each here), more than reading an icon's bytes. Large files in
    // 2 MB pages: reading a 36 MB file then costs a few dozen page faults,
    // not nine thousand. That mapping starts on a 2 MB boundary so that its
    // pages can be handed on whole.
    out.size_ = static_cast<std::size_t>(size);
    if (out.size_ < kOnHeapBelow) {
        out.data_ = static_cast<std::uint8_t*>(std::calloc(out.size_, 1));
        if (!out.data_) return makeError(out.name_ + ": out of memory for " + std::to_string(size) + " bytes");
        out.heap_ = true;
        if (out.readTo(std::min(out.size_, kFirstRead)) < std::min(out.size_, kFirstRead)) return *out.failure_;
        return out;
    }
    const bool huge = out.size_ >= 2 * kHugePage;
    out.unit_ = huge ? kHugePage : pageSize();
    out.mapped_ = roundUp(out.size_, out.unit_);
    void* p = huge ? alignedMapping(out.mapped_, kHugePage)
                   : ::mmap(nullptr, out.mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == nullptr || p == MAP_FAILED) {
        out.mapped_ = 0;
        return makeError(out.name_ + ": out of memory for " + std::to_string(size) + " bytes");
    }
    if (huge) {
        ::madvise(p, out.mapped_, MADV_HUGEPAGE);
        out.pages_.assign(out.mapped_ / kHugePage, Page::Untouched);
    }
    out.data_ = static_cast<std::uint8_t*>(p);
    if (out.readTo(std::min(out.size_, kFirstRead)) < std::min(out.size_, kFirstRead)) return *out.failure_;
    return out;
}

bool FileBytes::needRange(std::size_t offset, std::size_t length) {
    if (offset >= size_) return length == 0;
    const std::size_t end = offset + std::min(length, size_ - offset);
    if (end <= arrived_) return true;
    if (failure_) return false;
    // A large file's pages are handed on as its bytes are read in order.
    if (!pages_.empty()) return need(end) >= end;
    if (offset <= arrived_) return readTo(end) >= end;
    for (std::size_t at = offset; at < end;) {
        const ssize_t n = ::pread(fd_, data_ + at, end - at, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failure_ = makeError(name_ + ": " + (n < 0 ? std::strerror(errno) : "read failed (the file became shorter)"));
            return false;
        }
        at += static_cast<std::size_t>(n);
    }
    return true;
}

std::size_t FileBytes::need(std::size_t end) {
    end = std::min(end, size_);
    if (end <= arrived_ || failure_) return arrived_;
    return readTo(std::min(size_, std::max(end, arrived_ + kReadStep)));
}

std::size_t FileBytes::readTo(std::size_t target) {
    if (target <= arrived_ || failure_) return arrived_;
    placePages(target);
    while (arrived_ < target) {
        const ssize_t n = ::read(fd_, data_ + arrived_, target - arrived_);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failure_ = makeError(name_ + ": " + (n < 0 ? std::strerror(errno) : "read failed (the file became shorter)"));
            break;
        }
        arrived_ += static_cast<std::size_t>(n);
    }
    if (arrived_ == size_ || failure_) close();
    return arrived_;
}

// Gives the 2 MB pages up to `end` memory before bytes are read into them:
// a page this file has given back, else a kept one, else whatever the system
// gives on the first write.
void FileBytes::placePages(std::size_t end) {
    for (; placed_ < pages_.size() && placed_ * kHugePage < end; ++placed_) {
        std::uint8_t* to = data_ + placed_ * kHugePage;
        bool moved = false;
        while (!moved && !spare_.empty()) {
            const std::size_t from = spare_.back();
            spare_.pop_back();
            pages_[from] = Page::Gone;
            moved = movePage(data_ + from * kHugePage, to);
        }
        if (!moved) KeptPages::instance().take(to);
        pages_[placed_] = Page::Holding;
    }
}

// Keeps what it can of a large file's pages for the next one: those given
// back first, then those still holding bytes, the last read first.
void FileBytes::handOnPages() {
    KeptPages& kept = KeptPages::instance();
    for (const std::size_t page : spare_)
        if (!kept.keep(data_ + page * kHugePage)) return;
    for (std::size_t page = placed_; page-- > 0;)
        if (pages_[page] == Page::Holding && !kept.keep(data_ + page * kHugePage)) return;
}

void FileBytes::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

FileBytes::FileBytes(FileBytes&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), name_(std::move(other.name_)), data_(std::exchange(other.data_, nullptr)),
      heap_(std::exchange(other.heap_, false)), size_(std::exchange(other.size_, 0)), mapped_(std::exchange(other.mapped_, 0)), unit_(other.unit_),
      arrived_(std::exchange(other.arrived_, 0)), failure_(std::move(other.failure_)), givenFrom_(other.givenFrom_),
      givenTo_(other.givenTo_), goneTo_(other.goneTo_), pages_(std::move(other.pages_)),
      spare_(std::move(other.spare_)), placed_(std::exchange(other.placed_, 0)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
    FileBytes moved(std::move(other));
    swap(moved);  // what this held goes with `moved`
    return *this;
}

void FileBytes::swap(FileBytes& other) noexcept {
    using std::swap;
    swap(fd_, other.fd_);
    swap(name_, other.name_);
    swap(data_, other.data_);
    swap(heap_, other.heap_);
    swap(size_, other.size_);
    swap(mapped_, other.mapped_);
    swap(unit_, other.unit_);
    swap(arrived_, other.arrived_);
    swap(failure_, other.failure_);
    swap(givenFrom_, other.givenFrom_);
    swap(givenTo_, other.givenTo_);
    swap(goneTo_, other.goneTo_);
    swap(pages_, other.pages_);
    swap(spare_, other.spare_);
    swap(placed_, other.placed_);
}

FileBytes::~FileBytes() {
    close();
    if (!data_) return;
    if (heap_) {
        std::free(data_);
        return;
    }
    if (!pages_.empty()) handOnPages();
    ::munmap(data_, mapped_);
}

void FileBytes::release(std::size_t offset, std::size_t length) {
    if (!data_ || heap_ || offset >= size_) return;
    const std::size_t end = offset + std::min(length, size_ - offset);
    if (givenTo_ > givenFrom_ && offset >= givenFrom_ && offset <= givenTo_) {
        givenTo_ = std::max(givenTo_, end);
    } else {
        givenFrom_ = offset;
        givenTo_ = end;
        goneTo_ = 0;
    }
    // A run that reaches the end of the file takes the rest of its last page.
    const std::size_t first = std::max(roundUp(givenFrom_, unit_), goneTo_);
    const std::size_t last = givenTo_ == size_ ? mapped_ : givenTo_ / unit_ * unit_;
    if (last <= first) return;
    goneTo_ = last;
    if (pages_.empty()) {
        ::madvise(data_ + first, last - first, MADV_DONTNEED);
        return;
    }
    for (std::size_t page = first / kHugePage; page < last / kHugePage; ++page) {
        if (pages_[page] == Page::Holding) {
            pages_[page] = Page::Spare;
            spare_.push_back(page);
        }
    }
}

}  // namespace kestrelle::picture
