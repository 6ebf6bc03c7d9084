// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A GIF's first frame, walked without decoding it: the screen descriptor,
// the colour tables and extensions passed by their sizes, and the frame's
// LZW codes followed through their data sub-blocks, counting the pixels
// they give (each code gives the length of its string, which the code
// table keeps; no pixel is made). Qt's reader shows a frame whose codes end
// early, or whose data is cut, with the rest left as background; a frame
// whose codes give fewer pixels than the frame has is refused instead.

#include <QSize>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kestrelle::picture::gif {

struct FirstFrame {
    QSize screen;                // the logical screen
    QSize size;                  // the frame's own width and height
    bool whole = false;          // its data is all there and its codes give every pixel
    std::uint64_t pixels = 0;    // what its codes give, up to the frame's area
    std::size_t end = 0;         // the offset just past its data's terminator
    // The offset of the packed flags of the graphic control extension that
    // applies to the frame, when there is one (bits 2-4: its disposal).
    std::optional<std::size_t> controlFlags;
};

FirstFrame walk(std::span<const std::uint8_t> bytes);

// The disposal method that asks a reader to keep a copy of what the frame
// covers until the next frame is drawn.
inline constexpr unsigned kRestorePrevious = 3;

}  // namespace kestrelle::picture::gif
