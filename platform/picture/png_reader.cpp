// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/png_reader.h"

#include "platform/picture/reader_checks.h"

#include <QColorSpace>
#include <QPointF>

#include <png.h>

#include <array>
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
    // A view of the caller's memory, not a copy, so that memory has to stay in place for the whole
    // decode.
    Bytes bytes;
    // Never passes bytes.size(): readBytes checks the remainder before it moves this on.
    std::size_t position = 0;
    // Starts as zeros and onError copies at most 255 characters into it, so the last byte stays
    // the terminator however long the message is.
    char error[256] = {};
};

// libpng expects the full length or no return at all; there is no way to report a short read, so
// running out of data ends in png_error.
void readBytes(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    // Comparing the remainder with length avoids the overflow that position + length could have,
    // and position <= size keeps the subtraction from wrapping.
    if (source->bytes.size() - source->position < length) png_error(png, "the data ends early");
    std::memcpy(out, source->bytes.data() + source->position, length);
    source->position += length;
}

// Must not return to libpng. The text is copied out before the jump, so that decode() can put it
// in its own error once the failed stage has returned false.
void onError(png_structp png, png_const_charp message) {
    auto* source = static_cast<Source*>(png_get_error_ptr(png));
    std::strncpy(source->error, message, sizeof source->error - 1);
    png_longjmp(png, 1);
}

// Given no handler, libpng would print warnings to stderr; this one drops them.
void onWarning(png_structp, png_const_charp) {}

struct Header {
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    bool transparency = false;
};

// The ancillary chunks that are not read at all. Unknown chunks are passed
// over as well (PNG_HANDLE_CHUNK_NEVER for all of them below).
constexpr png_byte kPassedOver[] = "tEXt\0zTXt\0iTXt\0sPLT\0tIME\0bKGD\0hIST\0pCAL\0sCAL\0sTER\0oFFs\0pHYs\0sBIT\0eXIf";
// Each name takes four letters and a NUL, the last NUL being the literal's own: 70 bytes / 5 = 14
// names. A name added without its separator would shift the ones after it.
constexpr int kPassedOverCount = sizeof kPassedOver / 5;

// Every stage arms its own setjmp, since a jump target is dead once the function that set it
// returns. Results leave through pointers, because locals changed after setjmp are indeterminate
// after a jump.
bool readHeader(png_structp png, png_infop info, Header* header) {
    if (setjmp(png_jmpbuf(png))) return false;
    // A count of 0 sets the default for chunks libpng does not know. The listed ones it does know
    // and would parse, so the next call has to name them.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kPassedOver, kPassedOverCount);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_set_chunk_cache_max(png, 16);
    // Lets libpng treat recoverable faults as warnings, which onWarning then ignores, instead of
    // ending the decode.
    png_set_benign_errors(png, 1);
    // Every IDAT chunk's CRC already guards its bytes; zlib's own checksum
    // of the whole stream would cost 5 % of a large decode again.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    // Stops at the first image data. The palette, tRNS and colour chunks before it stay in info,
    // where RowConverter and colourSpace() fetch them later.
    png_read_info(png, info);
    png_get_IHDR(png, info, &header->width, &header->height, &header->bitDepth, &header->colourType,
                 &header->interlace, nullptr, nullptr);
    header->transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    return true;
}

// Runs once, after the header and before the first readRow. No transforms are set, so the size is
// that of a full-width row as the file packs it.
bool startRows(png_structp png, png_infop info, png_size_t* rowBytes) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_update_info(png, info);
    *rowBytes = png_get_rowbytes(png, info);
    return true;
}

// A failed row jumps back to here and comes out as false, so the image, the row buffer and the
// converter in decode() are destroyed by an ordinary return and not jumped over.
bool readRow(png_structp png, png_bytep row) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_row(png, row, nullptr);
    return true;
}

// The file's rows as libpng gives them, untransformed, to the engine's
// pixels: libpng's own transforms run pixel by pixel through several
// stages, three times slower on a large grey or palette picture than this.
class RowConverter {
public:
    // Whatever the rows need is copied out of info here, so convert() makes no libpng calls and
    // cannot jump.
    RowConverter(png_structp png, png_infop info, const Header& header) : header_(header) {
        png_bytep alphas = nullptr;
        int alphaCount = 0;
        png_color_16p trans = nullptr;
        if (header.transparency) png_get_tRNS(png, info, &alphas, &alphaCount, &trans);
        if (trans) transparent_ = *trans;
        // Opaque black is what an index beyond the palette's end shows: with 10 colours at 4 bits,
        // index 12 still finds an entry.
        lookup_.fill(qRgb(0, 0, 0));
        if (header.colourType == PNG_COLOR_TYPE_PALETTE) {
            png_colorp palette = nullptr;
            int count = 0;
            png_get_PLTE(png, info, &palette, &count);
            for (int i = 0; i < count && i < 256; ++i) {
                // tRNS may be shorter than the palette. With 16 colours and 3 alphas, entries 3 to
                // 15 are opaque.
                const int alpha = i < alphaCount ? alphas[i] : 255;
                lookup_[static_cast<std::size_t>(i)] = qRgba(palette[i].red, palette[i].green, palette[i].blue, alpha);
            }
        } else if (header.colourType == PNG_COLOR_TYPE_GRAY && header.bitDepth <= 8) {
            const int levels = 1 << header.bitDepth;
            for (int v = 0; v < levels; ++v) {
                // Spreads the levels over 0 to 255: two-bit grey gives 0, 85, 170, 255. The
                // transparent level is compared with v before scaling, since tRNS holds it in the
                // file's own depth.
                const int g = v * 255 / (levels - 1);
                const bool clear = header.transparency && v == transparent_.gray;
                lookup_[static_cast<std::size_t>(v)] = qRgba(g, g, g, clear ? 0 : 255);
            }
        }
        // Below eight bits: the pixels of every byte value, in order.
        if (header.bitDepth < 8) {
            // The leftmost pixel sits in the highest bits. At depth 2 a byte makes 4 pixels and
            // the table has 1024 entries; byte 0x1B (00 01 10 11) yields lookup_ entries 0, 1, 2,
            // 3.
            const int depth = header.bitDepth, perByte = 8 / depth;
            const unsigned mask = (1u << depth) - 1;
            byteLookup_.resize(256 * static_cast<std::size_t>(perByte));
            for (unsigned b = 0; b < 256; ++b)
                for (int i = 0; i < perByte; ++i)
                    byteLookup_[b * static_cast<unsigned>(perByte) + static_cast<unsigned>(i)] =
                        lookup_[(b >> (8 - depth * (i + 1))) & mask];
        }
    }

    // Pixels first, first + step, ... of a row of `count` pixels.
    void convert(const std::uint8_t* in, int count, QRgb* first, int step) const {
        const int depth = header_.bitDepth;
        const bool sixteen = depth == 16;
        // Sixteen-bit samples are stored high byte first, so the first byte of each is its value
        // narrowed to eight bits: 0x12FF becomes 0x12.
        const int bytes = sixteen ? 2 : 1;  // a sample's
        switch (header_.colourType) {
            case PNG_COLOR_TYPE_PALETTE:
            case PNG_COLOR_TYPE_GRAY:
                // The copy writes neighbouring pixels, so it needs step 1: plain rows and the last
                // Adam7 pass.
                if (!sixteen && depth < 8 && step == 1) {
                    // A whole byte of pixels at a time.
                    const int perByte = 8 / depth;
                    const int whole = count / perByte;
                    for (int i = 0; i < whole; ++i)
                        std::memcpy(first + i * perByte, &byteLookup_[std::size_t{in[i]} * static_cast<std::size_t>(perByte)],
                                    static_cast<std::size_t>(perByte) * sizeof(QRgb));
                    // The pixels of a partly used last byte. Ten pixels at depth 2 fill two bytes,
                    // and pixels 8 and 9 come from in[2]. When the row ends on a byte boundary,
                    // in[whole] is not touched.
                    for (int x = whole * perByte; x < count; ++x)
                        first[x] = byteLookup_[std::size_t{in[whole]} * static_cast<std::size_t>(perByte) +
                                               static_cast<std::size_t>(x - whole * perByte)];
                } else if (depth == 8) {
                    for (int x = 0; x < count; ++x) first[x * step] = lookup_[in[x]];
                } else if (!sixteen) {
                    // Interlaced passes with gaps between their pixels. At depth 1, x = 10 reads
                    // byte 1 with a shift of 8 - (2 + 1) = 5.
                    const int perByte = 8 / depth;
                    const unsigned mask = (1u << depth) - 1;
                    for (int x = 0; x < count; ++x) {
                        const unsigned shift = static_cast<unsigned>(8 - depth * (x % perByte + 1));
                        first[x * step] = lookup_[(in[x / perByte] >> shift) & mask];
                    }
                } else {
                    for (int x = 0; x < count; ++x, in += 2) {
                        // Compared at all 16 bits, before narrowing: 0x1234 and 0x1235 both show
                        // as 0x12, yet only the one named in tRNS is clear.
                        const bool clear = header_.transparency && sample16(in) == transparent_.gray;
                        first[x * step] = qRgba(in[0], in[0], in[0], clear ? 0 : 255);
                    }
                }
                break;
            case PNG_COLOR_TYPE_GRAY_ALPHA:
                for (int x = 0; x < count; ++x, in += 2 * bytes) first[x * step] = qRgba(in[0], in[0], in[0], in[bytes]);
                break;
            case PNG_COLOR_TYPE_RGB:
                for (int x = 0; x < count; ++x, in += 3 * bytes) {
                    // All three samples have to match at the file's full depth; one differing low
                    // byte keeps the pixel opaque.
                    const bool clear = header_.transparency && sample(in, 0) == transparent_.red &&
                                       sample(in, 1) == transparent_.green && sample(in, 2) == transparent_.blue;
                    first[x * step] = qRgba(in[0], in[bytes], in[2 * bytes], clear ? 0 : 255);
                }
                break;
            case PNG_COLOR_TYPE_RGB_ALPHA:
                for (int x = 0; x < count; ++x, in += 4 * bytes)
                    first[x * step] = qRgba(in[0], in[bytes], in[2 * bytes], in[3 * bytes]);
                break;
        }
    }

private:
    static unsigned sample16(const std::uint8_t* at) { return (unsigned{at[0]} << 8) | at[1]; }
    unsigned sample(const std::uint8_t* in, int channel) const {
        return header_.bitDepth == 16 ? sample16(in + channel * 2) : in[channel];
    }

    Header header_;
    // In the file's own sample depth, so it is compared with raw samples and never with narrowed
    // ones.
    png_color_16 transparent_{};
    std::array<QRgb, 256> lookup_{};
    // Stays empty at eight bits and above.
    std::vector<QRgb> byteLookup_;
};

// The colour chunks, read with the header. Where the file names none,
// nothing is converted.
QColorSpace colourSpace(png_structp png, png_infop info) {
    // The first source found decides: ICC profile, then sRGB, then gAMA with or without cHRM. A
    // profile Qt cannot use gives an invalid space and no conversion; the later chunks are not
    // consulted.
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileLength = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &profileLength) == PNG_INFO_iCCP)
        return QColorSpace::fromIccProfile(QByteArray(reinterpret_cast<const char*>(profile), static_cast<qsizetype>(profileLength)));
    int intent = 0;
    if (png_get_sRGB(png, info, &intent) == PNG_INFO_sRGB) return QColorSpace(QColorSpace::SRgb);
    double fileGamma = 0;
    // Without a positive gamma there is nothing to invert, so cHRM alone has no effect.
    if (png_get_gAMA(png, info, &fileGamma) != PNG_INFO_gAMA || fileGamma <= 0) return {};
    // gAMA holds the encoding exponent and Qt wants the decoding one: 0.45455 becomes about 2.2.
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
    // Describes the file and not the decoded image: 16-bit RGB counts as 48 although the result
    // has eight bits a channel.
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

// Owns libpng's two structures, so every return from decode() frees them. The Source it is given
// must outlive it, as both callbacks hold that pointer.
class ReadStruct {
public:
    explicit ReadStruct(Source* source)
        : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, source, onError, onWarning)),
          info_(png_ ? png_create_info_struct(png_) : nullptr) {
        if (png_) png_set_read_fn(png_, source, readBytes);
    }
    // Also copes with a half-built object: if only the info structure failed, the read structure
    // is still freed.
    ~ReadStruct() { png_destroy_read_struct(png_ ? &png_ : nullptr, info_ ? &info_ : nullptr, nullptr); }
    ReadStruct(const ReadStruct&) = delete;
    ReadStruct& operator=(const ReadStruct&) = delete;
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

private:
    // Must stay declared before info_, whose initializer reads it.
    png_structp png_;
    png_infop info_;
};

}  // namespace

// Size, memory and inflated bytes are checked from the header before the image is allocated or any
// row is inflated.
Result<Decoded> decode(Bytes bytes, std::uint64_t maxImageBytes) {
    const auto fail = [](const std::string& fault) { return makeError("PNG: " + fault); };
    Source source{bytes};
    ReadStruct reader(&source);
    if (!reader.png() || !reader.info()) return fail("not enough memory");
    png_structp png = reader.png();

    Header header;
    if (!readHeader(png, reader.info(), &header))
        return fail(std::string("no size in its header (") + source.error + ")");
    // QSize holds ints; a larger value would turn negative in the casts below.
    if (header.width > static_cast<png_uint_32>(INT32_MAX) || header.height > static_cast<png_uint_32>(INT32_MAX))
        return fail(std::to_string(header.width) + " x " + std::to_string(header.height) + " is over the size limit");
    const QSize size(static_cast<int>(header.width), static_cast<int>(header.height));
    if (auto sized = reader_checks::checkSize(size); !sized) return fail(sized.error().message);
    // The result; beside it libpng keeps a row or two of its own.
    const std::uint64_t resultBytes = reader_checks::pixels(size) * 4;
    if (auto fits = reader_checks::checkMemory(size, resultBytes, maxImageBytes); !fits)
        return fail(fits.error().message);
    // Channels as stored, so a palette picture counts one. Each row is rounded up to whole bytes
    // before the height multiplies it: 10 one-bit pixels take 2 bytes, and 5 such rows 10.
    const unsigned channels = png_get_channels(png, reader.info());
    const std::uint64_t inflated =
        (static_cast<std::uint64_t>(size.width()) * channels * static_cast<unsigned>(header.bitDepth) + 7) / 8 *
        static_cast<std::uint64_t>(size.height());
    if (auto work = reader_checks::checkInflated(size, inflated); !work) return fail(work.error().message);

    png_size_t rowBytes = 0;
    if (!startRows(png, reader.info(), &rowBytes)) return fail(std::string("cannot be decoded (") + source.error + ")");
    // A tRNS chunk makes an alpha channel necessary even for palette, grey and RGB files, whose
    // colour type has no alpha bit.
    const bool alpha = (header.colourType & PNG_COLOR_MASK_ALPHA) != 0 || header.transparency;
    QImage image(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) return fail(reader_checks::dimensions(size) + ": not enough memory");
    const RowConverter converter(png, reader.info(), header);
    // One full-width row also serves Adam7, whose passes are never wider.
    std::vector<std::uint8_t> row(rowBytes);
    const auto cannotDecode = [&] { return fail(std::string("cannot be decoded (") + source.error + ")"); };
    if (header.interlace == PNG_INTERLACE_NONE) {
        // One bad row refuses the whole picture, so pixels not yet written are never handed out.
        for (int y = 0; y < size.height(); ++y) {
            if (!readRow(png, row.data())) return cannotDecode();
            converter.convert(row.data(), size.width(), reinterpret_cast<QRgb*>(image.scanLine(y)), 1);
        }
    } else {
        // Adam7: seven passes over sub-images, each row put where it belongs.
        const auto w = static_cast<png_uint_32>(size.width()), h = static_cast<png_uint_32>(size.height());
        // In pixels, not bytes, because the line address below is computed on QRgb pointers.
        const int stride = static_cast<int>(image.bytesPerLine() / 4);
        for (int pass = 0; pass < 7; ++pass) {
            const png_uint_32 columns = PNG_PASS_COLS(w, pass), rows = PNG_PASS_ROWS(h, pass);
            // Small pictures have empty passes, which libpng skips too; asking for a row there
            // would put the two out of step. A picture 4 wide has no columns in the second pass,
            // which starts at column 4.
            if (columns == 0 || rows == 0) continue;
            // The gap between a pass's pixels: 8, 8, 4, 4, 2, 2, 1 over the seven passes.
            const int step = 1 << PNG_PASS_COL_SHIFT(pass);
            for (png_uint_32 r = 0; r < rows; ++r) {
                if (!readRow(png, row.data())) return cannotDecode();
                // Maps a pass's row to the picture's: the third pass starts at row 4 and takes
                // every eighth, so its r = 1 is row 12. The wide type keeps the product from
                // overflowing an int on large pictures.
                QRgb* line = reinterpret_cast<QRgb*>(image.bits()) +
                             static_cast<std::ptrdiff_t>(PNG_ROW_FROM_PASS_ROW(r, pass)) * stride;
                converter.convert(row.data(), static_cast<int>(columns), line + PNG_PASS_START_COL(pass), step);
            }
        }
    }

    const QColorSpace space = colourSpace(png, reader.info());
    // An invalid space means the file gave nothing usable, and sRGB is already the target; both
    // skip the cost of a conversion.
    if (space.isValid() && space != QColorSpace(QColorSpace::SRgb)) {
        image.setColorSpace(space);
        image.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
        if (image.isNull()) return fail(reader_checks::dimensions(size) + ": not enough memory");
    }
    return Decoded{std::move(image), sourceDepth(header)};
}

}  // namespace kestrelle::picture::png
