// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/qt_reader.h"

#include "platform/picture/dib.h"
#include "platform/picture/limits.h"

#include <QBuffer>
#include <QByteArray>
#include <QColorSpace>
#include <QImageReader>

#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

namespace kestrelle::picture::qt_reader {
namespace {

using Bytes = std::span<const std::uint8_t>;

bool startsWith(Bytes bytes, std::string_view signature, std::size_t at = 0) {
    return bytes.size() >= at + signature.size() &&
           std::memcmp(bytes.data() + at, signature.data(), signature.size()) == 0;
}

const char* readerFormat(Kind kind) {
    switch (kind) {
        case Kind::Png: return "png";
        case Kind::Jpeg: return "jpeg";
        case Kind::Gif: return "gif";
        case Kind::WebP: return "webp";
        case Kind::Tiff: return "tiff";
    }
    return "";
}

std::string megabytes(std::uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB"; }

// Bytes of an image of that size in that format, rows padded to 32 bits as
// QImage pads them. An unknown format counts as four bytes a pixel.
std::uint64_t imageBytes(QSize size, QImage::Format format) {
    const int bits = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    const std::uint64_t row = (static_cast<std::uint64_t>(size.width()) * static_cast<unsigned>(bits) + 31) / 32 * 4;
    return row * static_cast<std::uint64_t>(size.height());
}

// Bits per pixel the source stored, as far as the reader's format tells.
int sourceDepth(const QImage& image) {
    switch (image.format()) {
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB: return 1;
        case QImage::Format_RGB32:
        case QImage::Format_RGB888:
        case QImage::Format_BGR888:
        case QImage::Format_RGBX8888: return 24;
        case QImage::Format_RGBX64: return 48;
        default: return image.depth();
    }
}

// Qt refuses to allocate images above a limit of its own (128 MB by
// default, a 32-megapixel photograph); the engine's own checks come first
// and allow up to the largest picture any decoder accepts, so Qt's limit
// is raised to that once.
void allowTheEnginesLargestPicture() {
    static std::once_flag once;
    std::call_once(once, [] {
        QImageReader::setAllocationLimit(static_cast<int>(kMaxImageBytes >> 20));
    });
}

// Skips a run of GIF data sub-blocks and its zero-length terminator.
bool skipSubBlocks(Bytes bytes, std::size_t& pos) {
    for (;;) {
        if (pos >= bytes.size()) return false;
        const std::size_t length = bytes[pos++];
        if (length == 0) return true;
        pos += length;
    }
}

bool isRestartOrStuffing(std::uint8_t code) { return code == 0x00 || (code >= 0xD0 && code <= 0xD7); }

}  // namespace

std::optional<Kind> sniff(Bytes bytes) {
    if (startsWith(bytes, "\x89PNG\r\n\x1A\n")) return Kind::Png;
    if (startsWith(bytes, "\xFF\xD8\xFF")) return Kind::Jpeg;
    if (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a")) return Kind::Gif;
    if (startsWith(bytes, "RIFF") && startsWith(bytes, "WEBP", 8)) return Kind::WebP;
    // Classic TIFF (42) and BigTIFF (43), in either byte order.
    using namespace std::string_view_literals;
    for (std::string_view tiff : {"II*\0"sv, "MM\0*"sv, "II+\0"sv, "MM\0+"sv})
        if (startsWith(bytes, tiff)) return Kind::Tiff;
    return std::nullopt;
}

const char* name(Kind kind) {
    switch (kind) {
        case Kind::Png: return "PNG";
        case Kind::Jpeg: return "JPEG";
        case Kind::Gif: return "GIF";
        case Kind::WebP: return "WebP";
        case Kind::Tiff: return "TIFF";
    }
    return "?";
}

bool jpegComplete(Bytes bytes) {
    const std::size_t n = bytes.size();
    if (n < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return false;
    std::size_t pos = 2;
    for (;;) {
        // The next marker: 0xFF, any fill bytes 0xFF, then its code. Stray
        // bytes before it are passed over, as libjpeg passes them.
        while (pos < n && bytes[pos] != 0xFF) ++pos;
        while (pos < n && bytes[pos] == 0xFF) ++pos;
        if (pos >= n) return false;
        const std::uint8_t code = bytes[pos++];
        if (code == 0xD9) return true;  // EOI
        if (isRestartOrStuffing(code) || code == 0x01) continue;  // no length field
        if (n - pos < 2) return false;
        const std::size_t length = (std::size_t{bytes[pos]} << 8) | bytes[pos + 1];
        if (length < 2 || n - pos < length) return false;
        pos += length;
        if (code != 0xDA) continue;
        // SOS: entropy-coded data up to the first marker that is neither a
        // stuffed zero nor a restart marker.
        for (;;) {
            const void* found = std::memchr(bytes.data() + pos, 0xFF, n - pos);
            if (!found) return false;
            pos = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - bytes.data());
            std::size_t next = pos + 1;
            while (next < n && bytes[next] == 0xFF) ++next;
            if (next >= n) return false;
            if (!isRestartOrStuffing(bytes[next])) break;
            pos = next + 1;
        }
    }
}

bool gifFirstFrameComplete(Bytes bytes) {
    constexpr std::size_t kScreenDescriptorEnd = 13;
    if (bytes.size() < kScreenDescriptorEnd) return false;
    std::size_t pos = kScreenDescriptorEnd;
    const std::uint8_t screenFlags = bytes[10];
    if (screenFlags & 0x80) pos += std::size_t{3} << ((screenFlags & 7) + 1);
    while (pos < bytes.size()) {
        switch (bytes[pos]) {
            case 0x21:  // extension: introducer, label, sub-blocks
                pos += 2;
                if (!skipSubBlocks(bytes, pos)) return false;
                break;
            case 0x2C: {  // image descriptor, local colour table, LZW code size, sub-blocks
                constexpr std::size_t kImageDescriptor = 10;
                if (bytes.size() - pos < kImageDescriptor) return false;
                const std::uint8_t imageFlags = bytes[pos + 9];
                pos += kImageDescriptor;
                if (imageFlags & 0x80) pos += std::size_t{3} << ((imageFlags & 7) + 1);
                pos += 1;
                return skipSubBlocks(bytes, pos);
            }
            default: return false;  // the trailer before any frame, or not GIF data
        }
    }
    return false;
}

Result<Decoded> decode(Bytes bytes, Kind kind, std::uint64_t maxImageBytes) {
    const std::string format = name(kind);
    const auto fail = [&](const std::string& fault) { return makeError(format + ": " + fault); };

    // The reader works on the caller's bytes where they lie.
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qsizetype>(bytes.size()));
    QBuffer device(&data);
    if (!device.open(QIODevice::ReadOnly)) return fail("cannot be read");
    QImageReader reader(&device, readerFormat(kind));
    reader.setAutoTransform(true);

    // Header: the size, and what the reader will allocate for it.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return fail("no size in its header (" + reader.errorString().toStdString() + ")");
    const std::uint64_t pixels = static_cast<std::uint64_t>(size.width()) * static_cast<std::uint64_t>(size.height());
    const std::string dimensions = std::to_string(size.width()) + " x " + std::to_string(size.height());
    if (pixels > dib::kMaxPixels) return fail(dimensions + " is over the size limit");
    const std::uint64_t needed = std::max(pixels * 4, imageBytes(size, reader.imageFormat()));
    if (needed > maxImageBytes)
        return fail(dimensions + " needs " + megabytes(needed) + ", more than the " + megabytes(maxImageBytes) +
                    " memory allows");
    if (kind == Kind::Jpeg && !jpegComplete(bytes)) return fail("the data ends before the picture does");
    if (kind == Kind::Gif && !gifFirstFrameComplete(bytes)) return fail("the first frame's data ends early");

    // Pixels: the first frame, turned as its orientation says.
    allowTheEnginesLargestPicture();
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return fail("cannot be decoded (" + reader.errorString().toStdString() + ")");
    if (static_cast<std::uint64_t>(image.width()) * static_cast<std::uint64_t>(image.height()) != pixels)
        return fail("decoded as " + std::to_string(image.width()) + " x " + std::to_string(image.height()) +
                    ", its header says " + dimensions);
    // A GIF's pixels are palette indices of at most 8 bits, whatever Qt makes of them.
    const int depth = kind == Kind::Gif ? 8 : sourceDepth(image);

    // One of the engine's two formats, and colours from the file's profile
    // to sRGB. Sixteen-bit channels are converted before they are narrowed;
    // grey and palette pictures are widened first, since Qt converts the
    // colours of RGB formats only.
    const QImage::Format target = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    if (image.depth() != 64) image.convertTo(target);
    const QColorSpace sRgb(QColorSpace::SRgb);
    if (image.colorSpace().isValid() && image.colorSpace() != sRgb) image.convertToColorSpace(sRgb);
    image.convertTo(target);
    if (image.isNull() || image.format() != target) return fail(dimensions + ": not enough memory");
    return Decoded{std::move(image), depth};
}

}  // namespace kestrelle::picture::qt_reader
