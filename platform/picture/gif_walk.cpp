// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/gif_walk.h"

#include <array>

namespace kestrelle::picture::gif {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::size_t kScreenDescriptorEnd = 13;
constexpr std::size_t kImageDescriptor = 10;
constexpr std::uint8_t kExtension = 0x21, kImage = 0x2C, kControl = 0xF9;
constexpr int kMaxCodeBits = 12;

std::size_t colourTableBytes(std::uint8_t flags) { return (flags & 0x80) ? std::size_t{3} << ((flags & 7) + 1) : 0; }

// Skips a run of data sub-blocks and its zero-length terminator.
bool skipSubBlocks(Bytes bytes, std::size_t& pos) {
    for (;;) {
        if (pos >= bytes.size()) return false;
        const std::size_t length = bytes[pos++];
        if (length == 0) return true;
        pos += length;
    }
}

// The bits of the sub-blocks from `pos` on, least significant first, as
// the LZW codes are packed.
class SubBlockBits {
public:
    SubBlockBits(Bytes bytes, std::size_t pos) : bytes_(bytes), pos_(pos) {}

    // The next code of `width` bits; false when the data ends first.
    bool next(int width, unsigned& code) {
        while (count_ < width) {
            if (left_ == 0) {
                if (ended_ || pos_ >= bytes_.size()) return false;
                left_ = bytes_[pos_++];
                if (left_ == 0) {
                    ended_ = true;
                    return false;
                }
            }
            if (pos_ >= bytes_.size()) return false;
            bits_ |= std::uint32_t{bytes_[pos_++]} << count_;
            count_ += 8;
            --left_;
        }
        code = bits_ & ((1u << width) - 1);
        bits_ >>= width;
        count_ -= width;
        return true;
    }

private:
    Bytes bytes_;
    std::size_t pos_;
    std::size_t left_ = 0;  // bytes left in the current sub-block
    bool ended_ = false;
    std::uint32_t bits_ = 0;
    int count_ = 0;
};

// The pixels the frame's codes give, up to `area`, as a decoder reads them:
// a clear code resets the table, the end code stops, each other code after
// the first adds the previous string and one pixel to the table.
std::uint64_t lzwPixels(Bytes bytes, std::size_t pos, int minimumBits, std::uint64_t area) {
    if (minimumBits < 1 || minimumBits > 11) return 0;
    const unsigned clear = 1u << minimumBits, end = clear + 1;
    std::array<std::uint32_t, 1u << kMaxCodeBits> length{};
    for (unsigned i = 0; i < clear; ++i) length[i] = 1;
    SubBlockBits bits(bytes, pos);
    int width = minimumBits + 1;
    unsigned next = end + 1;
    std::optional<unsigned> previous;
    std::uint64_t pixels = 0;
    unsigned code = 0;
    while (pixels < area && bits.next(width, code)) {
        if (code == clear) {
            width = minimumBits + 1;
            next = end + 1;
            previous.reset();
            continue;
        }
        if (code == end) break;
        std::uint32_t given = 0;
        if (!previous) {
            if (code >= clear) break;  // the first code after a clear names a pixel
            given = 1;
        } else if (code < next) {
            given = length[code];
        } else if (code == next) {
            given = length[*previous] + 1;  // the string being defined
        } else {
            break;  // a code the table does not have yet
        }
        if (previous && next < length.size()) {
            length[next] = length[*previous] + 1;
            ++next;
            if (next == (1u << width) && width < kMaxCodeBits) ++width;
        }
        previous = code;
        pixels += given;
    }
    return pixels < area ? pixels : area;
}

}  // namespace

FirstFrame walk(Bytes bytes) {
    FirstFrame frame;
    if (bytes.size() < kScreenDescriptorEnd) return frame;
    frame.screen = QSize(bytes[6] | (bytes[7] << 8), bytes[8] | (bytes[9] << 8));
    std::size_t pos = kScreenDescriptorEnd + colourTableBytes(bytes[10]);
    while (pos < bytes.size()) {
        if (bytes[pos] == kExtension) {
            // introducer, label, sub-blocks; a control extension's first
            // sub-block holds the packed flags
            if (bytes.size() - pos >= 4 && bytes[pos + 1] == kControl && bytes[pos + 2] >= 1) frame.controlFlags = pos + 3;
            pos += 2;
            if (!skipSubBlocks(bytes, pos)) return frame;
            continue;
        }
        if (bytes[pos] != kImage) return frame;  // the trailer before any frame, or not GIF data
        if (bytes.size() - pos < kImageDescriptor) return frame;
        frame.size = QSize(bytes[pos + 5] | (bytes[pos + 6] << 8), bytes[pos + 7] | (bytes[pos + 8] << 8));
        const std::uint8_t flags = bytes[pos + 9];
        pos += kImageDescriptor + colourTableBytes(flags);
        if (pos >= bytes.size()) return frame;
        const int minimumBits = bytes[pos++];
        const std::size_t data = pos;
        if (!skipSubBlocks(bytes, pos)) return frame;
        frame.end = pos;
        const std::uint64_t area =
            static_cast<std::uint64_t>(frame.size.width()) * static_cast<std::uint64_t>(frame.size.height());
        frame.pixels = lzwPixels(bytes, data, minimumBits, area);
        frame.whole = frame.pixels == area;
        return frame;
    }
    return frame;
}

}  // namespace kestrelle::picture::gif
