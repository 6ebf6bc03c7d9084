// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/icon.h"

#include "platform/picture/byte_reader.h"
#include "platform/picture/png_reader.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace kestrelle::picture::icon {

namespace {

using detail::Bytes;
using detail::fits;
using detail::u16;
using detail::u32;

// ICONDIR and ICONDIRENTRY, for their field names and sizes.
struct IconDir {
    std::uint16_t idReserved;
    std::uint16_t idType;  // 1 icon, 2 cursor
    std::uint16_t idCount;
};
// Nothing is read through these structs: sizeof and offsetof serve as file offsets, so padding
// inside either one would shift every read.
static_assert(sizeof(IconDir) == 6);

// The directory's own width, height, colour count and depth are not used: readDirectory() takes
// size and depth from each image's header, and one byte could not hold a side of 256 anyway.
struct IconDirEntry {
    std::uint8_t bWidth;
    std::uint8_t bHeight;
    std::uint8_t bColorCount;
    std::uint8_t bReserved;
    std::uint16_t wPlanes;    // cursor: hot spot x
    std::uint16_t wBitCount;  // cursor: hot spot y
    std::uint32_t dwBytesInRes;
    std::uint32_t dwImageOffset;
};
static_assert(sizeof(IconDirEntry) == 16);

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool isPng(Bytes data) { return data.size() >= 8 && std::equal(data.begin(), data.begin() + 8, kPngSignature); }

// Width, height and bits per pixel from a PNG's IHDR chunk.
bool pngHeader(Bytes data, Entry& entry) {
    // 29 bytes are the 8-byte signature, the chunk's length and type (4 each) and the 13 bytes of
    // IHDR data, so every index used below is in range.
    if (data.size() < 29 || data[12] != 'I' || data[13] != 'H' || data[14] != 'D' || data[15] != 'R') return false;
    // PNG stores its integers high byte first.
    const auto be32 = [&](std::size_t at) {
        return (std::uint32_t{data[at]} << 24) | (std::uint32_t{data[at + 1]} << 16) |
               (std::uint32_t{data[at + 2]} << 8) | data[at + 3];
    };
    const std::uint32_t w = be32(16);
    const std::uint32_t h = be32(20);
    // The upper bound keeps both sides within an int for QSize.
    if (w == 0 || h == 0 || w > 65535 || h > 65535) return false;
    // Samples per pixel by PNG colour type: grey 1, RGB 3, palette 1, grey with alpha 2, RGBA 4.
    // The zeros stand for types 1 and 5, which PNG does not define, and are refused below.
    static constexpr int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
    const int colourType = data[25];
    const int channels = colourType < 7 ? kChannels[colourType] : 0;
    if (channels == 0) return false;
    entry.size = QSize(static_cast<int>(w), static_cast<int>(h));
    // Bits per sample times samples: 8-bit RGBA gives 8 * 4 = 32, while a 4-bit palette picture
    // stays 4.
    entry.depth = colourType == 3 ? data[24] : data[24] * channels;
    return true;
}

// What of an entry its header needs: a PNG's signature and IHDR chunk, or
// a DIB's info header (at most 124 bytes) and the bit-field masks after it.
constexpr std::size_t kEntryHead = 256;

// An empty callback means every byte given is already there.
bool arrived(const Need& need, std::size_t offset, std::size_t length) { return !need || need(offset, length); }

Error unread() { return makeError("ICO: the bytes could not be read"); }

}  // namespace

bool looksLikeIcon(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < sizeof(IconDir)) return false;
    const std::uint16_t type = u16(bytes, offsetof(IconDir, idType));
    return u16(bytes, 0) == 0 && (type == 1 || type == 2) && u16(bytes, offsetof(IconDir, idCount)) > 0;
}

// An entry with a bad offset or header is skipped, and the first such fault is kept for the
// message should no entry be left. A failed read ends the whole call instead. On success the list
// is never empty, which bestEntry() relies on.
Result<std::vector<Entry>> readDirectory(std::span<const std::uint8_t> bytes, const Need& need) {
    if (!arrived(need, 0, sizeof(IconDir))) return unread();
    if (!looksLikeIcon(bytes)) return makeError("ICO: not an icon directory");
    const std::size_t count = u16(bytes, offsetof(IconDir, idCount));
    // Checked against the size of the span before any of the directory is asked for, so a count
    // the file cannot hold costs no read.
    if (!fits(bytes, sizeof(IconDir), count * sizeof(IconDirEntry)))
        return makeError("ICO: directory of " + std::to_string(count) + " entries is truncated");
    if (!arrived(need, sizeof(IconDir), count * sizeof(IconDirEntry))) return unread();
    std::vector<Entry> entries;
    std::string firstFault;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = sizeof(IconDir) + i * sizeof(IconDirEntry);
        Entry entry;
        entry.length = u32(bytes, at + offsetof(IconDirEntry, dwBytesInRes));
        entry.offset = u32(bytes, at + offsetof(IconDirEntry, dwImageOffset));
        if (!fits(bytes, entry.offset, entry.length) || entry.length < 16) {
            // Some writers give a size that runs past the end; the header decides then.
            if (entry.offset >= bytes.size()) {
                if (firstFault.empty()) firstFault = "entry " + std::to_string(i) + " lies outside the file";
                continue;
            }
            // With an offset of 1000 and a length of 5000 in a file of 4000 bytes, the entry
            // becomes the last 3000 bytes. A length under 16 is widened to the end in the same
            // way.
            entry.length = bytes.size() - entry.offset;
        }
        const Bytes data = bytes.subspan(entry.offset, entry.length);
        // Although data spans the entire entry, only this head has been asked for, so the header
        // parsing below must not look past it.
        if (!arrived(need, entry.offset, std::min(entry.length, kEntryHead))) return unread();
        if (isPng(data)) {
            entry.png = true;
            if (!pngHeader(data, entry)) {
                if (firstFault.empty()) firstFault = "entry " + std::to_string(i) + " has an unreadable PNG header";
                continue;
            }
        } else {
            // In this mode the height comes back as the rows of the colour bitmap alone: a stored
            // 64 gives 32, without the mask.
            auto info = dib::readInfo(data, {.mode = dib::Mode::IconEntry});
            if (!info) {
                if (firstFault.empty()) firstFault = "entry " + std::to_string(i) + ": " + info.error().message;
                continue;
            }
            entry.size = QSize(info->width, info->height);
            entry.depth = info->bitCount;
        }
        // Skipped entries leave no gap, so a position in this list need not be the entry's number
        // in the directory.
        entries.push_back(entry);
    }
    if (entries.empty()) return makeError("ICO: no readable entry" + (firstFault.empty() ? "" : " (" + firstFault + ")"));
    return entries;
}

// Picks the entry closest to 32 x 32, then the larger area, then the greater depth; on a full tie
// the earlier one stays. For example, 16 x 16 and 48 x 48 both lie 32 away, so 48 x 48 wins. An
// empty list gives 0, which is no valid index.
std::size_t bestEntry(const std::vector<Entry>& entries) {
    const auto distance = [](const Entry& e) { return std::abs(e.size.width() - 32) + std::abs(e.size.height() - 32); };
    std::size_t best = 0;
    for (std::size_t i = 1; i < entries.size(); ++i) {
        const Entry& a = entries[i];
        const Entry& b = entries[best];
        const int da = distance(a);
        const int db = distance(b);
        // Entries reach 65535 x 65535: the area needs more than an int.
        const std::int64_t areaA = std::int64_t{a.size.width()} * a.size.height();
        const std::int64_t areaB = std::int64_t{b.size.width()} * b.size.height();
        if (da < db || (da == db && (areaA > areaB || (areaA == areaB && a.depth > b.depth)))) best = i;
    }
    return best;
}

Result<dib::Decoded> decodeEntry(std::span<const std::uint8_t> bytes, const Entry& entry, std::uint64_t maxImageBytes,
                                 const Need& need) {
    if (!fits(bytes, entry.offset, entry.length)) return makeError("ICO: entry lies outside the file");
    const Bytes data = bytes.subspan(entry.offset, entry.length);
    if (entry.png) {
        // Widened to 64 bits before multiplying: 65535 x 65535 at four bytes a pixel is about 17
        // billion.
        const std::uint64_t imageBytes = std::uint64_t{static_cast<unsigned>(entry.size.width())} *
                                         static_cast<unsigned>(entry.size.height()) * 4;
        // Refused on the header's size alone, before the rest of the entry is read or decoded.
        if (imageBytes > maxImageBytes)
            return makeError("ICO: PNG entry of " + std::to_string(entry.size.width()) + " x " +
                             std::to_string(entry.size.height()) + " is larger than the memory allows");
        if (!arrived(need, entry.offset, entry.length)) return unread();
        // The reader of PNG files, with its limits (text chunks passed over).
        auto decoded = png::decode(data, maxImageBytes);
        if (!decoded) return makeError("ICO: PNG entry cannot be decoded (" + decoded.error().message + ")");
        // Gives a PNG entry the same pixel format that dib::decode() returns, so callers handle
        // one kind.
        decoded->image.convertTo(QImage::Format_ARGB32);
        // The remaining fields keep their defaults; opaque being false claims nothing about the
        // pixels.
        return dib::Decoded{std::move(decoded->image), entry.depth};
    }
    // The whole entry before the decoder reads any of it: its palette, rows
    // and mask are read in no one order.
    if (!arrived(need, entry.offset, entry.length)) return unread();
    return dib::decode(data, {.mode = dib::Mode::IconEntry, .maxImageBytes = maxImageBytes});
}

// The choice rests on the headers alone: if the chosen entry then fails to decode, its error is
// the result and no other entry is tried.
Result<dib::Decoded> decode(std::span<const std::uint8_t> bytes, std::uint64_t maxImageBytes, const Need& need) {
    auto entries = readDirectory(bytes, need);
    if (!entries) return entries.error();
    return decodeEntry(bytes, (*entries)[bestEntry(*entries)], maxImageBytes, need);
}

}  // namespace kestrelle::picture::icon
