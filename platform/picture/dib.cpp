// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/dib.h"

#include "platform/picture/byte_reader.h"
#include "platform/picture/image_memory.h"
#include "platform/picture/jpeg_reader.h"
#include "platform/picture/png_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace kestrelle::picture::dib {

namespace {

using detail::Bytes;
using detail::fits;
using detail::i16;
using detail::i32;
using detail::u16;
using detail::u32;

// The on-disk structures, for their field names and sizes; the reads below go
// field by field (offsetof) because they are packed and unaligned.
struct BitmapFileHeader {
    std::uint16_t bfType;
    std::uint32_t bfSize;
    std::uint16_t bfReserved1;
    std::uint16_t bfReserved2;
    std::uint32_t bfOffBits;
} __attribute__((packed));
static_assert(sizeof(BitmapFileHeader) == 14);

// OS/2 1.x.
struct BitmapCoreHeader {
    std::uint32_t bcSize;
    std::uint16_t bcWidth;
    std::uint16_t bcHeight;
    std::uint16_t bcPlanes;
    std::uint16_t bcBitCount;
};
static_assert(sizeof(BitmapCoreHeader) == 12);

// Windows 3, and the first 40 bytes of an OS/2 2.x header.
struct BitmapInfoHeader {
    std::uint32_t biSize;
    std::int32_t biWidth;
    std::int32_t biHeight;
    std::uint16_t biPlanes;
    std::uint16_t biBitCount;
    std::uint32_t biCompression;
    std::uint32_t biSizeImage;
    std::int32_t biXPelsPerMeter;
    std::int32_t biYPelsPerMeter;
    std::uint32_t biClrUsed;
    std::uint32_t biClrImportant;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

// Windows 95. The 52- and 56-byte headers some writers use end after
// bV4BlueMask and bV4AlphaMask; BITMAPV5HEADER adds colour-profile fields
// that are not read.
struct BitmapV4Header {
    BitmapInfoHeader info;
    std::uint32_t bV4RedMask;
    std::uint32_t bV4GreenMask;
    std::uint32_t bV4BlueMask;
    std::uint32_t bV4AlphaMask;
    std::uint32_t bV4CSType;
    std::int32_t bV4Endpoints[9];
    std::uint32_t bV4GammaRed;
    std::uint32_t bV4GammaGreen;
    std::uint32_t bV4GammaBlue;
};
static_assert(sizeof(BitmapV4Header) == 108);

const char* prefix(Mode mode) {
    switch (mode) {
        case Mode::File: return "BMP: ";
        case Mode::Packed: return "DIB: ";
        case Mode::IconEntry: return "ICO: ";
    }
    return "BMP: ";
}

Error fail(Mode mode, const std::string& what) { return makeError(prefix(mode) + what); }

bool knownHeaderSize(std::uint32_t size) {
    if (size == 12 || size == 40 || size == 52 || size == 56 || size == 108 || size == 124) return true;
    // OS/2 2.x headers may be cut after any of their fields: 16 to 64 bytes.
    return size >= 16 && size <= 64 && size % 2 == 0;
}

bool windowsHeaderSize(std::uint32_t size) {
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

bool contiguous(std::uint32_t mask) {
    if (mask == 0) return true;
    // Shifted down to bit 0, an unbroken run of ones shares no bit with its successor: 0x7C00
    // becomes 0x1F, and 0x1F & 0x20 is 0. For 0x5 the result is 5 & 6 = 4, so it is refused. A
    // full 32-bit mask wraps to 0 and passes.
    const std::uint32_t shifted = mask >> std::countr_zero(mask);
    return (shifted & (shifted + 1)) == 0;
}

// One colour channel of a bit-field pixel, scaled to 0..255 with rounding.
class Channel {
public:
    explicit Channel(std::uint32_t mask) : mask_(mask) {
        if (mask == 0) return;
        shift_ = std::countr_zero(mask);
        const int bits = std::popcount(mask);
        max_ = (std::uint64_t{1} << bits) - 1;
        // Up to 16 bits, a table of at most 65536 values saves the division for each pixel; wider
        // masks leave it empty, and operator() scales directly.
        if (bits <= 16) {
            table_.resize(static_cast<std::size_t>(max_) + 1);
            for (std::uint64_t v = 0; v <= max_; ++v) table_[v] = scale(v);
        }
    }
    bool present() const { return mask_ != 0; }
    std::uint8_t operator()(std::uint32_t pixel) const {
        if (mask_ == 0) return 0;
        const std::uint32_t v = (pixel & mask_) >> shift_;
        return table_.empty() ? scale(v) : table_[v];
    }

private:
    // Adding half of max_ rounds to the nearest value: for 5 bits, 16 gives (4080 + 15) / 31 =
    // 132. The 64-bit product cannot overflow for a 32-bit value.
    std::uint8_t scale(std::uint64_t v) const { return static_cast<std::uint8_t>((v * 255 + max_ / 2) / max_); }
    std::uint32_t mask_;
    int shift_ = 0;
    std::uint64_t max_ = 1;
    std::vector<std::uint8_t> table_;
};

// Rounds the row up to whole 32-bit words: width 5 at 24 bits is 120 bits, hence 4 words or 16
// bytes; width 5 at 1 bit takes 4 bytes.
std::uint64_t rowStride(std::uint64_t width, std::uint64_t bits) { return ((width * bits + 31) / 32) * 4; }

std::string megabytes(std::uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB"; }

// What the header stages pass on besides the Info they fill.
struct Layout {
    std::size_t infoStart = 0;       // where the info header begins
    std::uint32_t bfOffBits = 0;     // the file header's pixel offset (Mode::File)
    std::int64_t storedHeight = 0;   // the height as stored: negative top-down, doubled in icons
};

// Stage 1: the file header, in Mode::File.
Status readFileHeader(Bytes bytes, Mode mode, Layout& layout) {
    if (mode != Mode::File) return Status::success();
    if (bytes.size() < sizeof(BitmapFileHeader) + 4)
        return fail(mode, "file of " + std::to_string(bytes.size()) + " bytes is too short");
    if (bytes[0] != 'B' || bytes[1] != 'M') return fail(mode, "no \"BM\" signature");
    layout.bfOffBits = u32(bytes, offsetof(BitmapFileHeader, bfOffBits));
    layout.infoStart = sizeof(BitmapFileHeader);
    return Status::success();
}

// Stage 2: the info header's fields, in whichever of its forms.
Status readInfoHeader(Bytes bytes, Mode mode, Layout& layout, Info& info) {
    if (!fits(bytes, layout.infoStart, 4)) return fail(mode, "truncated before the info header");
    info.headerSize = u32(bytes, layout.infoStart);
    if (!knownHeaderSize(info.headerSize)) return fail(mode, "unknown info header size " + std::to_string(info.headerSize));
    if (!fits(bytes, layout.infoStart, info.headerSize)) return fail(mode, "info header truncated");
    const Bytes h = bytes.subspan(layout.infoStart, info.headerSize);
    if (info.headerSize == sizeof(BitmapCoreHeader)) {
        info.os2 = true;
        info.width = u16(h, offsetof(BitmapCoreHeader, bcWidth));
        layout.storedHeight = u16(h, offsetof(BitmapCoreHeader, bcHeight));
        info.planes = u16(h, offsetof(BitmapCoreHeader, bcPlanes));
        info.bitCount = u16(h, offsetof(BitmapCoreHeader, bcBitCount));
        return Status::success();
    }
    info.os2 = !windowsHeaderSize(info.headerSize);
    info.width = i32(h, offsetof(BitmapInfoHeader, biWidth));
    layout.storedHeight = i32(h, offsetof(BitmapInfoHeader, biHeight));
    info.planes = u16(h, offsetof(BitmapInfoHeader, biPlanes));
    info.bitCount = u16(h, offsetof(BitmapInfoHeader, biBitCount));
    // OS/2 2.x headers may end before any of these.
    const auto field = [&](std::size_t at) { return at + 4 <= info.headerSize ? u32(h, at) : 0u; };
    info.compression = field(offsetof(BitmapInfoHeader, biCompression));
    info.sizeImage = field(offsetof(BitmapInfoHeader, biSizeImage));
    info.clrUsed = field(offsetof(BitmapInfoHeader, biClrUsed));
    return Status::success();
}

// Stage 2, checked: planes, width and height, and the picture's size.
Status checkDimensions(Mode mode, const Layout& layout, Info& info) {
    if (info.planes != 1) return fail(mode, "planes " + std::to_string(info.planes) + ", expected 1");
    if (info.width <= 0) return fail(mode, "width " + std::to_string(info.width));
    if (info.width > kMaxWidth)
        return fail(mode, "width " + std::to_string(info.width) + " is more than the widest picture, " + std::to_string(kMaxWidth));
    std::int64_t height = layout.storedHeight;
    if (height == 0) return fail(mode, "height 0");
    info.topDown = height < 0;
    if (info.topDown) height = -height;
    if (mode == Mode::IconEntry) {
        if (info.topDown) return fail(mode, "top-down icon bitmap");
        height /= 2;
        if (height == 0) return fail(mode, "icon bitmap height 0");
    }
    if (height > INT32_MAX) return fail(mode, "height out of range");
    info.height = static_cast<std::int32_t>(height);
    const std::uint64_t pixels = static_cast<std::uint64_t>(info.width) * static_cast<std::uint64_t>(info.height);
    if (pixels > kMaxPixels)
        return fail(mode, std::to_string(info.width) + " x " + std::to_string(info.height) + " is over the size limit");
    return Status::success();
}

// Stage 2, checked: the compression and the depth it goes with.
Status checkCompression(Mode mode, const Info& info) {
    const std::uint32_t c = info.compression;
    const std::uint16_t bpp = info.bitCount;
    if (info.os2 && (c == kBitFields || c == kJpeg))
        return fail(mode, c == kBitFields ? "OS/2 Huffman compression is not supported" : "OS/2 24-bit RLE is not supported");
    switch (c) {
        case kRgb:
            if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
                return fail(mode, std::to_string(bpp) + " bits per pixel");
            return Status::success();
        case kRle8:
        case kRle4:
            if (bpp != (c == kRle8 ? 8 : 4))
                return fail(mode, "RLE" + std::to_string(c == kRle8 ? 8 : 4) + " with " + std::to_string(bpp) + " bits per pixel");
            if (info.topDown) return fail(mode, "top-down RLE bitmap");
            if (mode == Mode::IconEntry) return fail(mode, "compressed icon bitmap");
            return Status::success();
        case kBitFields:
        case kAlphaBitFields:
            if (bpp != 16 && bpp != 32) return fail(mode, "bit fields with " + std::to_string(bpp) + " bits per pixel");
            return Status::success();
        case kJpeg:
        case kPng:
            if (mode == Mode::IconEntry) return fail(mode, "compressed icon bitmap");
            return Status::success();
        default: return fail(mode, "compression " + std::to_string(c));
    }
}

// Stage 3: the bit-field masks, in a header of 52 bytes or more, or just
// after a 40-byte one (then the palette begins after them); the default
// masks of 16- and 32-bit pictures without them.
Status readMasks(Bytes bytes, Mode mode, const Layout& layout, Info& info) {
    const std::uint32_t c = info.compression;
    info.paletteOffset = layout.infoStart + info.headerSize;
    if (c != kBitFields && c != kAlphaBitFields) {
        if (info.bitCount == 16) {
            info.redMask = 0x7C00, info.greenMask = 0x03E0, info.blueMask = 0x001F;
        } else if (info.bitCount == 32) {
            info.redMask = 0xFF0000, info.greenMask = 0xFF00, info.blueMask = 0xFF;
            if (mode == Mode::IconEntry) info.alphaMask = 0xFF000000;
        }
        return Status::success();
    }
    if (info.headerSize >= offsetof(BitmapV4Header, bV4AlphaMask)) {
        const Bytes h = bytes.subspan(layout.infoStart, info.headerSize);
        info.redMask = u32(h, offsetof(BitmapV4Header, bV4RedMask));
        info.greenMask = u32(h, offsetof(BitmapV4Header, bV4GreenMask));
        info.blueMask = u32(h, offsetof(BitmapV4Header, bV4BlueMask));
        if (info.headerSize >= offsetof(BitmapV4Header, bV4CSType)) info.alphaMask = u32(h, offsetof(BitmapV4Header, bV4AlphaMask));
    } else {
        const std::size_t at = info.paletteOffset;
        const std::size_t count = c == kAlphaBitFields ? 4 : 3;
        if (!fits(bytes, at, count * 4)) return fail(mode, "bit-field masks truncated");
        info.redMask = u32(bytes, at);
        info.greenMask = u32(bytes, at + 4);
        info.blueMask = u32(bytes, at + 8);
        if (count == 4) info.alphaMask = u32(bytes, at + 12);
        info.paletteOffset += count * 4;
    }
    for (const std::uint32_t m : {info.redMask, info.greenMask, info.blueMask, info.alphaMask})
        if (!contiguous(m)) return fail(mode, "bit-field mask is not contiguous");
    return Status::success();
}

// Stage 4: the palette's size and where the pixels begin.
Status locatePalette(Bytes bytes, const Options& options, const Layout& layout, Info& info) {
    const Mode mode = options.mode;
    const std::uint16_t bpp = info.bitCount;
    info.paletteEntrySize = options.paletteIndices ? 2 : info.headerSize == sizeof(BitmapCoreHeader) ? 3 : 4;
    std::uint64_t declared = info.clrUsed;
    if (bpp <= 8 && bpp > 0 && (declared == 0 || info.headerSize == sizeof(BitmapCoreHeader))) declared = std::uint64_t{1} << bpp;
    if (declared > 65536 || !fits(bytes, info.paletteOffset, 0))
        return fail(mode, "palette of " + std::to_string(declared) + " colours");
    if (mode == Mode::File) {
        // An offset that points back into the headers is taken as "right after the palette".
        std::uint32_t bfOffBits = layout.bfOffBits;
        if (bfOffBits < info.paletteOffset)
            bfOffBits = static_cast<std::uint32_t>(info.paletteOffset + declared * info.paletteEntrySize);
        if (bfOffBits > bytes.size())
            return fail(mode, "pixel offset " + std::to_string(bfOffBits) + " outside the file");
        info.pixelOffset = bfOffBits;
        // A palette shorter than its depth calls for ends where the pixels begin.
        const std::uint64_t available = (bfOffBits - info.paletteOffset) / info.paletteEntrySize;
        if (bpp <= 8 && declared > available && available > 0 && info.clrUsed == 0) declared = available;
        if (declared > available) return fail(mode, "palette of " + std::to_string(declared) + " colours overlaps the pixels");
    } else {
        const std::uint64_t available = (bytes.size() - info.paletteOffset) / info.paletteEntrySize;
        if (declared > available) return fail(mode, "palette of " + std::to_string(declared) + " colours runs past the data");
        info.pixelOffset = info.paletteOffset + static_cast<std::size_t>(declared) * info.paletteEntrySize;
    }
    info.paletteEntries = bpp <= 8 && bpp > 0
                              ? static_cast<std::uint32_t>(std::min<std::uint64_t>(declared, std::uint64_t{1} << bpp))
                              : 0;
    return Status::success();
}

}  // namespace

bool looksLikePackedDib(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 16) return false;
    const std::uint32_t size = u32(bytes, 0);
    if (!knownHeaderSize(size) || !fits(bytes, 0, size)) return false;
    const std::uint16_t planes =
        size == sizeof(BitmapCoreHeader) ? u16(bytes, offsetof(BitmapCoreHeader, bcPlanes)) : u16(bytes, offsetof(BitmapInfoHeader, biPlanes));
    return planes == 1;
}

Result<Info> readInfo(std::span<const std::uint8_t> bytes, const Options& options) {
    const Mode mode = options.mode;
    Layout layout;
    Info info;
    if (Status s = readFileHeader(bytes, mode, layout); !s) return s.error();
    if (Status s = readInfoHeader(bytes, mode, layout, info); !s) return s.error();
    if (Status s = checkDimensions(mode, layout, info); !s) return s.error();
    if (Status s = checkCompression(mode, info); !s) return s.error();
    if (Status s = readMasks(bytes, mode, layout, info); !s) return s.error();
    if (Status s = locatePalette(bytes, options, layout, info); !s) return s.error();
    return info;
}

namespace {

struct Palette {
    std::array<QRgb, 256> colours;
};

Palette readPalette(Bytes bytes, const Info& info, const Options& options) {
    Palette p;
    p.colours.fill(qRgb(0, 0, 0));  // indices past the palette show black
    for (std::uint32_t i = 0; i < info.paletteEntries; ++i) {
        const std::size_t at = info.paletteOffset + std::size_t{i} * info.paletteEntrySize;
        if (options.paletteIndices) {
            const std::uint16_t index = u16(bytes, at);
            p.colours[i] = index < options.logicalPalette.size() ? options.logicalPalette[index] : qRgb(0, 0, 0);
        } else {
            // The file stores blue, green, red; a fourth byte, where present, is stepped over
            // through paletteEntrySize.
            p.colours[i] = qRgb(bytes[at + 2], bytes[at + 1], bytes[at]);
        }
    }
    return p;
}

int imageRow(const Info& info, std::int64_t fileRow) {
    return static_cast<int>(info.topDown ? fileRow : info.height - 1 - fileRow);
}

QRgb* rowOf(QImage& image, const Info& info, std::int64_t fileRow) {
    return reinterpret_cast<QRgb*>(image.scanLine(imageRow(info, fileRow)));
}

// A row about to be written for the first time, its memory made ready.
QRgb* newRow(NewImage& memory, const Info& info, std::int64_t fileRow) {
    memory.prepare(imageRow(info, fileRow));
    return rowOf(memory.image(), info, fileRow);
}

// 32-bit pixels whose channels are the bytes they are in a QRgb, alpha or
// none, on a machine that stores them as the file does.
bool wholeBytes(const Info& info) {
    return std::endian::native == std::endian::little && info.bitCount == 32 && info.redMask == 0xFF0000u &&
           info.greenMask == 0xFF00u && info.blueMask == 0xFFu && (info.alphaMask == 0 || info.alphaMask == 0xFF000000u);
}

void decodeRow(const std::uint8_t* src, QRgb* dst, int width, const Info& info, const Palette& palette,
               const Channel* channels) {
    switch (info.bitCount) {
        case 1:
        case 2:
        case 4: {
            const int bits = info.bitCount;
            const int perByte = 8 / bits;
            const unsigned mask = (1u << bits) - 1;
            for (int x = 0; x < width; ++x) {
                const unsigned shift = static_cast<unsigned>(8 - bits * (x % perByte + 1));
                dst[x] = palette.colours[(src[x / perByte] >> shift) & mask];
            }
            break;
        }
        case 8:
            for (int x = 0; x < width; ++x) dst[x] = palette.colours[src[x]];
            break;
        case 24:
            for (int x = 0; x < width; ++x, src += 3)
                dst[x] = 0xFF000000u | (std::uint32_t{src[2]} << 16) | (std::uint32_t{src[1]} << 8) | src[0];
            break;
        case 32:
            if (wholeBytes(info)) {
                // Little-endian pixels of bytes B, G, R and A are QRgb already.
                std::memcpy(dst, src, static_cast<std::size_t>(width) * 4);
                if (info.alphaMask == 0)
                    for (int x = 0; x < width; ++x) dst[x] |= 0xFF000000u;
                break;
            }
            [[fallthrough]];
        case 16: {
            const Channel& r = channels[0];
            const Channel& g = channels[1];
            const Channel& b = channels[2];
            const Channel& a = channels[3];
            const bool wide = info.bitCount == 32;
            for (int x = 0; x < width; ++x) {
                const std::uint32_t v =
                    wide ? (std::uint32_t{src[0]} | (std::uint32_t{src[1]} << 8) | (std::uint32_t{src[2]} << 16) |
                            (std::uint32_t{src[3]} << 24))
                         : (std::uint32_t{src[0]} | (std::uint32_t{src[1]} << 8));
                src += wide ? 4 : 2;
                dst[x] = qRgba(r(v), g(v), b(v), a.present() ? a(v) : 255);
            }
            break;
        }
        default: break;
    }
}

// Whether [0, end) of the bytes is there to read (see Options::need).
bool arrived(const Options& options, std::size_t end) { return !options.need || options.need(end) >= end; }

Error unread(Mode mode) { return fail(mode, "the bytes could not be read"); }

// Plain rows, read once, in file order, each asked for before it is read: a
// caller that owns the bytes hears of each two megabytes done with (the
// headers and the palette with the first), and reads ahead only as far as
// the rows have come.
Status decodeRows(Bytes bytes, const Info& info, const Palette& palette, const Options& options, NewImage& memory) {
    const Channel channels[4] = {Channel(info.redMask), Channel(info.greenMask), Channel(info.blueMask),
                                 Channel(info.alphaMask)};
    const std::uint64_t stride = rowStride(static_cast<std::uint64_t>(info.width), info.bitCount);
    const std::uint8_t* base = bytes.data() + info.pixelOffset;
    constexpr std::uint64_t kReleaseStep = 2u << 20;
    std::uint64_t released = 0;  // from the start of the bytes
    std::uint64_t there = 0;     // how many bytes of rows have arrived
    for (std::int64_t r = 0; r < info.height; ++r) {
        const std::uint64_t done = static_cast<std::uint64_t>(r + 1) * stride;
        if (done > there) {
            if (!options.need) {
                there = stride * static_cast<std::uint64_t>(info.height);
            } else {
                const std::size_t have = options.need(static_cast<std::size_t>(info.pixelOffset + done));
                if (have < info.pixelOffset + done) return unread(options.mode);
                there = have - info.pixelOffset;
            }
        }
        decodeRow(base + static_cast<std::uint64_t>(r) * stride, newRow(memory, info, r), info.width, info, palette, channels);
        if (options.consumed && info.pixelOffset + done - released >= kReleaseStep) {
            options.consumed(released, info.pixelOffset + done - released);
            released = info.pixelOffset + done;
        }
    }
    return Status::success();
}

// RLE4 and RLE8: runs and literal groups; a run or group that passes the
// right edge is clipped there, and a stream that ends early keeps what it drew.
// The column stops counting at the right edge: past it nothing is drawn until
// the next line, however many runs and deltas a stream holds. The column only
// moves right and the row only down, so no pixel is set twice: the pixels set
// add up to the picture's exactly when none was skipped.
class RleDecoder {
public:
    RleDecoder(NewImage& memory, const Info& info, const Palette& palette)
        : memory_(memory), info_(info), palette_(palette), four_(info.compression == kRle4), row_(newRow(memory, info, 0)) {}

    // Decodes the stream; returns whether it set every pixel.
    bool decode(Bytes data) {
        const std::size_t end = data.size();
        std::size_t p = 0;
        while (p + 2 <= end && y_ < info_.height) {
            const unsigned count = data[p];
            const unsigned value = data[p + 1];
            p += 2;
            if (count > 0) {
                run(count, value);
            } else if (value == 0) {
                endOfLine();
            } else if (value == 1) {  // end of bitmap
                break;
            } else if (value == 2) {
                if (p + 2 > end) break;
                delta(data[p], data[p + 1]);
                p += 2;
            } else {  // literal group, padded to a 16-bit boundary
                const std::size_t bytes = four_ ? (value + 1) / 2 : value;
                if (p + bytes > end) break;
                literal(data.data() + p, value);
                p += (bytes + 1) & ~std::size_t{1};
            }
        }
        return set_ == static_cast<std::uint64_t>(info_.width) * static_cast<std::uint64_t>(info_.height);
    }

private:
    void run(unsigned count, unsigned value) {
        const int n = visible(count);
        if (four_) {
            const QRgb hi = palette_.colours[value >> 4];
            const QRgb lo = palette_.colours[value & 15];
            for (int i = 0; i < n; ++i) row_[x_ + i] = (i & 1) ? lo : hi;
        } else {
            std::fill_n(row_ + x_, n, palette_.colours[value]);
        }
        advance(count);
    }
    void literal(const std::uint8_t* src, unsigned count) {
        const int n = visible(count);
        for (int i = 0; i < n; ++i) {
            const unsigned index = four_ ? ((i & 1) ? (src[i / 2] & 15) : (src[i / 2] >> 4)) : src[i];
            row_[x_ + i] = palette_.colours[index];
        }
        advance(count);
    }
    void endOfLine() {
        x_ = 0;
        if (++y_ < info_.height) row_ = newRow(memory_, info_, y_);
    }
    void delta(unsigned dx, unsigned dy) {
        advance(dx);
        if (dy == 0) return;
        y_ += static_cast<int>(dy);
        if (y_ < info_.height) row_ = newRow(memory_, info_, y_);
    }
    // How many of `count` pixels from the column lie inside the row; they
    // are counted as set.
    int visible(unsigned count) {
        const int n = std::min<int>(static_cast<int>(count), info_.width - x_);
        set_ += static_cast<std::uint64_t>(n);
        return n;
    }
    void advance(unsigned by) { x_ = static_cast<int>(std::min<std::int64_t>(std::int64_t{x_} + by, info_.width)); }

    NewImage& memory_;
    const Info& info_;
    const Palette& palette_;
    const bool four_;
    int x_ = 0;
    int y_ = 0;
    QRgb* row_;
    std::uint64_t set_ = 0;
};

// Writers that do not use the alpha channel of a bit-field picture leave it
// 0 everywhere; such a picture is opaque (and true is returned). Alpha that
// varies is kept.
bool opaqueWhenAlphaUnused(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 0) return false;
    }
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) line[x] |= 0xFF000000u;
    }
    return true;
}

// The bytes of the RLE stream or of the embedded JPEG/PNG: from the pixel
// offset to the end, or fewer when the header says so.
Bytes compressedData(Bytes bytes, const Info& info) {
    // readInfo keeps pixelOffset within the data, so the length cannot wrap. A sizeImage larger
    // than what is left is ignored.
    std::size_t length = bytes.size() - info.pixelOffset;
    if (info.sizeImage != 0 && info.sizeImage < length) length = info.sizeImage;
    return bytes.subspan(info.pixelOffset, length);
}

Result<Decoded> decodeEmbedded(Bytes data, const Info& info, const Options& options) {
    const Mode mode = options.mode;
    // The readers of PNG and JPEG files, with their limits. They may spend
    // no more than the picture the header declares needs (with room for a
    // reader's working memory), so a stream claiming more is refused before
    // it is allocated.
    const std::uint64_t declared = std::uint64_t{static_cast<unsigned>(info.width)} * static_cast<unsigned>(info.height) * 4;
    const std::uint64_t allowed = std::min(options.maxImageBytes, declared * 3 + (4u << 20));
    auto decoded = info.compression == kPng ? png::decode(data, allowed) : [&]() -> Result<png::Decoded> {
        auto d = jpeg::decode(data, allowed);
        if (!d) return d.error();
        return png::Decoded{std::move(d->image), d->depth};
    }();
    if (!decoded) return fail(mode, "embedded " + decoded.error().message);
    QImage embedded = std::move(decoded->image);
    if (embedded.width() != info.width || embedded.height() != info.height)
        return fail(mode, "embedded image size differs from the header");
    embedded.convertTo(QImage::Format_ARGB32);
    return Decoded{std::move(embedded), decoded->depth, true};
}

// Icon entries: the AND mask over the colour bitmap.
Status applyAndMask(Bytes bytes, const Info& info, QImage& image) {
    const int w = info.width;
    const std::uint64_t colourBytes = rowStride(static_cast<std::uint64_t>(w), info.bitCount) * static_cast<std::uint64_t>(info.height);
    const std::uint64_t maskStride = rowStride(static_cast<std::uint64_t>(w), 1);
    const std::uint64_t maskOffset = info.pixelOffset + colourBytes;
    const bool haveMask = fits(bytes, maskOffset, maskStride * static_cast<std::uint64_t>(info.height));
    // 32-bit entries carry their transparency in alpha; the mask may be missing.
    if (!haveMask && info.bitCount != 32) return fail(Mode::IconEntry, "AND mask truncated");
    if (!haveMask) return Status::success();
    for (std::int64_t r = 0; r < info.height; ++r) {
        const std::uint8_t* m = bytes.data() + maskOffset + static_cast<std::uint64_t>(r) * maskStride;
        QRgb* line = rowOf(image, info, r);
        for (int x = 0; x < w; ++x)
            if (m[x / 8] & (0x80u >> (x % 8))) line[x] = 0;
    }
    return Status::success();
}

// Every header a bitmap can have, and the bit-field masks after them.
constexpr std::size_t kHeadBytes = 4096;

bool isRle(const Info& info) { return info.compression == kRle8 || info.compression == kRle4; }
bool isEmbedded(const Info& info) { return info.compression == kJpeg || info.compression == kPng; }

// Stage 5: what the pixels need, checked before anything is allocated, and
// the bytes they are read from there (a bitmap's plain rows are asked for
// later, as they are decoded).
Status checkPixels(Bytes bytes, const Info& info, const Options& options) {
    const Mode mode = options.mode;
    const std::uint64_t pixels = static_cast<std::uint64_t>(info.width) * static_cast<std::uint64_t>(info.height);
    const std::string dimensions = std::to_string(info.width) + " x " + std::to_string(info.height);
    if (pixels * 4 > options.maxImageBytes)
        return fail(mode, dimensions + " needs " + megabytes(pixels * 4) + ", more than the " +
                              megabytes(options.maxImageBytes) + " memory allows");
    const bool plainRows = !isRle(info) && !isEmbedded(info) && mode != Mode::IconEntry;
    const std::size_t paletteEnd = info.paletteOffset + std::size_t{info.paletteEntries} * info.paletteEntrySize;
    if (!arrived(options, plainRows ? paletteEnd : bytes.size())) return unread(mode);
    if (isEmbedded(info)) return Status::success();
    if (isRle(info)) {
        const std::uint64_t stream = compressedData(bytes, info).size();
        if (pixels > kRleFreePixels && pixels > stream * kRlePixelsPerByte)
            return fail(mode, "RLE data of " + std::to_string(stream) + " bytes cannot fill " + dimensions);
        return Status::success();
    }
    const std::uint64_t colourBytes = rowStride(static_cast<std::uint64_t>(info.width), info.bitCount) * static_cast<std::uint64_t>(info.height);
    if (!fits(bytes, info.pixelOffset, colourBytes))
        return fail(mode, "pixel data truncated: " + std::to_string(colourBytes) + " bytes needed at offset " +
                              std::to_string(info.pixelOffset) + ", " + std::to_string(bytes.size()) + " in all");
    return Status::success();
}

// Whether every pixel decoded from plain rows is opaque, as the decoder
// knows without looking: each is set from the colour table (opaque unless
// it holds a logical palette's entries, which are not looked into here),
// from three bytes, or from bit fields whose alpha is 255 where there is no
// alpha field.
bool plainRowsOpaque(const Info& info, const Options& options) {
    const bool indexed = info.bitCount == 1 || info.bitCount == 2 || info.bitCount == 4 || info.bitCount == 8;
    return info.bitCount == 24 || (indexed && !options.paletteIndices) ||
           ((info.bitCount == 16 || info.bitCount == 32) && info.alphaMask == 0);
}

}  // namespace

Result<Decoded> decode(std::span<const std::uint8_t> bytes, const Options& options) {
    const Mode mode = options.mode;
    if (!arrived(options, std::min(bytes.size(), kHeadBytes))) return unread(mode);
    auto infoResult = readInfo(bytes, options);
    if (!infoResult) return infoResult.error();
    const Info& info = *infoResult;
    if (Status s = checkPixels(bytes, info, options); !s) return s.error();
    if (isEmbedded(info)) return decodeEmbedded(compressedData(bytes, info), info, options);

    // Stage 6: the pixels.
    const Palette palette = readPalette(bytes, info, options);
    NewImage memory(info.width, info.height, info.topDown ? WriteOrder::TopRowFirst : WriteOrder::BottomRowFirst,
                    options.ownMapping);
    QImage& image = memory.image();
    if (image.isNull()) return fail(mode, "out of memory for " + std::to_string(info.width) + " x " + std::to_string(info.height));
    if (isRle(info)) {
        if (!memory.zeroed()) image.fill(0);  // pixels the stream skips stay clear
        const bool full = RleDecoder(memory, info, palette).decode(compressedData(bytes, info));
        return Decoded{std::move(image), info.bitCount, info.topDown, full && !options.paletteIndices};
    }
    if (Status s = decodeRows(bytes, info, palette, options, memory); !s) return s.error();
    bool opaque = plainRowsOpaque(info, options);
    if (info.alphaMask != 0) opaque = opaqueWhenAlphaUnused(image);
    if (mode == Mode::IconEntry) {
        if (Status s = applyAndMask(bytes, info, image); !s) return s.error();
        opaque = false;
    }
    return Decoded{std::move(image), info.bitCount, info.topDown, opaque};
}

}  // namespace kestrelle::picture::dib
