// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Windows icon and cursor files: a directory of entries, each a packed DIB
// with its AND mask or a PNG stream.

#include "platform/common/result.h"
#include "platform/picture/dib.h"

#include <QSize>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace kestrelle::picture::icon {

// Asked, where the bytes are still arriving (a file read as they are
// needed), for [offset, offset + length) of them before any of it is read;
// false when they will never come (the decode then fails). Without it every
// byte given is there. Reading an icon then takes its directory, the head of
// each entry and the whole of the entry shown, not the whole file.
using Need = std::function<bool(std::size_t offset, std::size_t length)>;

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
Result<std::vector<Entry>> readDirectory(std::span<const std::uint8_t> bytes, const Need& need = {});

// The entry a 32 x 32 icon slot shows: the closest in size to 32 x 32, the
// larger on a tie, then the deepest colour.
std::size_t bestEntry(const std::vector<Entry>& entries);

// An entry whose image would take more than maxImageBytes is refused before
// it is decoded.
Result<dib::Decoded> decodeEntry(std::span<const std::uint8_t> bytes, const Entry& entry,
                                 std::uint64_t maxImageBytes = dib::kMaxPixels * 4, const Need& need = {});

// The directory, then the best entry.
Result<dib::Decoded> decode(std::span<const std::uint8_t> bytes, std::uint64_t maxImageBytes = dib::kMaxPixels * 4,
                            const Need& need = {});

}  // namespace kestrelle::picture::icon
