// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// GDI functions over the run time's device contexts: PatBlt, BitBlt and
// StretchBlt, clipped to the destination.

#include "platform/forms/handles.h"

#include <cstdint>

namespace kestrelle {

using forms::HDC;

inline constexpr std::uint32_t SRCCOPY = 0x00CC0020;
inline constexpr std::uint32_t PATCOPY = 0x00F00021;
inline constexpr std::uint32_t BLACKNESS = 0x00000042;
inline constexpr std::uint32_t WHITENESS = 0x00FF0062;

// PATCOPY fills with the context's brush (the surface's fill colour while its
// fill style is solid; a transparent fill style paints nothing); BLACKNESS and
// WHITENESS fill black and white. Returns nonzero when it drew.
int PatBlt(HDC dc, int x, int y, int width, int height, std::uint32_t rop);
// SRCCOPY from one context to another (or within one).
int BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, std::uint32_t rop);
// SRCCOPY with stretching, nearest neighbour (the default stretch mode).
int StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
               int srcHeight, std::uint32_t rop);

}  // namespace kestrelle
