// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a stored row of a picture goes once the picture is turned upright
// as its orientation says (EXIF's orientation and TIFF's Orientation tag
// number the eight the same way: 1 upright, 2 mirrored, 3 turned half
// round, 4 flipped, 5 transposed, 6 to be turned a quarter clockwise, 7
// transverse, 8 to be turned a quarter anticlockwise). Decoders write each
// row, or a strip of rows, straight to its place, so a turn costs no second
// picture.

#include <cstddef>

namespace kestrelle::picture::orientation {

// 5 to 8 swap width and height.
constexpr bool transposes(int orientation) { return orientation >= 5 && orientation <= 8; }

// The stored rows land in the picture's memory in their own order (1, 2),
// in reverse (3, 4), or as columns (5 to 8).
constexpr bool rowsReversed(int orientation) { return orientation == 3 || orientation == 4; }

// Stored row y's first pixel, as an offset in bytes into the upright
// picture (width x height of the upright picture, rows `stride` bytes
// apart, four bytes a pixel), and the step from one of its pixels to the
// next.
struct Placement {
    std::ptrdiff_t start;
    std::ptrdiff_t step;
};

constexpr Placement place(int orientation, int y, int width, int height, std::ptrdiff_t stride) {
    constexpr std::ptrdiff_t px = 4;
    const std::ptrdiff_t w = width, h = height;
    switch (orientation) {
        case 2: return {y * stride + (w - 1) * px, -px};                // mirrored
        case 3: return {(h - 1 - y) * stride + (w - 1) * px, -px};      // half turn
        case 4: return {(h - 1 - y) * stride, px};                      // flipped
        case 5: return {y * px, stride};                                // transposed
        case 6: return {(w - 1 - y) * px, stride};                      // quarter turn clockwise
        case 7: return {(w - 1 - y) * px + (h - 1) * stride, -stride};  // transverse
        case 8: return {y * px + (h - 1) * stride, -stride};            // quarter turn anticlockwise
        default: return {y * stride, px};
    }
}

}  // namespace kestrelle::picture::orientation
