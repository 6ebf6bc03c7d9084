// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/formats/photo_fixtures.h"

#include <QBuffer>
#include <QImageWriter>

#include <array>
#include <fstream>
#include <random>
#include <stdexcept>

namespace kestrelle::testing::photos {
namespace {

// Low byte first, the order GIF and RIFF fields use: 0x0102 in two bytes goes out as 02 01. Bits
// above the given count of bytes are dropped without a word, so callers keep values in range.
void appendLittle(QByteArray& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// High byte first, as JPEG segment lengths, PNG fields and the "MM" kind of TIFF want it: 0x0112
// in two bytes goes out as 01 12.
void appendBig(QByteArray& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The CRC of PNG chunks, low bit first. The register starts as all ones and is inverted at the
// end; both are part of the definition, and a reader's check fails without either. The table is
// built once, on the first call.
std::uint32_t crc32(const char* data, std::size_t length) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i) c = table[(c ^ static_cast<std::uint8_t>(data[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Inserts a segment right after the JPEG's start-of-image marker.
QByteArray afterStartMarker(const QByteArray& jpeg, const QByteArray& segment) {
    // Only the two marker bytes are checked. The new segment lands ahead of those already there,
    // so of two insertions the later one comes first in the file.
    if (!jpeg.startsWith("\xFF\xD8")) throw std::invalid_argument("not a JPEG");
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// The length field counts its own two bytes and the payload, but not the marker: the 32-byte EXIF
// payload below gives 34, written 00 22. Two bytes hold no more than 65535, which limits a payload
// to 65533 bytes.
QByteArray segment(std::uint8_t marker, const QByteArray& payload) {
    QByteArray out;
    out.append('\xFF');
    out.append(static_cast<char>(marker));
    appendBig(out, static_cast<std::uint32_t>(payload.size() + 2), 2);
    return out + payload;
}

// LZW codes of a fixed 9 bits: a clear code before the code table would
// need a tenth bit, so every code is a palette index, a clear or the end.
QByteArray lzwNineBit(const std::vector<std::uint8_t>& indices) {
    // The first index after a clear adds nothing to a decoder's table, each later one adds an
    // entry from 258 on. 254 indices thus fill 258 to 510, and the next clear is still read at
    // nine bits.
    constexpr unsigned kClear = 256, kEnd = 257, kCodesPerClear = 254;
    QByteArray packed;
    std::uint32_t bits = 0;
    int count = 0;
    // Packs codes from the low bit up. At most 7 bits wait between calls, so 16 at most are held.
    // The opening clear, 256, emits 00 and leaves a single 1 bit; an index of 1 after it makes the
    // next byte 03.
    auto put = [&](unsigned code) {
        bits |= code << count;
        count += 9;
        while (count >= 8) {
            packed.append(static_cast<char>(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    put(kClear);
    unsigned since = 0;
    for (std::uint8_t index : indices) {
        if (since == kCodesPerClear) {
            put(kClear);
            since = 0;
        }
        put(index);
        ++since;
    }
    put(kEnd);
    // The last code rarely ends on a byte; its remaining bits go out with zeros above them.
    if (count > 0) packed.append(static_cast<char>(bits & 0xFF));
    QByteArray blocks;
    blocks.append(static_cast<char>(8));  // LZW minimum code size
    // GIF carries the codes in blocks of a length byte and up to 255 bytes. A 40 x 30 frame takes
    // 1206 codes, 1357 bytes: five full blocks and one of 82.
    for (qsizetype at = 0; at < packed.size(); at += 255) {
        const qsizetype n = std::min<qsizetype>(255, packed.size() - at);
        blocks.append(static_cast<char>(n));
        blocks.append(packed.mid(at, n));
    }
    // A block of length zero ends the chain; the decoder looks for the next frame or the trailer
    // after it.
    blocks.append('\0');
    return blocks;
}

}  // namespace

// A negative quality leaves the writer at its own default. A format Qt has no plugin for throws
// here, so a test never goes on with empty bytes.
QByteArray encoded(const QImage& image, const char* format, int quality) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0) writer.setQuality(quality);
    if (!writer.write(image)) throw std::runtime_error("cannot write " + std::string(format) + ": " +
                                                       writer.errorString().toStdString());
    return out;
}

// Halves round down, so an odd size gives the extra column or row to the right or bottom: 5 wide
// is 2 and 3.
QImage quadrants(QSize size, QRgb topLeft, QRgb topRight, QRgb bottomLeft, QRgb bottomRight) {
    QImage image(size, QImage::Format_ARGB32);
    const int halfW = size.width() / 2, halfH = size.height() / 2;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, y < halfH ? (x < halfW ? topLeft : topRight) : (x < halfW ? bottomLeft : bottomRight));
    return image;
}

QByteArray withExifOrientation(const QByteArray& jpeg, int orientation) {
    // The lengths are given because the literals hold zero bytes, at which a plain C string would
    // end.
    QByteArray exif("Exif\0\0", 6);
    exif.append("MM\0*", 4);     // TIFF header, big-endian
    // The offset counts from "MM", not from the "Exif" prefix before it.
    appendBig(exif, 8, 4);       // first IFD right after it
    appendBig(exif, 1, 2);       // one entry:
    appendBig(exif, 0x0112, 2);  //   Orientation
    appendBig(exif, 3, 2);       //   SHORT
    appendBig(exif, 1, 4);       //   one value
    appendBig(exif, static_cast<std::uint32_t>(orientation), 2);
    // The value field is four bytes wide and a SHORT sits in its first two, so the padding follows
    // the orientation in a big-endian file.
    appendBig(exif, 0, 2);
    appendBig(exif, 0, 4);  // no next IFD
    return afterStartMarker(jpeg, segment(0xE1, exif));
}

// The payload holds a small JPEG's start and end markers. A reader has to step over the segment by
// its length; one that searches for marker bytes would take the inner end for the picture's own.
QByteArray withThumbnailSegment(const QByteArray& jpeg) {
    const QByteArray thumbnail("thumbnail\xFF\xD8\xFF\xDB\x00\x04\x00\x00\xFF\xD9", 20);
    return afterStartMarker(jpeg, segment(0xE2, thumbnail));
}

QByteArray gif(QSize size, const std::vector<QRgb>& palette, const std::vector<GifFrame>& frames) {
    const auto w = static_cast<std::uint32_t>(size.width()), h = static_cast<std::uint32_t>(size.height());
    QByteArray out("GIF89a");
    appendLittle(out, w, 2);
    appendLittle(out, h, 2);
    // The low three bits, 7, mean 2^(7+1) = 256 colours, so exactly 256 entries must follow: a
    // short palette is filled up with black, colours past 256 are ignored.
    out.append(static_cast<char>(0xF7));  // a global table of 256 entries
    out.append('\0');                      // background index
    out.append('\0');                      // no aspect ratio
    for (std::size_t i = 0; i < 256; ++i) {
        const QRgb c = i < palette.size() ? palette[i] : qRgb(0, 0, 0);
        out.append(static_cast<char>(qRed(c)));
        out.append(static_cast<char>(qGreen(c)));
        out.append(static_cast<char>(qBlue(c)));
    }
    if (frames.size() > 1) out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);  // loop for ever
    for (const GifFrame& frame : frames) {
        if (frame.indices.size() != std::size_t{w} * h) throw std::invalid_argument("frame of the wrong size");
        out.append("\x21\xF9\x04", 3);  // graphic control: disposal "leave", 0.1 s, transparency
        // Bit 0 says whether the transparent index counts. Its byte is written either way, and the
        // 0 of an opaque frame means nothing while the bit is clear.
        out.append(static_cast<char>(frame.transparent ? 0x05 : 0x04));
        appendLittle(out, 10, 2);
        out.append(static_cast<char>(frame.transparent.value_or(0)));
        out.append('\0');
        out.append(static_cast<char>(0x2C));
        appendLittle(out, 0, 2);
        appendLittle(out, 0, 2);
        appendLittle(out, w, 2);
        appendLittle(out, h, 2);
        out.append('\0');  // no local table, not interlaced
        out.append(lzwNineBit(frame.indices));
    }
    out.append(';');
    return out;
}

// All frames sit at the same place and must have the first one's size, which is written into each
// frame's header. An empty canvas means that size too.
QByteArray animatedWebp(const std::vector<QImage>& frames, QSize canvas, QPoint at) {
    if (frames.empty()) throw std::invalid_argument("no frames");
    const auto w = static_cast<std::uint32_t>(frames.front().width());
    const auto h = static_cast<std::uint32_t>(frames.front().height());
    if (canvas.isEmpty()) canvas = frames.front().size();
    // The file stores offsets halved, so an odd one cannot be expressed.
    if (at.x() % 2 || at.y() % 2) throw std::invalid_argument("odd frame offset");
    QByteArray body("WEBP");
    body.append("VP8X");
    appendLittle(body, 10, 4);
    appendLittle(body, 0x02, 1);  // animation
    appendLittle(body, 0, 3);
    // WebP stores widths and heights less one: 40 is written as 39.
    appendLittle(body, static_cast<std::uint32_t>(canvas.width()) - 1, 3);
    appendLittle(body, static_cast<std::uint32_t>(canvas.height()) - 1, 3);
    body.append("ANIM");
    appendLittle(body, 6, 4);
    appendLittle(body, 0xFFFFFFFFu, 4);  // background
    appendLittle(body, 0, 2);            // loop for ever
    for (const QImage& image : frames) {
        // RGB32 drops the alpha, so the still file needs no extended header and its image chunk
        // starts at byte 12, where the check below looks for it.
        const QByteArray still = encoded(image.convertToFormat(QImage::Format_RGB32), "webp", 100);
        // A still WebP is "RIFF", size, "WEBP" and one image chunk.
        if (still.mid(12, 4) != "VP8L" && still.mid(12, 4) != "VP8 ") throw std::runtime_error("unexpected WebP");
        QByteArray frame;
        appendLittle(frame, static_cast<std::uint32_t>(at.x() / 2), 3);
        appendLittle(frame, static_cast<std::uint32_t>(at.y() / 2), 3);
        appendLittle(frame, w - 1, 3);
        appendLittle(frame, h - 1, 3);
        appendLittle(frame, 100, 3);  // milliseconds
        appendLittle(frame, 0, 1);
        frame.append(still.mid(12));
        body.append("ANMF");
        appendLittle(body, static_cast<std::uint32_t>(frame.size()), 4);
        body.append(frame);
        // RIFF chunks start at even offsets. The padding byte is left out of the chunk's own size
        // but counts in the RIFF size, which is taken from the whole body.
        if (frame.size() % 2) body.append('\0');
    }
    QByteArray out("RIFF");
    // The size covers "WEBP" and all after it, not "RIFF" or the size field itself.
    appendLittle(out, static_cast<std::uint32_t>(body.size()), 4);
    return out + body;
}

QByteArray pngClaiming(const QByteArray& png, std::uint32_t width, std::uint32_t height) {
    // Signature (8), IHDR length (4), "IHDR", width, height, 5 more bytes, CRC.
    if (png.mid(12, 4) != "IHDR") throw std::invalid_argument("not a PNG");
    QByteArray out = png;
    QByteArray fields;
    appendBig(fields, width, 4);
    appendBig(fields, height, 4);
    out.replace(16, 8, fields);
    QByteArray crc;
    // The CRC covers the chunk's type and data, 4 + 13 = 17 bytes from offset 12, and so sits at
    // 29. Recomputed, it lets the false size pass a reader's checksum; the pixel data stays that
    // of the small picture.
    appendBig(crc, crc32(out.constData() + 12, 17), 4);
    out.replace(29, 4, crc);
    return out;
}

// The same seed gives the same picture with a given standard library. Noise is drawn for red,
// green, then blue, row by row; another order would change every picture made here.
QImage noisyGradient(QSize size, unsigned seed) {
    QImage image(size, QImage::Format_RGB32);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-12, 12);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // The max keeps a picture one pixel wide from dividing by zero. At x = 80 of 160, red
            // is 40 + 180 * 80 / 159 = 130 before the noise.
            const int r = 40 + 180 * x / std::max(1, size.width() - 1) + noise(random);
            const int g = 60 + 140 * y / std::max(1, size.height() - 1) + noise(random);
            const int b = 200 - 150 * (x + y) / std::max(1, size.width() + size.height() - 2) + noise(random);
            line[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    return image;
}

void writeFile(const std::filesystem::path& file, const QByteArray& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.constData(), bytes.size());
    // A failed open leaves the stream failed as well, so this one check covers the open and the
    // write.
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::vector<Fixture> folderOfPhotos() {
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255), yellow = qRgb(255, 255, 0);
    QImage withAlpha = quadrants({6, 4}, red, qRgba(0, 255, 0, 128), qRgba(0, 0, 0, 0), blue);
    const QByteArray photo = encoded(noisyGradient({160, 120}), "jpeg", 90);
    std::vector<GifFrame> frames{{std::vector<std::uint8_t>(40 * 30, 1), std::nullopt},
                                 {std::vector<std::uint8_t>(40 * 30, 3), std::nullopt}};
    // Overwrites the first frame: left half red (1), right half green (2). The second stays blue
    // (3) all over, so the two frames cannot be mistaken for each other.
    for (int i = 0; i < 40 * 30; ++i) frames[0].indices[static_cast<std::size_t>(i)] = i % 40 < 20 ? 1 : 2;
    const QByteArray animated = gif({40, 30}, {qRgb(0, 0, 0), red, green, blue}, frames);
    const QByteArray webp = encoded(quadrants({8, 6}, red, green, blue, yellow), "webp", 100);
    return {
        {"PNG with alpha", "alpha.png", encoded(withAlpha, "png")},
        {"JPEG turned by its EXIF orientation", "turned.jpg",
         withExifOrientation(encoded(quadrants({64, 48}, blue, red, green, yellow), "jpeg", 95), 6)},
        {"animated GIF", "animated.gif", animated},
        {"WebP", "still.webp", webp},
        {"TIFF", "scan.tiff", encoded(quadrants({10, 8}, red, green, blue, yellow), "tiff")},
        {"truncated JPEG", "cut.jpeg", photo.left(photo.size() * 7 / 10), false},
        {"PNG claiming 60000 x 60000", "huge.png", pngClaiming(encoded(withAlpha, "png"), 60000, 60000), false},
    };
}

}  // namespace kestrelle::testing::photos
