// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a progressive or multi-scan JPEG keeps its coefficients while it
// decodes. Such a file is read whole before a row comes out, and libjpeg
// keeps the coefficients of the whole picture until then (two bytes a
// sample: 0.75 x the decoded picture for 4:2:0 colour, 1.5 x for 4:4:4,
// 2 x for CMYK) in virtual arrays of its memory manager.
//
// This store takes over the manager's three block-array methods
// (request_virt_barray, realize_virt_arrays, access_virt_barray) and lays
// the arrays out in the decoded picture's own memory. After the last scan,
// libjpeg turns one iMCU row (a band of 8 or 16 pixel rows) after another
// into pixels, each only once the coefficients of that iMCU row have been
// read, so the coefficients of iMCU row k may lie where the pixels of iMCU
// rows k and later go. What does not fit there (the part of 4:4:4 or CMYK
// that is larger than the picture, the rows of a picture written out of its
// row order) goes to a buffer of its own, the spill, which the memory check
// counts beside the picture.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include <jpeglib.h>

namespace kestrelle::picture::jpeg {

class CoefficientStore {
public:
    // How the picture's memory is written: rows of `rowBytes` from its first
    // byte on (or from its last byte back, when `reversed`), `rowsPerIMCU`
    // pixel rows an iMCU row. With `inPlace` false nothing lies in the
    // picture (its rows are not written in the file's order).
    struct Output {
        std::size_t imageBytes = 0;
        std::size_t rowBytes = 0;
        int rows = 0;
        bool reversed = false;
        bool inPlace = true;
    };

    // The plan for the frame of `info` (after jpeg_read_header).
    CoefficientStore(const jpeg_decompress_struct& info, const Output& output);
    CoefficientStore(const CoefficientStore&) = delete;
    CoefficientStore& operator=(const CoefficientStore&) = delete;

    // The coefficients' bytes, and those of them that lie beside the picture.
    std::uint64_t totalBytes() const { return total_; }
    std::uint64_t spillBytes() const { return spill_; }

    // Takes over the block arrays of `info`'s memory manager for its decode;
    // `image` is the picture's memory, Output::imageBytes long. The store
    // must outlive the decode.
    void install(jpeg_decompress_struct* info, std::uint8_t* image);

private:
    struct Component {
        JDIMENSION blocksPerRow = 0;
        JDIMENSION rowsPerIMCU = 0;  // block rows: the component's vertical sampling
    };
    struct Array {
        CoefficientStore* store;
        std::size_t component;
    };

    static jvirt_barray_ptr request(j_common_ptr info, int pool, boolean preZero, JDIMENSION blocksPerRow,
                                    JDIMENSION rows, JDIMENSION maxAccess);
    static void realize(j_common_ptr info);
    static JBLOCKARRAY access(j_common_ptr info, jvirt_barray_ptr array, JDIMENSION start, JDIMENSION count,
                              boolean writable);
    static CoefficientStore* of(j_common_ptr info) { return static_cast<CoefficientStore*>(info->client_data); }

    std::size_t iMCUBytes() const;
    void place();

    Output output_;
    std::vector<Component> components_;
    JDIMENSION iMCURows_ = 0;
    int rowsPerIMCU_ = DCTSIZE;  // pixel rows
    // Per iMCU row: its offset in the picture (in the order of writing), or
    // -1 when it lies in the spill.
    std::vector<std::ptrdiff_t> offsets_;
    std::uint64_t total_ = 0, spill_ = 0;

    std::vector<Array> arrays_;
    std::size_t requested_ = 0;
    std::uint8_t* image_ = nullptr;
    std::unique_ptr<std::uint8_t[]> spillMemory_;
    std::vector<std::vector<JBLOCKROW>> rows_;  // per component, every block row
    void (*realizeOthers_)(j_common_ptr) = nullptr;
};

}  // namespace kestrelle::picture::jpeg
