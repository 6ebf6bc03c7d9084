// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/image_memory.h"

#include <sched.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <system_error>
#include <utility>

namespace kestrelle::picture {

namespace {

// Large pictures get a mapping of their own in the system's 4 KB pages,
// faulted in with MADV_POPULATE_WRITE ahead of the decoder, and unmapped
// when the picture goes. Measured on the sequence a user makes, large
// pictures of different sizes one after another a few seconds apart, on a
// virtual machine that gives memory freed a while ago back to its host
// (bench/app/memory_choices, bench/app/sequence_under_x.sh):
// - Fresh 2 MB pages (MADV_HUGEPAGE) are whole free blocks, and the blocks
//   the system has had free for a few seconds are the ones it has handed
//   back to the host: each then costs the host a fresh 2 MB, about 2 ms a
//   megabyte here (0.8-0.9 s for a 10000 x 10000 picture), where 4 KB
//   pages, taken first from pieces of blocks the system still holds, cost
//   0.3-0.4 ms a megabyte whenever they are asked for.
// - Keeping a picture's memory for the next picture pays only when the next
//   is of its size, and until then counts in the memory the program holds
//   while that next picture shows: twice the picture in a sequence of
//   large ones.
// - Faulting pages in a step at a time (MADV_POPULATE_WRITE) costs about
//   two thirds of faulting them one by one as rows are written; just ahead
//   of the rows, the zeroed pages are still in the caches when the rows
//   overwrite them. A second thread faulting in from the other end while
//   the decoder works halves the time of an RLE picture's faults, whose
//   decoding is mostly computing; a plain one's is mostly moving memory,
//   which the two then share, and it gains nothing (nor loses).
// Small pictures use QImage's heap.
constexpr std::size_t kOwnMappingFrom = std::size_t{4} << 20;
constexpr std::size_t kStep = std::size_t{256} << 10;  // faulted in at a time

// Processors this thread may run on.
int usableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

struct Mapping {
    void* address;
    std::size_t length;
};

void unmap(Mapping* mapping) {
    munmap(mapping->address, mapping->length);
    delete mapping;
}

void releaseImageMapping(void* info) { unmap(static_cast<Mapping*>(info)); }

}  // namespace

// The mapping's steps, faulted in from both ends: the decoder's, which its
// rows reach first, and the other, which the thread takes. Each step is
// claimed by one side only, so no page is faulted twice; the two meet
// where the decoder has got to when the thread has done the rest.
struct NewImage::Pages {
    std::byte* base = nullptr;
    std::size_t length = 0;
    std::uint32_t steps = 0;
    bool decoderFromStart = false;
    // Steps claimed from the start (low half) and from the end (high half).
    std::atomic<std::uint64_t> claimed{0};
    std::uint32_t decoderClaimed = 0;  // the decoder's own count, for a quick look

    // Claims the next step from the start or the end; false when every step
    // is claimed.
    bool claim(bool fromStart, std::uint32_t& step) {
        std::uint64_t now = claimed.load(std::memory_order_relaxed);
        for (;;) {
            const auto low = static_cast<std::uint32_t>(now);
            const auto high = static_cast<std::uint32_t>(now >> 32);
            if (low + high >= steps) return false;
            const std::uint64_t next = fromStart ? now + 1 : now + (std::uint64_t{1} << 32);
            if (claimed.compare_exchange_weak(now, next, std::memory_order_relaxed)) {
                step = fromStart ? low : steps - 1 - high;
                return true;
            }
        }
    }
    void faultIn(std::uint32_t step) const {
        const std::size_t at = std::size_t{step} * kStep;
        madvise(base + at, std::min(kStep, length - at), MADV_POPULATE_WRITE);
    }
    // Whether the decoder's side reaches `step`, claimed by either side.
    bool decoderReaches(std::uint32_t step) const {
        return decoderFromStart ? step < decoderClaimed : step >= steps - decoderClaimed;
    }
};

NewImage::NewImage(int width, int height, WriteOrder order, bool ownMapping) {
    const std::size_t bytes = std::size_t{static_cast<unsigned>(width)} * 4 * static_cast<unsigned>(height);
    void* p = ownMapping && bytes >= kOwnMappingFrom
                  ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                  : MAP_FAILED;
    if (p != MAP_FAILED) {
        // Owned here until the image takes it: an image that refuses the
        // buffer never calls its clean-up.
        auto* mapping = new Mapping{p, bytes};
        image_ = QImage(static_cast<uchar*>(p), width, height, static_cast<qsizetype>(width) * 4, QImage::Format_ARGB32,
                        releaseImageMapping, mapping);
        if (image_.isNull()) unmap(mapping);
    }
    if (image_.isNull()) {
        image_ = QImage(width, height, QImage::Format_ARGB32);
        return;
    }
    zeroed_ = true;
    pages_ = std::make_shared<Pages>();
    pages_->base = static_cast<std::byte*>(p);
    pages_->length = bytes;
    pages_->steps = static_cast<std::uint32_t>((bytes + kStep - 1) / kStep);
    pages_->decoderFromStart = order == WriteOrder::TopRowFirst;
    if (usableProcessors() < 2) return;
    // The thread holds the pages by shared ownership and the mapping's
    // address; the mapping stays until this object has joined it. Without a
    // thread the decoder faults every step in itself.
    try {
        faulting_ = std::jthread([pages = pages_](const std::stop_token& stop) {
            std::uint32_t step = 0;
            while (!stop.stop_requested() && pages->claim(!pages->decoderFromStart, step)) pages->faultIn(step);
        });
    } catch (const std::system_error&) {
    }
}

NewImage::~NewImage() = default;

void NewImage::prepare(int y) {
    if (!pages_) return;
    const std::size_t stride = static_cast<std::size_t>(image_.bytesPerLine());
    const std::size_t first = static_cast<std::size_t>(y) * stride;
    // The steps from the decoder's end to the one the row ends in (going
    // from the start) or begins in (going from the end).
    const auto step = static_cast<std::uint32_t>((pages_->decoderFromStart ? first + stride - 1 : first) / kStep);
    std::uint32_t claimed = 0;
    while (!pages_->decoderReaches(step) && pages_->claim(pages_->decoderFromStart, claimed)) {
        ++pages_->decoderClaimed;
        pages_->faultIn(claimed);
    }
}

}  // namespace kestrelle::picture
