// SPDX-License-Identifier: GPL-3.0-or-later
// The raster operations the program uses, as pixel work over QImage:
// PatBlt with PATCOPY and a solid brush, BitBlt with SRCCOPY and StretchBlt
// with SRCCOPY in the default (colour) stretch mode, which is nearest
// neighbour.
//
// Pixel layouts. The destination must be QImage::Format_RGB32 or
// QImage::Format_ARGB32; any other destination (or a null one) is left as it
// is and nothing happens. A source in one of those two formats is read
// directly; a source in any other format is first converted to the
// destination's format (correct, but a copy: keep sources 32-bit where speed
// matters). Copying into an RGB32 destination always writes opaque pixels
// (alpha 0xFF), as that format requires; an ARGB32 destination receives the
// source's alpha (or the brush's, for patBlt) unchanged.
//
// Clipping. Every operation is clipped to the destination image, and the
// copies also to the source image. Any int arguments are safe, including
// negative positions, zero, negative and huge sizes: nothing outside either
// image is read or written. Destination pixels whose source pixel would lie
// outside the source image are left as the destination had them.
//
// Sizes. patBlt and bitBlt draw nothing when the width or height is zero or
// negative. stretchBlt mirrors for negative sizes (see below) and draws
// nothing when any size is zero.
#pragma once

#include <QImage>
#include <QRgb>

namespace kestrelle::gdi {

// Fills the rectangle x, y, width × height of dst with color (PATCOPY with a
// solid brush). On an RGB32 destination the colour's alpha is ignored and the
// pixels are opaque.
void patBlt(QImage& dst, int x, int y, int width, int height, QRgb color);

// Copies the width × height area of src at srcX, srcY to dst at x, y
// (SRCCOPY). dst and src may be the same image, or images over overlapping
// memory: the copy then behaves like memmove, as if the source had been read
// completely before anything was written.
void bitBlt(QImage& dst, int x, int y, int width, int height, const QImage& src, int srcX, int srcY);

// Copies the srcWidth × srcHeight area of src at srcX, srcY into the
// width × height area of dst at x, y, resampled by nearest neighbour
// (SRCCOPY in the colour stretch mode).
//
// Sample mapping. Along each axis, with destination extent D = |width| and
// source extent S = |srcWidth|, destination pixel i (0 ≤ i < D, counted from
// the area's low edge) takes source pixel ceil((i + 0.5) · S / D) − 1: the
// centre of the destination pixel is mapped into the source area and the
// source pixel under it is taken; a centre falling exactly on the boundary
// between two source pixels takes the lower one. This is evaluated exactly in
// integers, as ((2i + 1) · S − 1) div (2D). Up-scaling by an integer factor
// repeats each source pixel exactly that many times; halving takes pixels
// 0, 2, 4, …. QImage::scaled, QPainter without smooth transforms and pixman's
// nearest filter use the same centre mapping, but in 16.16 fixed point, so on
// large up-scales their rounding drifts by a pixel here and there.
//
// Mirroring. A negative extent describes the area [pos + extent, pos) and
// flips that axis, as classic GDI did: when exactly one of width and
// srcWidth is negative, the result is the left-right mirror of the unmirrored
// copy into the same pixels (likewise for heights and top-bottom).
//
// dst and src may be the same image; the source area is then read as it was
// before the call.
void stretchBlt(QImage& dst, int x, int y, int width, int height, const QImage& src, int srcX, int srcY,
                int srcWidth, int srcHeight);

}  // namespace kestrelle::gdi
