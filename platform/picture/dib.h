// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The device-independent bitmap parser shared by bitmap files, headerless
// DIBs, icon entries and the bitmaps embedded in metafiles. It runs in stages
// (file header, info header, bit-field masks, palette, pixels); readInfo()
// stops after the palette is located, so asking for the size stays cheap.

#include "platform/common/result.h"

#include <QImage>
#include <QRgb>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace kestrelle::picture::dib {

// Largest picture accepted, in pixels (width times height).
inline constexpr std::uint64_t kMaxPixels = 256ull * 1024 * 1024;
// Widest picture accepted: QImage computes a row's bits in an int.
inline constexpr std::int32_t kMaxWidth = (INT32_MAX - 31) / 32;
// An RLE stream fills at most 255 pixels with each two bytes. A picture
// larger than this many pixels for each byte of its stream is refused
// rather than allocated: nothing could fill it.
inline constexpr std::uint64_t kRlePixelsPerByte = 256;
// Below this many pixels an RLE picture is accepted whatever its stream.
inline constexpr std::uint64_t kRleFreePixels = 4ull * 1024 * 1024;

enum class Mode {
    File,       // BITMAPFILEHEADER ("BM") followed by the info header
    Packed,     // info header, masks, palette and pixels back to back
    IconEntry,  // packed, twice the height: colour bitmap then the 1-bit AND mask
};

enum Compression : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kJpeg = 4,  // OS/2 headers: 24-bit RLE
    kPng = 5,
    kAlphaBitFields = 6,
};

// The header fields after normalising the header forms (OS/2 core, OS/2 2.x,
// Windows 40/52/56/108/124 bytes).
struct Info {
    std::uint32_t headerSize = 0;
    bool os2 = false;            // 12-byte core header or an OS/2 2.x header
    std::int32_t width = 0;
    std::int32_t height = 0;     // rows of the colour bitmap, always positive
    bool topDown = false;
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t sizeImage = 0;
    std::uint32_t clrUsed = 0;
    std::uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
    std::size_t paletteOffset = 0;   // from the start of the bytes given
    std::uint32_t paletteEntries = 0;  // entries read (at most 2^bitCount for indexed pictures)
    std::uint32_t paletteEntrySize = 4;
    std::size_t pixelOffset = 0;
};

struct Options {
    Mode mode = Mode::File;
    // Colour tables holding 16-bit indices into a logical palette (a metafile's
    // DIB_PAL_COLORS) are resolved through this palette.
    bool paletteIndices = false;
    std::span<const QRgb> logicalPalette = {};
    // The decoded image may take at most this many bytes (four a pixel).
    std::uint64_t maxImageBytes = kMaxPixels * 4;
    // Large pictures get a mapping of their own (image_memory.h);
    // false puts them on QImage's heap like small ones (for measuring).
    bool ownMapping = true;
    // Asked, where the bytes are still arriving (a file read as it is
    // decoded), for [0, end) before the decoder reads any of it; returns how
    // many bytes from the start are there, fewer than asked when the rest
    // will never come (the decode then fails). Without it every byte given
    // is there.
    std::function<std::size_t(std::size_t end)> need = {};
    // Told which bytes (offset and length in the bytes given) the decoder
    // has read for the last time, so a caller that owns them can let their
    // memory go while a large picture is still being decoded.
    std::function<void(std::size_t, std::size_t)> consumed = {};
};

struct Decoded {
    QImage image;  // QImage::Format_ARGB32, not premultiplied
    int depth = 0;
    bool topDown = false;  // rows were stored top row first
    // Every pixel's alpha is 255, as the decoder knows from how it decoded
    // them (false says nothing: the image may still be opaque).
    bool opaque = false;
};

// Stages up to the palette: every header field checked, nothing allocated.
Result<Info> readInfo(std::span<const std::uint8_t> bytes, const Options& options = {});

// The whole picture. Pixels that an RLE stream leaves unset and icon pixels
// whose AND-mask bit is set come out with alpha 0. An alpha channel that is 0
// in every pixel carries nothing (writers that do not use it leave it 0): the
// picture is opaque then.
Result<Decoded> decode(std::span<const std::uint8_t> bytes, const Options& options = {});

// Whether the bytes start like an info header (for telling a headerless DIB by content).
bool looksLikePackedDib(std::span<const std::uint8_t> bytes);

}  // namespace kestrelle::picture::dib
