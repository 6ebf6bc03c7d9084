// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// JPEG through libjpeg-turbo, under limits of its own beside the engine's:
//  - the marker segments must run to an end-of-image marker, the scans
//    must bring every coefficient of every component down to its last bit,
//    and a file whose data runs out inside a scan, or is damaged there
//    (a restart marker out of its place, a code no table has), is refused,
//    although libjpeg would only warn and fill the rest with grey;
//  - at most kMaxScans scans, and at most kMaxScanWork blocks decoded over
//    all scans together (a progressive file can repeat its scans over the
//    whole picture thousands of times), both counted from the markers
//    before anything is decoded;
//  - the memory it works in is counted with the result: the coefficients
//    of the whole picture for a progressive or multi-scan file, laid out in
//    the picture's own memory where its rows leave room
//    (jpeg_coefficients.h), so only what does not fit there counts.
// The picture comes out turned as its EXIF orientation says (each strip of
// rows is written straight to its place, so a turn costs no second image)
// and its colours converted from its ICC profile to sRGB.

#include "platform/common/result.h"

#include <QImage>

#include <cstdint>
#include <span>

namespace kestrelle::picture::jpeg {

inline constexpr std::uint64_t kMaxScans = 1000;
// Blocks of 8 x 8 samples decoded over every scan together. Each costs
// about 23 ns here even when a scan carries next to nothing for it (2^27 of
// them, 1,000 scans over a 2896-square picture, took 3.0 s), so this keeps
// the scans of any file within a second. libjpeg's own ten progressive
// scans of the largest picture, 16384 square at 4:2:0, cover exactly this.
inline constexpr std::uint64_t kMaxScanWork = 1ull << 25;

// What the marker walk finds, without decoding anything.
struct Markers {
    bool complete = false;            // the segments run to an end-of-image marker
    bool everyCoefficient = false;    // the scans bring each coefficient of each component to its last bit
    std::uint64_t scans = 0;          // start-of-scan markers
    std::uint64_t scanWork = 0;       // blocks the scans cover, added over the scans
    std::uint64_t savedBytes = 0;     // APP1 and APP2 segments (EXIF, ICC), which the decode keeps
};
Markers walk(std::span<const std::uint8_t> bytes);

struct Decoded {
    QImage image;   // Format_RGB32
    int depth = 0;  // 8 for grey, 24 for colour
};

// The error message starts with "JPEG: ".
Result<Decoded> decode(std::span<const std::uint8_t> bytes, std::uint64_t maxImageBytes);

}  // namespace kestrelle::picture::jpeg
