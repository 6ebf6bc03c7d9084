// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/png_reader.h"

#include "platform/picture/reader_checks.h"

#include <QColorSpace>
#include <QPointF>
#include <QtEndian>

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

namespace kestrelle::picture::png {
namespace {

using Bytes = std::span<const std::uint8_t>;

// What libpng's callbacks share. libpng reports a fatal error by jumping
// back to the setjmp of the stage that called it; the stages below keep
// nothing with a destructor in their own frame for that reason.
struct Source {
    Bytes bytes;
    std::size_t position = 0;
    char error[256] = {};
};

void readBytes(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (source->bytes.size() - source->position < length) png_error(png, "the data ends early");
    std::memcpy(out, source->bytes.data() + source->position, length);
    source->position += length;
}

void onError(png_structp png, png_const_charp message) {
    auto* source = static_cast<Source*>(png_get_error_ptr(png));
    std::strncpy(source->error, message, sizeof source->error - 1);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

struct Header {
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    bool transparency = false;
};

// The ancillary chunks that are not read at all. Unknown chunks are passed
// over as well (PNG_HANDLE_CHUNK_NEVER for all of them below).
constexpr png_byte kPassedOver[] = "tEXt\0zTXt\0iTXt\0sPLT\0tIME\0bKGD\0hIST\0pCAL\0sCAL\0sTER\0oFFs\0pHYs\0sBIT\0eXIf";
constexpr int kPassedOverCount = sizeof kPassedOver / 5;

bool readHeader(png_structp png, png_infop info, Header* header) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kPassedOver, kPassedOverCount);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_set_chunk_cache_max(png, 16);
    png_set_benign_errors(png, 1);
    png_read_info(png, info);
    png_get_IHDR(png, info, &header->width, &header->height, &header->bitDepth, &header->colourType,
                 &header->interlace, nullptr, nullptr);
    header->transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    return true;
}

// Eight bits a channel, four bytes a pixel in QImage's order for 0xAARRGGBB.
bool setTransforms(png_structp png, const Header& header) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_scale_16(png);
    png_set_packing(png);
    if (header.colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (header.colourType == PNG_COLOR_TYPE_GRAY && header.bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (header.transparency) png_set_tRNS_to_alpha(png);
    if (header.colourType == PNG_COLOR_TYPE_GRAY || header.colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    const bool alpha = (header.colourType & PNG_COLOR_MASK_ALPHA) != 0 || header.transparency;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_bgr(png);
    if (!alpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
#else
    if (alpha) png_set_swap_alpha(png);
    else png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
#endif
    (void)png_set_interlace_handling(png);
    return true;
}

bool updateInfo(png_structp png, png_infop info, png_size_t* rowBytes) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_update_info(png, info);
    *rowBytes = png_get_rowbytes(png, info);
    return true;
}

bool readRows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    return true;
}

// The colour chunks, read with the header. Where the file names none,
// nothing is converted.
QColorSpace colourSpace(png_structp png, png_infop info) {
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileLength = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &profileLength) == PNG_INFO_iCCP)
        return QColorSpace::fromIccProfile(QByteArray(reinterpret_cast<const char*>(profile), static_cast<qsizetype>(profileLength)));
    int intent = 0;
    if (png_get_sRGB(png, info, &intent) == PNG_INFO_sRGB) return QColorSpace(QColorSpace::SRgb);
    double fileGamma = 0;
    if (png_get_gAMA(png, info, &fileGamma) != PNG_INFO_gAMA || fileGamma <= 0) return {};
    const auto gamma = static_cast<float>(1.0 / fileGamma);
    double wx = 0, wy = 0, rx = 0, ry = 0, gx = 0, gy = 0, bx = 0, by = 0;
    if (png_get_cHRM(png, info, &wx, &wy, &rx, &ry, &gx, &gy, &bx, &by) == PNG_INFO_cHRM)
        return QColorSpace(QPointF(wx, wy), QPointF(rx, ry), QPointF(gx, gy), QPointF(bx, by),
                           QColorSpace::TransferFunction::Gamma, gamma);
    return QColorSpace(QColorSpace::Primaries::SRgb, QColorSpace::TransferFunction::Gamma, gamma);
}

// Bits per pixel the file stores, as the reader before this one counted
// them: a palette of two colours and one-bit grey are 1, other palettes
// and grey below eight bits 8, grey or RGB with a transparent colour 32.
int sourceDepth(const Header& h) {
    switch (h.colourType) {
        case PNG_COLOR_TYPE_PALETTE:
            return h.bitDepth == 1 ? 1 : 8;
        case PNG_COLOR_TYPE_GRAY:
            if (h.transparency) return 32;
            return h.bitDepth == 1 ? 1 : (h.bitDepth < 8 ? 8 : h.bitDepth);
        case PNG_COLOR_TYPE_GRAY_ALPHA: return h.bitDepth == 16 ? 64 : 32;
        case PNG_COLOR_TYPE_RGB:
            if (h.transparency) return h.bitDepth == 16 ? 64 : 32;
            return h.bitDepth * 3;
        case PNG_COLOR_TYPE_RGB_ALPHA: return h.bitDepth * 4;
    }
    return 32;
}

class ReadStruct {
public:
    explicit ReadStruct(Source* source)
        : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, source, onError, onWarning)),
          info_(png_ ? png_create_info_struct(png_) : nullptr) {
        if (png_) png_set_read_fn(png_, source, readBytes);
    }
    ~ReadStruct() { png_destroy_read_struct(png_ ? &png_ : nullptr, info_ ? &info_ : nullptr, nullptr); }
    ReadStruct(const ReadStruct&) = delete;
    ReadStruct& operator=(const ReadStruct&) = delete;
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

private:
    png_structp png_;
    png_infop info_;
};

}  // namespace

Result<Decoded> decode(Bytes bytes, std::uint64_t maxImageBytes) {
    const auto fail = [](const std::string& fault) { return makeError("PNG: " + fault); };
    Source source{bytes};
    ReadStruct reader(&source);
    if (!reader.png() || !reader.info()) return fail("not enough memory");
    png_structp png = reader.png();

    Header header;
    if (!readHeader(png, reader.info(), &header))
        return fail(std::string("no size in its header (") + source.error + ")");
    if (header.width > static_cast<png_uint_32>(INT32_MAX) || header.height > static_cast<png_uint_32>(INT32_MAX))
        return fail(std::to_string(header.width) + " x " + std::to_string(header.height) + " is over the size limit");
    const QSize size(static_cast<int>(header.width), static_cast<int>(header.height));
    if (auto sized = reader_checks::checkSize(size); !sized) return fail(sized.error().message);
    // The result; beside it libpng keeps a row or two of its own.
    const std::uint64_t resultBytes = reader_checks::pixels(size) * 4;
    if (auto fits = reader_checks::checkMemory(size, resultBytes, maxImageBytes); !fits)
        return fail(fits.error().message);

    png_size_t outRow = 0;
    if (!setTransforms(png, header) || !updateInfo(png, reader.info(), &outRow))
        return fail(std::string("cannot be decoded (") + source.error + ")");
    if (outRow != static_cast<png_size_t>(size.width()) * 4) return fail("cannot be decoded (unexpected row size)");

    const bool alpha = (header.colourType & PNG_COLOR_MASK_ALPHA) != 0 || header.transparency;
    QImage image(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) return fail(reader_checks::dimensions(size) + ": not enough memory");
    std::vector<png_bytep> rows(static_cast<std::size_t>(size.height()));
    for (int y = 0; y < size.height(); ++y) rows[static_cast<std::size_t>(y)] = image.scanLine(y);
    if (!readRows(png, rows.data())) return fail(std::string("cannot be decoded (") + source.error + ")");

    const QColorSpace space = colourSpace(png, reader.info());
    if (space.isValid() && space != QColorSpace(QColorSpace::SRgb)) {
        image.setColorSpace(space);
        image.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
        if (image.isNull()) return fail(reader_checks::dimensions(size) + ": not enough memory");
    }
    return Decoded{std::move(image), sourceDepth(header)};
}

}  // namespace kestrelle::picture::png
