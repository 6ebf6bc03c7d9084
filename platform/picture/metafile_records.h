// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The on-disk structures of a Windows metafile and the constants of its
// records, by the names the format gives them.

#include <QRgb>

#include <cstddef>
#include <cstdint>

namespace kestrelle::picture::wmf {

inline constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
inline constexpr std::size_t kPlaceableSize = 22;
inline constexpr std::size_t kHeaderSize = 18;

// The placeable header and METAHEADER, for their field names and sizes.
struct PlaceableHeader {
    std::uint32_t Key;
    std::uint16_t HWmf;
    std::int16_t Left, Top, Right, Bottom;
    std::uint16_t Inch;
    std::uint32_t Reserved;
    std::uint16_t Checksum;
} __attribute__((packed));
static_assert(sizeof(PlaceableHeader) == kPlaceableSize);

struct MetaHeader {
    std::uint16_t mtType;
    std::uint16_t mtHeaderSize;
    std::uint16_t mtVersion;
    std::uint32_t mtSize;
    std::uint16_t mtNoObjects;
    std::uint32_t mtMaxRecord;
    std::uint16_t mtNoParameters;
} __attribute__((packed));
static_assert(sizeof(MetaHeader) == kHeaderSize);

// One record as parsed: where its parameters are and which function it is.
struct Record {
    std::uint32_t offset;  // of the first parameter, in bytes
    std::uint32_t words;   // parameter words
    std::uint16_t function;
};

// Record functions.
enum : std::uint16_t {
    META_EOF = 0x0000,
    META_SAVEDC = 0x001E,
    META_REALIZEPALETTE = 0x0035,
    META_SETPALENTRIES = 0x0037,
    META_CREATEPALETTE = 0x00F7,
    META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103,
    META_SETROP2 = 0x0104,
    META_SETPOLYFILLMODE = 0x0106,
    META_SETTEXTCHAREXTRA = 0x0108,
    META_RESTOREDC = 0x0127,
    META_INVERTREGION = 0x012A,
    META_PAINTREGION = 0x012B,
    META_SELECTCLIPREGION = 0x012C,
    META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E,
    META_RESIZEPALETTE = 0x0139,
    META_DIBCREATEPATTERNBRUSH = 0x0142,
    META_DELETEOBJECT = 0x01F0,
    META_CREATEPATTERNBRUSH = 0x01F9,
    META_SETBKCOLOR = 0x0201,
    META_SETTEXTCOLOR = 0x0209,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_SETVIEWPORTORG = 0x020D,
    META_SETVIEWPORTEXT = 0x020E,
    META_OFFSETWINDOWORG = 0x020F,
    META_OFFSETVIEWPORTORG = 0x0211,
    META_LINETO = 0x0213,
    META_MOVETO = 0x0214,
    META_OFFSETCLIPRGN = 0x0220,
    META_FILLREGION = 0x0228,
    META_SELECTPALETTE = 0x0234,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_SCALEWINDOWEXT = 0x0410,
    META_SCALEVIEWPORTEXT = 0x0412,
    META_EXCLUDECLIPRECT = 0x0415,
    META_INTERSECTCLIPRECT = 0x0416,
    META_ELLIPSE = 0x0418,
    META_RECTANGLE = 0x041B,
    META_SETPIXEL = 0x041F,
    META_FRAMEREGION = 0x0429,
    META_ANIMATEPALETTE = 0x0436,
    META_TEXTOUT = 0x0521,
    META_POLYPOLYGON = 0x0538,
    META_ROUNDRECT = 0x061C,
    META_PATBLT = 0x061D,
    META_CREATEREGION = 0x06FF,
    META_ARC = 0x0817,
    META_PIE = 0x081A,
    META_CHORD = 0x0830,
    META_BITBLT = 0x0922,
    META_DIBBITBLT = 0x0940,
    META_EXTTEXTOUT = 0x0A32,
    META_STRETCHBLT = 0x0B23,
    META_DIBSTRETCHBLT = 0x0B41,
    META_SETDIBTODEV = 0x0D33,
    META_STRETCHDIB = 0x0F43,
};

// Map modes.
enum : int {
    MM_TEXT = 1,
    MM_LOMETRIC = 2,
    MM_HIMETRIC = 3,
    MM_LOENGLISH = 4,
    MM_HIENGLISH = 5,
    MM_TWIPS = 6,
    MM_ISOTROPIC = 7,
    MM_ANISOTROPIC = 8,
};

// Background modes.
enum : int { TRANSPARENT = 1, OPAQUE = 2 };

// Text alignment flags and ExtTextOut options.
enum : int { TA_UPDATECP = 1, TA_RIGHT = 2, TA_CENTER = 6, TA_BOTTOM = 8, TA_BASELINE = 24 };
enum : int { ETO_OPAQUE = 2, ETO_CLIPPED = 4 };

// Binary raster operations (SetROP2): how the pen and brush meet what is there.
enum : int {
    R2_BLACK = 1,
    R2_NOTMERGEPEN = 2,
    R2_MASKNOTPEN = 3,
    R2_NOTCOPYPEN = 4,
    R2_MASKPENNOT = 5,
    R2_NOT = 6,
    R2_XORPEN = 7,
    R2_NOTMASKPEN = 8,
    R2_MASKPEN = 9,
    R2_NOTXORPEN = 10,
    R2_NOP = 11,
    R2_MERGENOTPEN = 12,
    R2_COPYPEN = 13,
    R2_MERGEPENNOT = 14,
    R2_MERGEPEN = 15,
    R2_WHITE = 16,
};

// Ternary raster operations (the blits), by their index byte.
enum : unsigned {
    BLACKNESS = 0x00,
    NOTSRCERASE = 0x11,
    NOTSRCCOPY = 0x33,
    SRCERASE = 0x44,
    DSTINVERT = 0x55,
    PATINVERT = 0x5A,
    SRCINVERT = 0x66,
    SRCAND = 0x88,
    DSTCOPY = 0xAA,  // the destination unchanged
    MERGEPAINT = 0xBB,
    SRCCOPY = 0xCC,
    SRCPAINT = 0xEE,
    PATCOPY = 0xF0,
    WHITENESS = 0xFF,
};
inline constexpr std::uint32_t kSrcCopyRop = 0x00CC0020;
inline constexpr unsigned ropIndex(std::uint32_t rop) { return (rop >> 16) & 0xFF; }

// Pen styles (the low bits), end caps and joins.
enum : unsigned { PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5 };
enum : unsigned { PS_ENDCAP_SQUARE = 0x100, PS_ENDCAP_FLAT = 0x200, PS_JOIN_BEVEL = 0x1000, PS_JOIN_MITER = 0x2000 };
// Brush styles.
enum : unsigned { BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2 };
// Polygon fill modes.
enum : int { ALTERNATE = 1, WINDING = 2 };
// Colour usage of a DIB: RGB colours or indices into the selected palette.
enum : unsigned { DIB_RGB_COLORS = 0, DIB_PAL_COLORS = 1 };

// A COLORREF: red in the low byte; a high byte of 1 makes it a palette index.
inline QRgb plainColour(std::uint32_t ref) {
    return qRgb(static_cast<int>(ref & 0xFF), static_cast<int>((ref >> 8) & 0xFF), static_cast<int>((ref >> 16) & 0xFF));
}

}  // namespace kestrelle::picture::wmf
