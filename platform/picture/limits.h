// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the picture engine may spend on one picture: the memory of its decoded
// image and the work of playing a metafile. A picture that needs more is
// refused before anything large is allocated or drawn.

#include <cstdint>

namespace kestrelle::picture {

// Largest decoded image on any machine: 256 Mi pixels of four bytes.
inline constexpr std::uint64_t kMaxImageBytes = 1ull << 30;

// Work units one metafile playback may spend. A unit is about one pixel
// filled; see metafile_budget.h for what each record costs.
inline constexpr std::uint64_t kMetafileWork = 1ull << 28;

struct Limits {
    std::uint64_t maxImageBytes = kMaxImageBytes;
    std::uint64_t metafileWork = kMetafileWork;

    // The limits for a picture about to be shown on this machine: the image
    // may take a third of the memory the process can still get (the program
    // keeps more than one copy of what it shows), never more than
    // kMaxImageBytes.
    static Limits forThisMachine();
};

// Bytes the process can still allocate: the least of the system's available
// memory, the room left under its control group's limit and the room left
// under its address-space and data limits. Unknown parts do not count.
std::uint64_t availableMemory();

}  // namespace kestrelle::picture
