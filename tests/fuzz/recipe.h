// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Structure-aware fuzzing: a small input that starts with "KSTR" is a recipe
// for a large picture file, so a fuzzer working on inputs of a few kilobytes
// still reaches RLE streams of any length, huge declared sizes and
// metafiles of a million records. Fields past the end of the input read as
// zero; what the recipe builds is capped at kMaxBuilt bytes.
//
//   "KSTR" kind (1 byte: 0 bitmap, 1 RLE bitmap, 2 metafile, 3 icon) fields...
//
// bitmap:   width i32, height i32, bitCount u16, compression u32, header
//           index u8 (12/40/52/56/108/124/16/64), clrUsed u32, four masks,
//           pixel bytes u32; the rest of the input, repeated, is the palette
//           and the pixels.
// RLE:      width i32, height i32, four bits? u8, then pieces: repeat u24,
//           length u8, bytes; the stream is each piece repeated.
// metafile: placeable u8, bounds 4 x i16, inch u16, objects u16, then
//           pieces: repeat u24, function u16, words u8, words.
// icon:     entries u8 (at most 4), each: width i32, height i32 (doubled in
//           the entry), bitCount u16, png u8, bytes u24; the rest repeated.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace kestrelle::fuzz {

inline constexpr std::size_t kMaxBuilt = 24u << 20;

class RecipeReader {
public:
    explicit RecipeReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint32_t u8() { return at_ < bytes_.size() ? bytes_[at_++] : 0; }
    std::uint32_t u16() { return u8() | (u8() << 8); }
    std::uint32_t u24() { return u16() | (u8() << 16); }
    std::uint32_t u32() { return u16() | (u16() << 16); }
    bool done() const { return at_ >= bytes_.size(); }
    std::span<const std::uint8_t> rest() const { return bytes_.subspan(std::min(at_, bytes_.size())); }
    std::span<const std::uint8_t> take(std::size_t n) {
        const std::size_t start = std::min(at_, bytes_.size());
        const std::size_t count = std::min(n, bytes_.size() - start);
        at_ = start + count;
        return bytes_.subspan(start, count);
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

class Builder {
public:
    void u8(std::uint32_t v) { out.push_back(static_cast<std::uint8_t>(v)); }
    void u16(std::uint32_t v) { u8(v), u8(v >> 8); }
    void u32(std::uint32_t v) { u16(v), u16(v >> 16); }
    bool full() const { return out.size() >= kMaxBuilt; }
    // `piece` repeated `count` times, or until the cap.
    void repeat(std::span<const std::uint8_t> piece, std::uint64_t count) {
        if (piece.empty() || count == 0 || full()) return;
        const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size() * count, kMaxBuilt - out.size()));
        const std::size_t start = out.size();
        out.resize(start + length);
        std::uint8_t* to = out.data() + start;
        const std::size_t first = std::min(piece.size(), length);
        std::memcpy(to, piece.data(), first);
        for (std::size_t done = first; done < length;) {  // doubling what is there
            const std::size_t n = std::min(done, length - done);
            std::memcpy(to + done, to, n);
            done += n;
        }
    }
    // `length` bytes cycling through `pattern` (zeros when it is empty).
    void fill(std::span<const std::uint8_t> pattern, std::size_t length) {
        length = std::min(length, kMaxBuilt - std::min(kMaxBuilt, out.size()));
        if (pattern.empty()) {
            out.insert(out.end(), length, 0);
            return;
        }
        for (std::size_t i = 0; i < length; ++i) out.push_back(pattern[i % pattern.size()]);
    }
    void put32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    std::vector<std::uint8_t> out;
};

inline void infoHeader(Builder& b, RecipeReader& r, std::uint32_t width, std::uint32_t height, std::uint32_t bitCount,
                       std::uint32_t compression, std::uint32_t sizeImage) {
    static constexpr std::uint32_t kSizes[8] = {12, 40, 52, 56, 108, 124, 16, 64};
    const std::uint32_t size = kSizes[r.u8() % 8];
    const std::size_t start = b.out.size();
    b.u32(size);
    if (size == 12) {
        b.u16(width), b.u16(height), b.u16(1), b.u16(bitCount);
        return;
    }
    b.u32(width), b.u32(height), b.u16(1), b.u16(bitCount), b.u32(compression), b.u32(sizeImage);
    b.u32(2835), b.u32(2835), b.u32(r.u32()), b.u32(0);
    for (int i = 0; i < 4; ++i) b.u32(r.u32());  // masks: inside a longer header, after a 40-byte one
    b.out.resize(start + std::max<std::uint32_t>(size, 56), 0);
}

inline std::vector<std::uint8_t> bitmapFile(RecipeReader& r, bool rle) {
    Builder b;
    b.u8('B'), b.u8('M'), b.u32(0), b.u32(0), b.u32(0);
    const std::uint32_t width = r.u32(), height = r.u32();
    std::uint32_t bitCount = 0, compression = 0, pixelBytes = 0;
    if (rle) {
        const bool four = r.u8() & 1;
        bitCount = four ? 4 : 8;
        compression = four ? 2 : 1;
    } else {
        bitCount = r.u16();
        compression = r.u32();
        pixelBytes = r.u32();
    }
    infoHeader(b, r, width, height, bitCount, compression, 0);
    b.fill(r.take(64), 1024);  // a palette of whatever comes next
    const std::size_t pixels = b.out.size();
    b.put32(10, static_cast<std::uint32_t>(pixels));
    if (rle) {
        while (!r.done() && !b.full()) {
            const std::uint32_t count = r.u24();
            const std::size_t length = r.u8();
            b.repeat(r.take(length), count);
        }
    } else {
        b.fill(r.rest(), pixelBytes);
    }
    b.put32(2, static_cast<std::uint32_t>(b.out.size()));
    return b.out;
}

inline std::vector<std::uint8_t> metafileFile(RecipeReader& r) {
    Builder b;
    if (r.u8() & 1) {
        b.u32(0x9AC6CDD7), b.u16(0);
        for (int i = 0; i < 4; ++i) b.u16(r.u16());
        b.u16(r.u16()), b.u32(0), b.u16(0);
    }
    const std::size_t header = b.out.size();
    b.u16(1), b.u16(9), b.u16(0x0300), b.u32(0), b.u16(r.u16()), b.u32(0), b.u16(0);
    while (!r.done() && !b.full()) {
        const std::uint32_t count = r.u24();
        const std::uint32_t function = r.u16();
        const std::size_t words = r.u8();
        Builder record;
        record.u32(static_cast<std::uint32_t>(3 + words)), record.u16(function);
        const auto params = r.take(words * 2);
        record.out.insert(record.out.end(), params.begin(), params.end());
        record.out.resize(6 + words * 2, 0);
        b.repeat(record.out, std::max<std::uint32_t>(count, 1));
    }
    b.u32(3), b.u16(0);
    b.put32(header + 6, static_cast<std::uint32_t>((b.out.size() - header) / 2));
    return b.out;
}

inline std::vector<std::uint8_t> iconFile(RecipeReader& r) {
    const std::uint32_t count = std::min<std::uint32_t>(r.u8(), 4);
    struct Entry {
        std::uint32_t width, height, bitCount, bytes;
        bool png;
    };
    std::vector<Entry> entries;
    for (std::uint32_t i = 0; i < count; ++i)
        entries.push_back({r.u32(), r.u32(), r.u16(), std::min<std::uint32_t>(r.u24(), 4u << 20), (r.u8() & 1) != 0});
    Builder b;
    b.u16(0), b.u16(1), b.u16(count);
    std::uint32_t offset = 6 + 16 * count;
    std::vector<std::uint32_t> sizes;
    for (const Entry& e : entries) {
        const std::uint32_t size = (e.png ? 33 : 40) + e.bytes;
        b.u8(e.width), b.u8(e.height), b.u8(0), b.u8(0), b.u16(1), b.u16(e.bitCount), b.u32(size), b.u32(offset);
        offset += size;
        sizes.push_back(size);
    }
    const auto pattern = r.rest();
    for (const Entry& e : entries) {
        if (e.png) {
            // Signature and an IHDR with the recipe's size; the CRC is not checked here.
            static constexpr std::uint8_t kHead[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
            for (std::uint8_t c : kHead) b.u8(c);
            for (std::uint32_t v : {e.width, e.height})
                b.u8(v >> 24), b.u8(v >> 16), b.u8(v >> 8), b.u8(v);
            b.u8(8), b.u8(6), b.u8(0), b.u8(0), b.u8(0), b.u32(0);
        } else {
            b.u32(40), b.u32(e.width), b.u32(e.height * 2), b.u16(1), b.u16(e.bitCount), b.u32(0), b.u32(0);
            b.u32(0), b.u32(0), b.u32(0), b.u32(0);
        }
        b.fill(pattern, e.bytes);
    }
    return b.out;
}

// The file a recipe describes, or the input itself when it is no recipe.
inline std::vector<std::uint8_t> build(std::span<const std::uint8_t> input) {
    if (input.size() < 5 || std::memcmp(input.data(), "KSTR", 4) != 0) return {input.begin(), input.end()};
    RecipeReader r(input.subspan(5));
    switch (input[4] % 4) {
        case 0: return bitmapFile(r, false);
        case 1: return bitmapFile(r, true);
        case 2: return metafileFile(r);
        default: return iconFile(r);
    }
}

}  // namespace kestrelle::fuzz
