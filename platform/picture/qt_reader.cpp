// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/qt_reader.h"

#include "platform/picture/dib.h"
#include "platform/picture/gif_walk.h"
#include "platform/picture/jpeg_reader.h"
#include "platform/picture/limits.h"
#include "platform/picture/png_reader.h"
#include "platform/picture/reader_checks.h"
#include "platform/picture/tiff_reader.h"
#include "platform/picture/webp_reader.h"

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

Result<Decoded> decode(Bytes bytes, Kind kind, std::uint64_t maxImageBytes) {
    // PNG, JPEG and most TIFFs have readers of their own, with limits Qt's lack.
    if (kind == Kind::Png) {
        auto d = png::decode(bytes, maxImageBytes);
        if (!d) return d.error();
        return Decoded{std::move(d->image), d->depth};
    }
    if (kind == Kind::Jpeg) {
        auto d = jpeg::decode(bytes, maxImageBytes);
        if (!d) return d.error();
        return Decoded{std::move(d->image), d->depth};
    }
    if (kind == Kind::WebP) {
        auto d = webp::decode(bytes, maxImageBytes);
        if (!d) return d.error();
        return Decoded{std::move(d->image), d->depth};
    }
    if (kind == Kind::Tiff) {
        auto d = tiff::decode(bytes, maxImageBytes);
        if (!d) return d.error();
        return Decoded{std::move(d->image), d->depth};
    }

    const std::string format = name(kind);
    const auto fail = [&](const std::string& fault) { return makeError(format + ": " + fault); };

    // The reader works on the caller's bytes where they lie.
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qsizetype>(bytes.size()));
    QSize gifScreen;
    if (kind == Kind::Gif) {
        const gif::FirstFrame first = gif::walk(bytes);
        if (!first.whole) {
            if (first.end == 0) return fail("the first frame's data ends early");
            return fail("the first frame's data ends early (its codes give " + std::to_string(first.pixels) + " of its " +
                        reader_checks::dimensions(first.size) + " pixels)");
        }
        gifScreen = first.screen;
        // A frame whose disposal is "restore to previous" makes Qt's reader
        // keep a second image of the frame's size, to put back before the
        // next frame. Only the first frame is shown: the reader gets the
        // file up to the end of that frame, with its disposal cleared.
        if (first.controlFlags && ((bytes[*first.controlFlags] >> 2) & 7) == gif::kRestorePrevious) {
            data = QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(first.end)) + ';';
            data[static_cast<qsizetype>(*first.controlFlags)] = static_cast<char>(bytes[*first.controlFlags] & ~0x1C);
        }
    }
    QBuffer device(&data);
    if (!device.open(QIODevice::ReadOnly)) return fail("cannot be read");
    // Qt's readers may allocate while they read the header (an animated
    // WebP's canvas): the engine's checks below decide, not Qt's limit.
    allowTheEnginesLargestPicture();
    QImageReader reader(&device, readerFormat(kind));
    reader.setAutoTransform(true);

    // Header: the size, and what the reader will allocate for it. A GIF's
    // reader composes its first frame on the logical screen, and the
    // picture is the screen, however small the frame.
    QSize size = reader.size();
    if (kind == Kind::Gif && size.isValid()) size = size.expandedTo(gifScreen);
    if (!size.isValid() || size.isEmpty()) return fail("no size in its header (" + reader.errorString().toStdString() + ")");
    if (auto sized = reader_checks::checkSize(size); !sized) return fail(sized.error().message);
    const std::string dimensions = reader_checks::dimensions(size);
    const std::uint64_t pixels = reader_checks::pixels(size);
    // At its peak: the reader's own image in its working format beside the
    // result it is converted to, when that format is wider than ours (a
    // 16-bit TIFF's is twice ours, a floating-point one's four times).
    const std::uint64_t resultBytes = pixels * 4;
    const std::uint64_t workingBytes = imageBytes(size, reader.imageFormat());
    const bool wider = workingBytes > resultBytes;
    if (auto fits = reader_checks::checkMemory(size, wider ? workingBytes + resultBytes : resultBytes, maxImageBytes); !fits)
        return fail(fits.error().message);

    // Pixels: the first frame, turned as its orientation says.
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
