// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Windows icon and cursor files: a directory of entries, each a packed DIB
// with its AND mask or a PNG stream.

#include "platform/common/result.h"
#include "platform/picture/dib.h"

#include <QSize>

#include <cstdint>
#include <span>
#include <vector>

namespace kestrelle::picture::icon {

struct Entry {
    QSize size;          // from the entry's own header, not the directory's byte fields
    int depth = 0;       // bits per pixel of the entry
    bool png = false;
    std::size_t offset = 0;
    std::size_t length = 0;
};

bool looksLikeIcon(std::span<const std::uint8_t> bytes);

// The directory, with every entry's header checked; entries whose data lies
// outside the file or whose header is unreadable are left out.
Result<std::vector<Entry>> readDirectory(std::span<const std::uint8_t> bytes);

// The entry a 32 x 32 icon slot shows: the closest in size to 32 x 32, the
// larger on a tie, then the deepest colour.
std::size_t bestEntry(const std::vector<Entry>& entries);

// An entry whose image would take more than maxImageBytes is refused before
// it is decoded.
Result<dib::Decoded> decodeEntry(std::span<const std::uint8_t> bytes, const Entry& entry,
                                 std::uint64_t maxImageBytes = dib::kMaxPixels * 4);

// The directory, then the best entry.
Result<dib::Decoded> decode(std::span<const std::uint8_t> bytes, std::uint64_t maxImageBytes = dib::kMaxPixels * 4);

}  // namespace kestrelle::picture::icon
