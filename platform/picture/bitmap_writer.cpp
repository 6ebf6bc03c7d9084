// SPDX-License-Identifier: GPL-3.0-or-later
// Windows bitmap output: 24 bits per pixel, BITMAPINFOHEADER, bottom-up rows
// padded to four bytes.
#include "platform/picture/picture.h"

#include "platform/common/atomic_file.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace kestrelle::picture {

namespace {

// Encodes a QImage as a BMP, either into memory or straight to a file. Both ways first build a
// Layout, which holds the image in a 32-bit format together with the row size, and then write the
// headers and rows from it. encodeBitmap makes one buffer for the whole file, while
// writeBitmapFile hands replaceFile the headers and then chunks of rows. Numbers are stored low
// byte first, whatever the host's own byte order.
void put16(std::uint8_t* at, std::uint32_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* at, std::uint32_t v) {
    put16(at, v);
    put16(at + 2, v >> 16);
}


constexpr std::size_t kHeaders = 14 + 40;

struct Layout {
    QImage image;  // RGB32 or ARGB32
    std::uint32_t width = 0, height = 0;
    std::size_t stride = 0;
    std::size_t fileSize() const { return kHeaders + stride * height; }
};

Layout layout(const QImage& source) {
    Layout l;
    // writeRow reads the scan lines as QRgb values, so an image in another format has to be
    // converted first.
    l.image = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
                  ? source
                  : source.convertToFormat(QImage::Format_RGB32);
    l.width = static_cast<std::uint32_t>(l.image.width());
    l.height = static_cast<std::uint32_t>(l.image.height());
    // Rounds up to a multiple of four: width 5 needs 15 bytes and gets 16, width 4 needs 12 and
    // stays at 12.
    l.stride = (std::size_t{l.width} * 3 + 3) & ~std::size_t{3};
    return l;
}

void writeHeaders(const Layout& l, std::uint8_t* h) {
    // Fields not set below stay 0, among them the compression, where 0 means uncompressed pixels.
    std::memset(h, 0, kHeaders);
    h[0] = 'B', h[1] = 'M';
    put32(h + 2, static_cast<std::uint32_t>(l.fileSize()));             // bfSize
    put32(h + 10, kHeaders);                                            // bfOffBits
    put32(h + 14, 40);                                                  // biSize
    put32(h + 18, l.width);
    put32(h + 22, l.height);                                            // positive: bottom-up
    put16(h + 26, 1);                                                   // biPlanes
    put16(h + 28, 24);                                                  // biBitCount
    put32(h + 34, static_cast<std::uint32_t>(l.stride * l.height));     // biSizeImage
    put32(h + 38, 3780);                                                // 96 dpi
    put32(h + 42, 3780);
}

// File row `row` (0 = bottom) into dst, padding included.
void writeRow(const Layout& l, std::uint32_t row, std::uint8_t* dst) {
    const QRgb* src = reinterpret_cast<const QRgb*>(l.image.constScanLine(static_cast<int>(l.height - 1 - row)));
    for (std::uint32_t x = 0; x < l.width; ++x, dst += 3) {
        const QRgb p = src[x];
        dst[0] = static_cast<std::uint8_t>(p);
        dst[1] = static_cast<std::uint8_t>(p >> 8);
        dst[2] = static_cast<std::uint8_t>(p >> 16);
    }
    // The padding has to be written: writeBitmapFile reuses its chunk, whose start still holds
    // header bytes when the first row goes in.
    for (std::size_t pad = std::size_t{l.width} * 3; pad < l.stride; ++pad) *dst++ = 0;
}

}  // namespace

std::vector<std::uint8_t> encodeBitmap(const QImage& source) {
    if (source.isNull()) return {};
    const Layout l = layout(source);
    std::vector<std::uint8_t> out(l.fileSize());
    writeHeaders(l, out.data());
    for (std::uint32_t y = 0; y < l.height; ++y) writeRow(l, y, out.data() + kHeaders + std::size_t{y} * l.stride);
    return out;
}

Status writeBitmapFile(const QImage& image, const std::filesystem::path& file) {
    if (image.isNull()) return makeError("BMP: no image to write");
    const Layout l = layout(image);
    // Rows go out in chunks of about 1 MB rather than as one file-sized buffer.
    const Status written = replaceFile(file, [&](const FileWriter& write) {
        // A null image was refused above, so stride is at least 4 and the division is defined.
        // Width 1000 gives a stride of 3000 and 349 rows a chunk; a row longer than 1 MB still
        // goes out as a chunk of one.
        const std::size_t rowsPerChunk = std::max<std::size_t>(1, (1u << 20) / l.stride);
        std::vector<std::uint8_t> chunk(std::max(kHeaders, rowsPerChunk * l.stride));
        writeHeaders(l, chunk.data());
        if (!write(chunk.data(), kHeaders)) return false;
        for (std::uint32_t y = 0; y < l.height;) {
            std::size_t n = 0;
            for (; n < rowsPerChunk && y < l.height; ++n, ++y) writeRow(l, y, chunk.data() + n * l.stride);
            // n counts the rows just filled, so a shorter last chunk writes no stale rows.
            if (!write(chunk.data(), n * l.stride)) return false;
        }
        return true;
    });
    return written;
}

}  // namespace kestrelle::picture
