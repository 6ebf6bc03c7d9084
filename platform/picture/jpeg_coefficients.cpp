// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/jpeg_coefficients.h"

#include <algorithm>
#include <cstring>

#include <jerror.h>

namespace kestrelle::picture::jpeg {
namespace {

// libjpeg-turbo's SIMD routines read coefficient blocks from memory aligned
// as its own manager aligns it; 64 covers every vector width.
constexpr std::size_t kAlign = 64;

// The integer division drops the remainder, so 1 becomes 64, 64 stays 64 and 65 becomes 128.
std::size_t alignUp(std::size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }

}  // namespace

// Copies the frame's figures out of `info` and plans offsets without allocating coefficient
// memory, so spillBytes() can enter the memory check before the picture exists.
CoefficientStore::CoefficientStore(const jpeg_decompress_struct& info, const Output& output) : output_(output) {
    for (int ci = 0; ci < info.num_components; ++ci) {
        const jpeg_component_info& c = info.comp_info[ci];
        const auto h = static_cast<JDIMENSION>(c.h_samp_factor);
        // Rounded up to a multiple of the horizontal sampling: 5 blocks at a factor of 2 become (5
        // + 1) / 2 * 2 = 6. request() compares libjpeg's own figure with this one and stops the
        // decode on a difference.
        components_.push_back({(c.width_in_blocks + h - 1) / h * h, static_cast<JDIMENSION>(c.v_samp_factor)});
    }
    iMCURows_ = info.total_iMCU_rows;
    rowsPerIMCU_ = info.max_v_samp_factor * DCTSIZE;
    place();
}

// A 4:2:0 picture 16 pixels wide has 4 + 1 + 1 blocks of 128 bytes in an iMCU row, 768 bytes,
// against 1024 for its 16 pixel rows.
std::size_t CoefficientStore::iMCUBytes() const {
    std::size_t bytes = 0;
    for (const Component& c : components_) bytes += std::size_t{c.blocksPerRow} * c.rowsPerIMCU * sizeof(JBLOCK);
    return bytes;
}

// Greedy, in the order the picture is written: iMCU row k's coefficients
// go at the first aligned place after the previous row's that the pixels of
// iMCU rows 0 to k-1 leave alone, when they fit before the picture's end
// (less a margin for aligning its start); else into the spill.
void CoefficientStore::place() {
    const std::size_t each = iMCUBytes();
    total_ = std::uint64_t{each} * iMCURows_;
    offsets_.assign(iMCURows_, -1);
    spill_ = 0;
    // Aligning the start can cost up to 63 bytes, which the margin covers; a picture no larger
    // than the margin gets 0 instead of wrapping round.
    const std::size_t usable = output_.imageBytes > kAlign ? output_.imageBytes - kAlign : 0;
    std::size_t cursor = 0;
    for (JDIMENSION k = 0; k < iMCURows_; ++k) {
        const std::size_t rowsWritten = std::min<std::size_t>(std::size_t{k} * static_cast<std::size_t>(rowsPerIMCU_),
                                                              static_cast<std::size_t>(output_.rows));
        // For 4:4:4, 16 x 32 pixels, a row needs 768 bytes but writes 512, and 1984 of 2048 are
        // usable. Rows 0 and 1 go at 0 and 768; row 2 would end at 2304, so it spills, as does row
        // 3.
        const std::size_t at = alignUp(std::max(cursor, rowsWritten * output_.rowBytes));
        if (output_.inPlace && at + each <= usable) {
            offsets_[k] = static_cast<std::ptrdiff_t>(at);
            cursor = at + each;
        } else {
            // The cursor stays put and `at` never decreases, so once a row fails to fit, the later
            // ones spill too.
            spill_ += each;
        }
    }
}

// Call once, after the memory manager exists and before jpeg_start_decompress. `arrays_` is filled
// here in full because request() hands out pointers to its elements, which a later push_back could
// move.
void CoefficientStore::install(jpeg_decompress_struct* info, std::uint8_t* image) {
    image_ = image;
    arrays_.clear();
    for (std::size_t i = 0; i < components_.size(); ++i) arrays_.push_back({this, i});
    requested_ = 0;
    info->client_data = this;
    jpeg_memory_mgr* memory = info->mem;
    realizeOthers_ = memory->realize_virt_arrays;
    memory->request_virt_barray = request;
    memory->realize_virt_arrays = realize;
    memory->access_virt_barray = access;
}

jvirt_barray_ptr CoefficientStore::request(j_common_ptr info, int, boolean, JDIMENSION blocksPerRow, JDIMENSION rows,
                                           JDIMENSION) {
    CoefficientStore* store = of(info);
    // The coefficient controller asks for one array a component, in order,
    // each padded to whole iMCU rows; anything else was not planned for.
    if (store->requested_ >= store->components_.size()) ERREXIT(info, JERR_BAD_VIRTUAL_ACCESS);
    const Component& c = store->components_[store->requested_];
    if (blocksPerRow != c.blocksPerRow || rows != c.rowsPerIMCU * store->iMCURows_) ERREXIT(info, JERR_BAD_VIRTUAL_ACCESS);
    // The handle is really an Array; access() casts it back to find the store and component.
    return reinterpret_cast<jvirt_barray_ptr>(&store->arrays_[store->requested_++]);
}

void CoefficientStore::realize(j_common_ptr info) {
    CoefficientStore* store = of(info);
    // The manager's other virtual arrays still need its own method, even when no block array was
    // requested.
    store->realizeOthers_(info);
    if (store->requested_ == 0) return;
    if (store->requested_ != store->components_.size()) ERREXIT(info, JERR_BAD_VIRTUAL_ACCESS);
    const std::size_t each = store->iMCUBytes();
    const Output& out = store->output_;
    const auto address = reinterpret_cast<std::uintptr_t>(store->image_);
    const std::uintptr_t first = (address + kAlign - 1) / kAlign * kAlign;
    const std::uintptr_t last = (address + out.imageBytes) / kAlign * kAlign;  // one past, aligned down
    std::uint8_t* spill = nullptr;
    if (store->spill_ > 0) {
        // The extra 64 bytes leave room to align the start and still hold the whole spill.
        store->spillMemory_ = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(store->spill_) + kAlign);
        const auto raw = reinterpret_cast<std::uintptr_t>(store->spillMemory_.get());
        spill = reinterpret_cast<std::uint8_t*>((raw + kAlign - 1) / kAlign * kAlign);
    }
    store->rows_.assign(store->components_.size(), {});
    for (std::size_t ci = 0; ci < store->components_.size(); ++ci)
        store->rows_[ci].resize(std::size_t{store->components_[ci].rowsPerIMCU} * store->iMCURows_);
    std::size_t spilled = 0;
    for (JDIMENSION k = 0; k < store->iMCURows_; ++k) {
        std::uint8_t* at = nullptr;
        const std::ptrdiff_t offset = store->offsets_[k];
        if (offset < 0) {
            at = spill + spilled;
            spilled += each;
        } else if (out.reversed) {
            // Offsets count back from the end here: with offset 0 and 768 bytes a row, the block
            // fills the last 768 bytes before `last`. Inside it, addresses still ascend.
            at = reinterpret_cast<std::uint8_t*>(last - static_cast<std::size_t>(offset) - each);
        } else {
            at = reinterpret_cast<std::uint8_t*>(first + static_cast<std::size_t>(offset));
        }
        // Pre-zeroed, as the controller asks: the first scan adds to them.
        std::memset(at, 0, each);
        for (std::size_t ci = 0; ci < store->components_.size(); ++ci) {
            const Component& c = store->components_[ci];
            for (JDIMENSION r = 0; r < c.rowsPerIMCU; ++r) {
                // With two block rows per iMCU row, k = 3 and r = 1 give entry 7, so access() can
                // index by block row wherever the coefficients lie.
                store->rows_[ci][std::size_t{k} * c.rowsPerIMCU + r] = reinterpret_cast<JBLOCKROW>(at);
                at += std::size_t{c.blocksPerRow} * sizeof(JBLOCK);
            }
        }
    }
}

// Returns pointers straight into the row table, so libjpeg reads and writes the coefficients in
// place and nothing needs writing back.
JBLOCKARRAY CoefficientStore::access(j_common_ptr info, jvirt_barray_ptr array, JDIMENSION start, JDIMENSION count,
                                     boolean) {
    const auto* a = reinterpret_cast<const Array*>(array);
    CoefficientStore* store = a->store;
    // Before realize() has run, `rows_` is empty and the access is refused.
    if (store != of(info) || store->rows_.size() <= a->component) ERREXIT(info, JERR_BAD_VIRTUAL_ACCESS);
    std::vector<JBLOCKROW>& rows = store->rows_[a->component];
    // Added as size_t, so a large start and count cannot wrap round in 32 bits and pass the check.
    if (std::size_t{start} + count > rows.size()) ERREXIT(info, JERR_BAD_VIRTUAL_ACCESS);
    return rows.data() + start;
}

}  // namespace kestrelle::picture::jpeg
