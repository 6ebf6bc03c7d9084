// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/image_memory.h"

#include <sys/mman.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace kestrelle::picture {

namespace {

// Large pictures get their own mapping in 2 MB pages: a 4000 x 3000 picture
// then costs two dozen page faults instead of twelve thousand, and fresh
// pages arrive zeroed, which spares RLE decoding a fill. Small ones use
// QImage's heap.
constexpr std::size_t kHugePage = 2u << 20;

struct Mapping {
    void* address;
    std::size_t length;
};

// The mapping of the last large picture let go, kept for the next one. On a
// machine that gives memory freed a while ago back to its host (a virtual
// machine's free page reporting), fresh memory for a 4000 x 3000 picture
// costs 50-120 ms more than memory the process still holds: clicking from
// one large picture to another would pay it every time. Its pages are given
// up with MADV_FREE, so the system takes them whenever it needs them (and
// the next picture then faults fresh ones in, as without this); mappings
// over kKeptMax are unmapped at once. Pictures are let go on whichever
// thread drops the last reference.
constexpr std::size_t kKeptMax = 64u << 20;
struct KeptMapping {
    std::mutex guard;
    std::optional<Mapping> mapping;
};
KeptMapping& keptMapping() {
    static auto* kept = new KeptMapping;  // never destroyed: a picture may go during exit
    return *kept;
}

void unmap(Mapping* mapping) {
    if (mapping->length <= kKeptMax && madvise(mapping->address, mapping->length, MADV_FREE) == 0) {
        std::optional<Mapping> previous;
        {
            const std::lock_guard<std::mutex> lock(keptMapping().guard);
            previous = std::exchange(keptMapping().mapping, *mapping);
        }
        if (previous) munmap(previous->address, previous->length);
    } else {
        munmap(mapping->address, mapping->length);
    }
    delete mapping;
}

// The kept mapping when it fits `length` without wasting more than half of
// it again; its pages hold whatever they held (or zeros, where the system
// took them). One that does not fit is unmapped: the picture about to be
// made would take its place when it goes, and until then the two would
// count against the process's limits together.
std::optional<Mapping> takeKeptMapping(std::size_t length) {
    std::optional<Mapping> kept;
    {
        const std::lock_guard<std::mutex> lock(keptMapping().guard);
        kept = std::exchange(keptMapping().mapping, std::nullopt);
    }
    if (kept && (kept->length < length || kept->length > length + length / 2)) {
        munmap(kept->address, kept->length);
        kept.reset();
    }
    return kept;
}

void releaseImageMapping(void* info) { unmap(static_cast<Mapping*>(info)); }

}  // namespace

NewImage newImage(int width, int height, bool ownMapping) {
    const std::size_t bytes = std::size_t{static_cast<unsigned>(width)} * 4 * static_cast<unsigned>(height);
    if (ownMapping && bytes >= 2 * kHugePage) {
        std::size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        const std::optional<Mapping> kept = takeKeptMapping(length);
        void* p = kept ? kept->address : mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (kept) length = kept->length;
        if (p != MAP_FAILED) {
            // Owned here until the image takes it: an image that refuses the
            // buffer never calls its clean-up.
            std::unique_ptr<Mapping, void (*)(Mapping*)> mapping(new Mapping{p, length}, unmap);
            if (!kept) madvise(p, length, MADV_HUGEPAGE);
            QImage image(static_cast<uchar*>(p), width, height, static_cast<qsizetype>(width) * 4, QImage::Format_ARGB32,
                         releaseImageMapping, mapping.get());
            if (!image.isNull()) {
                mapping.release();
                return {std::move(image), !kept};
            }
        }
    }
    return {QImage(width, height, QImage::Format_ARGB32), false};
}

}  // namespace kestrelle::picture
