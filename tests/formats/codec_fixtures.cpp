// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/formats/codec_fixtures.h"

#include <QFloat16>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>
#include <tiffio.h>

namespace kestrelle::testing::codecs {
namespace {

// libjpeg's fatal errors become exceptions here: a fixture that cannot be
// made fails its test.
[[noreturn]] void jpegError(j_common_ptr info) {
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    // libjpeg requires that error_exit does not return to it, and the throw meets that.
    throw std::runtime_error(message);
}

// Owns the buffer that jpeg_mem_dest allocates with malloc, hence free and not delete. The pointer
// and size are final only once jpeg_finish_compress has run, so bytes() is to be called after it.
struct MemoryDestination {
    unsigned char* data = nullptr;
    unsigned long size = 0;
    ~MemoryDestination() { std::free(data); }
    // QByteArray copies the data here, so the result outlives the buffer.
    QByteArray bytes() const { return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)); }
};

}  // namespace

// Compresses the image row by row into memory, with the layout of components, sampling, restarts
// and scans taken from the options. libjpeg fixes the order: error handler, create, destination,
// input format, defaults, changes to the defaults, start, rows, finish.
QByteArray jpeg(const QImage& source, const JpegOptions& o) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The handler has to be in place before jpeg_create_compress, which can already report an
    // error.
    info.err = jpeg_std_error(&errors);
    errors.error_exit = jpegError;
    jpeg_create_compress(&info);
    MemoryDestination out;
    jpeg_mem_dest(&info, &out.data, &out.size);
    info.image_width = static_cast<JDIMENSION>(image.width());
    info.image_height = static_cast<JDIMENSION>(image.height());
    info.input_components = o.grey ? 1 : o.cmyk ? 4 : 3;
    info.in_color_space = o.grey ? JCS_GRAYSCALE : o.cmyk ? JCS_CMYK : JCS_RGB;
    // Reads in_color_space, so that is set above, and overwrites the other parameters, so every
    // change to them follows below.
    jpeg_set_defaults(&info);
    // TRUE holds the quantisation entries to the 8-bit range that baseline JPEG allows.
    jpeg_set_quality(&info, o.quality, TRUE);
    // For RGB input the defaults choose YCbCr, with component 0 as luma and chroma factors of 1.
    // Luma factors of 2 and 1 therefore halve the chroma across only, and 1 and 1 keep it whole.
    if (!o.grey && !o.cmyk) {
        info.comp_info[0].h_samp_factor = o.lumaH;
        info.comp_info[0].v_samp_factor = o.lumaV;
    }
    // Stores the four inks as they are, without a change to YCCK, and has the library write the
    // Adobe marker.
    if (o.cmyk) jpeg_set_colorspace(&info, JCS_CMYK);
    // Counted in MCUs; 0 writes no restart markers.
    info.restart_interval = static_cast<unsigned>(o.restartBlocks);
    // Declared outside the branch because the library keeps a pointer to the array until
    // compression is finished.
    std::vector<jpeg_scan_info> scans;
    if (o.scanPerComponent) {
        for (int c = 0; c < info.num_components; ++c) {
            // One component over all coefficients, 0 to 63, with the zeroed Ah and Al meaning full
            // precision: a sequential scan that is not interleaved. A YCbCr image gets three of
            // them.
            jpeg_scan_info scan{};
            scan.comps_in_scan = 1;
            scan.component_index[0] = c;
            scan.Ss = 0;
            scan.Se = 63;
            scans.push_back(scan);
        }
        // Taken after the last push_back, as growing the vector can move its array.
        info.scan_info = scans.data();
        info.num_scans = static_cast<int>(scans.size());
    }
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(info.input_components));
    for (int y = 0; y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = in[x];
            JSAMPLE* s = row.data() + static_cast<std::size_t>(x) * static_cast<std::size_t>(info.input_components);
            if (o.grey) {
                s[0] = static_cast<JSAMPLE>(qGray(p));
            } else if (o.cmyk) {
                // Adobe's inverted CMYK: a sample is 255 - ink.
                s[0] = static_cast<JSAMPLE>(qRed(p));
                s[1] = static_cast<JSAMPLE>(qGreen(p));
                s[2] = static_cast<JSAMPLE>(qBlue(p));
                // No black ink. Pure red is stored as 255, 0, 0, 255: no cyan, full magenta and
                // yellow, no black.
                s[3] = 255;
            } else {
                s[0] = static_cast<JSAMPLE>(qRed(p));
                s[1] = static_cast<JSAMPLE>(qGreen(p));
                s[2] = static_cast<JSAMPLE>(qBlue(p));
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Flushes the last bytes and stores the final pointer and size in out, which bytes() below
    // relies on.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return out.bytes();
}

// Rewrites a JPEG as a progressive one by moving its quantised coefficients across, without
// decoding to pixels. Nothing is quantised again, so no further loss arises.
QByteArray progressive(const QByteArray& baseline) {
    jpeg_decompress_struct in{};
    jpeg_compress_struct out{};
    jpeg_error_mgr inErrors{}, outErrors{};
    in.err = jpeg_std_error(&inErrors);
    out.err = jpeg_std_error(&outErrors);
    inErrors.error_exit = outErrors.error_exit = jpegError;
    jpeg_create_decompress(&in);
    jpeg_create_compress(&out);
    jpeg_mem_src(&in, reinterpret_cast<const unsigned char*>(baseline.constData()), static_cast<unsigned long>(baseline.size()));
    jpeg_read_header(&in, TRUE);
    // The arrays belong to in, which has to stay alive until out has been finished.
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&in);
    MemoryDestination dest;
    jpeg_mem_dest(&out, &dest.data, &dest.size);
    jpeg_copy_critical_parameters(&in, &out);
    // Has to follow the copying of parameters, which resets the compressor to its defaults and
    // would drop the scan script.
    jpeg_simple_progression(&out);
    jpeg_write_coefficients(&out, coefficients);
    // The coefficients are read and encoded here, not in jpeg_write_coefficients, so the
    // decompressor is finished only afterwards.
    jpeg_finish_compress(&out);
    jpeg_finish_decompress(&in);
    jpeg_destroy_compress(&out);
    jpeg_destroy_decompress(&in);
    return dest.bytes();
}

namespace {

// A TIFF written into memory.
struct Memory {
    std::vector<std::uint8_t> bytes;
    // The position shared by reads, writes and seeks. It may lie past the end; a write there fills
    // the gap with zeros.
    toff_t at = 0;
};
// Gives what is left when less than n remains: with 10 bytes and the position at 8, a request for
// 4 yields 2. At or past the end it yields 0.
tmsize_t memRead(thandle_t h, void* out, tmsize_t n) {
    auto* m = static_cast<Memory*>(h);
    const auto count = std::min<toff_t>(static_cast<toff_t>(n), m->at < m->bytes.size() ? m->bytes.size() - m->at : 0);
    std::memcpy(out, m->bytes.data() + m->at, count);
    m->at += count;
    return static_cast<tmsize_t>(count);
}
// Overwrites in place and grows only for what runs past the end: 4 bytes at position 6 of 8 make
// the size 10. Overwriting matters because libtiff goes back to fill in offsets written earlier.
tmsize_t memWrite(thandle_t h, void* in, tmsize_t n) {
    auto* m = static_cast<Memory*>(h);
    if (m->bytes.size() < m->at + static_cast<toff_t>(n)) m->bytes.resize(m->at + static_cast<toff_t>(n));
    std::memcpy(m->bytes.data() + m->at, in, static_cast<std::size_t>(n));
    m->at += static_cast<toff_t>(n);
    return n;
}
// The offset is unsigned, so a negative one arrives wrapped and the addition wraps back to the
// earlier position.
toff_t memSeek(thandle_t h, toff_t offset, int whence) {
    auto* m = static_cast<Memory*>(h);
    m->at = (whence == SEEK_CUR ? m->at : whence == SEEK_END ? m->bytes.size() : 0) + offset;
    return m->at;
}
// Nothing to release: the Memory belongs to tiff(), which reads its bytes after the close.
int memClose(thandle_t) { return 0; }
toff_t memSize(thandle_t h) { return static_cast<Memory*>(h)->bytes.size(); }
// 0 tells libtiff that mapping is not available, so it uses the read callback.
int memMap(thandle_t, void**, toff_t*) { return 0; }
void memUnmap(thandle_t, void*, toff_t) {}

// Colour samples plus one for alpha: CMYK with alpha has 5, a palette image without it 1.
int samplesOf(const TiffOptions& o) {
    const int colour = o.colour == TiffColour::Rgb || o.colour == TiffColour::CieLab ? 3 : o.colour == TiffColour::Cmyk ? 4 : 1;
    return colour + (o.alpha ? 1 : 0);
}

// Serves both the colour map in the file and the expected pixels, so the two agree. Index 7 gives
// 3, 125, 140. As 37 is odd, the 256 indices of an 8-bit palette all differ in red.
QRgb paletteColour(int index) { return qRgb(index * 37 % 256, index * 91 % 256, 255 - index * 53 % 256); }

// Sample s of pixel p as the layout stores it, in its own units.
double sampleOf(QRgb p, int s, const TiffOptions& o) {
    // The highest integer sample: 15 for 4 bits, 65535 for 16. The cap keeps the shift in range
    // for 32-bit floats, which do not use the value.
    const int levels = (1 << std::min(o.bits, 16)) - 1;
    const int colourSamples = samplesOf(o) - (o.alpha ? 1 : 0);
    // Alpha is the last sample, after the colour ones.
    if (o.alpha && s == colourSamples) return o.floating ? qAlpha(p) / 255.0 : qAlpha(p) * levels / 255;
    switch (o.colour) {
        case TiffColour::Grey:
        case TiffColour::WhiteIsZero: {
            int g = qGray(p);
            if (o.colour == TiffColour::WhiteIsZero) g = 255 - g;
            // Adding 127 rounds to the nearest level: grey 128 in 4 bits is 2047 / 255 = 8, where
            // plain division would give 7.
            return o.floating ? g / 255.0 : (g * levels + 127) / 255;
        }
        // The sample is an index into the colour map, picked by the pixel's grey.
        case TiffColour::Palette: return (qGray(p) * levels + 127) / 255;
        case TiffColour::Cmyk: {
            // Black is what all three inks share, and it is taken out of each of them. At 8 bits,
            // the colour 200, 100, 50 gives K 55, C 0, M 100 and Y 150.
            const int k = 255 - std::max({qRed(p), qGreen(p), qBlue(p)});
            const int channel = s == 0 ? qRed(p) : s == 1 ? qGreen(p) : qBlue(p);
            if (s == 3) return k * levels / 255;
            return (255 - channel - k) * levels / 255;
        }
        // Only L* varies, full or zero, with a* and b* neutral, so each pixel is plain white or
        // black.
        case TiffColour::CieLab: return s == 0 ? (qGray(p) >= 128 ? 255 : 0) : 0;
        case TiffColour::Rgb: {
            const int channel = s == 0 ? qRed(p) : s == 1 ? qGreen(p) : qBlue(p);
            return o.floating ? channel / 255.0 : channel * levels / 255;
        }
    }
    return 0;
}

// The index counts samples, not bytes. Samples below 8 bits are ORed into their byte, so the row
// has to be zeroed beforehand.
void put(std::uint8_t* row, std::size_t index, double value, const TiffOptions& o) {
    if (o.floating && o.bits == 32) {
        const auto v = static_cast<float>(value);
        std::memcpy(row + index * 4, &v, 4);
    } else if (o.floating) {
        const qfloat16 v(static_cast<float>(value));
        std::memcpy(row + index * 2, &v, 2);
    } else if (o.bits == 16) {
        // Stored in the machine's byte order, which is also what libtiff expects in the buffers it
        // is given.
        const auto v = static_cast<std::uint16_t>(value);
        std::memcpy(row + index * 2, &v, 2);
    } else if (o.bits == 8) {
        row[index] = static_cast<std::uint8_t>(value);
    } else {
        const std::size_t bit = index * static_cast<std::size_t>(o.bits);
        // Packs from the high bit down: 4-bit sample 2 goes to the upper half of byte 1 and sample
        // 3 to the lower. The shift works for 1, 2 and 4 bits, where no sample crosses a byte.
        row[bit / 8] |= static_cast<std::uint8_t>(static_cast<unsigned>(value) << (8 - o.bits - bit % 8));
    }
}

}  // namespace

// The pixels to expect from tiff() with the same options. Each goes through sampleOf and back to 8
// bits, so the loss from few bits is included. Orientation is not applied, nor is the loss from
// JPEG compression.
QImage tiffPixels(const QImage& source, const TiffOptions& o) {
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int levels = (1 << std::min(o.bits, 16)) - 1;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            // A float sample holds alpha / 255 and returns to the same value, so the source's
            // alpha is used directly.
            const int a = o.alpha ? (o.floating ? qAlpha(p) : static_cast<int>(sampleOf(p, samplesOf(o) - 1, o)) * 255 / levels) : 255;
            const auto level = [&](int s) {
                const double v = sampleOf(p, s, o);
                // Integer samples lose precision on the way: red 200 in 4 bits is stored as 11 and
                // comes back as 187. The 0.5 stops a float that lands just under a whole number
                // from dropping by one.
                return o.floating ? static_cast<int>(v * 255 + 0.5) : static_cast<int>(v) * 255 / levels;
            };
            switch (o.colour) {
                case TiffColour::Grey: line[x] = qRgba(level(0), level(0), level(0), a); break;
                case TiffColour::WhiteIsZero: line[x] = qRgba(255 - level(0), 255 - level(0), 255 - level(0), a); break;
                // paletteColour is opaque, so its alpha byte is masked off before a is put in.
                case TiffColour::Palette: line[x] = (paletteColour(static_cast<int>(sampleOf(p, 0, o))) & 0xFFFFFFu) | (unsigned(a) << 24); break;
                case TiffColour::Rgb: line[x] = qRgba(level(0), level(1), level(2), a); break;
                case TiffColour::Cmyk: {
                    // Black scales the other inks here, whereas sampleOf subtracted it, so the
                    // source colour does not return exactly: 200, 100, 50 becomes 200, 121, 82 at
                    // 8 bits.
                    const int white = 255 - level(3);
                    line[x] = qRgba(white * (255 - level(0)) / 255, white * (255 - level(1)) / 255,
                                    white * (255 - level(2)) / 255, a);
                    break;
                }
                case TiffColour::CieLab: line[x] = qGray(p) >= 128 ? qRgb(255, 255, 255) : qRgb(0, 0, 0); break;
            }
        }
    }
    return image;
}

// Writes the image through libtiff into a Memory: first the tags that describe the layout, then
// the samples as scanlines or tiles, plane by plane when planes are apart. A failed open or write
// throws.
QByteArray tiff(const QImage& source, const TiffOptions& o) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    Memory memory;
    // The name only labels the library's messages; all input and output goes through the
    // callbacks.
    TIFF* t = TIFFClientOpen("fixture", "w", &memory, memRead, memWrite, memSeek, memClose, memSize, memMap, memUnmap);
    if (!t) throw std::runtime_error("TIFFClientOpen");
    const int samples = samplesOf(o);
    const auto w = static_cast<std::uint32_t>(image.width()), h = static_cast<std::uint32_t>(image.height());
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(o.bits));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(samples));
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, static_cast<std::uint16_t>(o.floating ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, static_cast<std::uint16_t>(o.planes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG));
    // Only recorded in the tag: the rows are stored in the order of the source.
    TIFFSetField(t, TIFFTAG_ORIENTATION, static_cast<std::uint16_t>(o.orientation));
    TIFFSetField(t, TIFFTAG_COMPRESSION, o.compression);
    std::uint16_t photometric = PHOTOMETRIC_RGB;
    switch (o.colour) {
        case TiffColour::Grey: photometric = PHOTOMETRIC_MINISBLACK; break;
        case TiffColour::WhiteIsZero: photometric = PHOTOMETRIC_MINISWHITE; break;
        // JPEG data is kept as YCbCr; the colour mode set below lets the rows still be handed over
        // as RGB.
        case TiffColour::Rgb: photometric = o.compression == COMPRESSION_JPEG ? PHOTOMETRIC_YCBCR : PHOTOMETRIC_RGB; break;
        case TiffColour::Palette: photometric = PHOTOMETRIC_PALETTE; break;
        case TiffColour::Cmyk: photometric = PHOTOMETRIC_SEPARATED; break;
        case TiffColour::CieLab: photometric = PHOTOMETRIC_CIELAB; break;
    }
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
    // These two tags belong to the JPEG codec and are known only after the compression has been
    // set.
    if (o.compression == COMPRESSION_JPEG) {
        TIFFSetField(t, TIFFTAG_JPEGQUALITY, 95);
        TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    std::vector<std::uint16_t> map;
    if (o.colour == TiffColour::Palette) {
        const std::size_t n = std::size_t{1} << o.bits;
        // Three runs of n entries, all reds, then greens, then blues, as the tag takes them.
        map.resize(n * 3);
        for (std::size_t i = 0; i < n; ++i) {
            const QRgb c = paletteColour(static_cast<int>(i));
            // The map holds 16-bit values, and 255 * 257 is exactly 65535.
            map[i] = static_cast<std::uint16_t>(qRed(c) * 257);
            map[n + i] = static_cast<std::uint16_t>(qGreen(c) * 257);
            map[2 * n + i] = static_cast<std::uint16_t>(qBlue(c) * 257);
        }
        // The library works out the length of each run from the bits per sample, so that tag has
        // to be set earlier.
        TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data() + n, map.data() + 2 * n);
    }
    if (o.alpha) {
        // Unassociated: the colour samples are not multiplied by alpha.
        const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (o.tile) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, static_cast<std::uint32_t>(o.tile));
        TIFFSetField(t, TIFFTAG_TILELENGTH, static_cast<std::uint32_t>(o.tile));
    } else {
        // Without a strip size the whole image is one strip.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, o.rowsPerStrip ? static_cast<std::uint32_t>(o.rowsPerStrip) : h);
    }
    // With planes apart a row holds one sample per pixel, and the rows are written once for each
    // plane.
    const int perRow = o.planes ? 1 : samples;
    const int planeCount = o.planes ? samples : 1;
    // Rounded up to whole bytes: 5 samples of 4 bits take 3.
    const auto rowBytes = (static_cast<std::size_t>(w) * static_cast<std::size_t>(perRow) * static_cast<std::size_t>(o.bits) + 7) / 8;
    const auto sampleRow = [&](int y, int plane, std::vector<std::uint8_t>& row) {
        // Clears what the previous row left, since put ORs packed samples in.
        std::fill(row.begin(), row.end(), 0);
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (std::uint32_t x = 0; x < w; ++x)
            for (int s = 0; s < perRow; ++s)
                put(row.data(), x * static_cast<std::size_t>(perRow) + static_cast<std::size_t>(s),
                    sampleOf(in[x], o.planes ? plane : s, o), o);
    };
    if (!o.tile) {
        std::vector<std::uint8_t> row(rowBytes);
        for (int p = 0; p < planeCount; ++p)
            for (std::uint32_t y = 0; y < h; ++y) {
                sampleRow(static_cast<int>(y), p, row);
                if (TIFFWriteScanline(t, row.data(), y, static_cast<std::uint16_t>(p)) < 0) throw std::runtime_error("scanline");
            }
    } else {
        // Always the full tile width, also for tiles that reach past the right edge.
        const auto tileRow = (static_cast<std::size_t>(o.tile) * static_cast<std::size_t>(perRow) * static_cast<std::size_t>(o.bits) + 7) / 8;
        std::vector<std::uint8_t> tile(tileRow * static_cast<std::size_t>(o.tile));
        std::vector<std::uint8_t> row(rowBytes);
        for (int p = 0; p < planeCount; ++p)
            for (std::uint32_t ty = 0; ty < h; ty += static_cast<std::uint32_t>(o.tile))
                for (std::uint32_t tx = 0; tx < w; tx += static_cast<std::uint32_t>(o.tile)) {
                    // Leaves zeros wherever the tile lies outside the image, and clean bytes for
                    // the ORs below.
                    std::fill(tile.begin(), tile.end(), 0);
                    for (int r = 0; r < o.tile && ty + static_cast<std::uint32_t>(r) < h; ++r) {
                        sampleRow(static_cast<int>(ty) + r, p, row);
                        // The tile's part of the row, bit-exact for packed samples.
                        const int columns = static_cast<int>(std::min<std::uint32_t>(static_cast<std::uint32_t>(o.tile), w - tx));
                        for (int c = 0; c < columns * perRow; ++c) {
                            // Positions in bits. With one 4-bit sample per pixel and tx at 16,
                            // column 1 is read from bit 68, the lower half of byte 8, and goes to
                            // bit 4 of the tile row.
                            const std::size_t from = (tx * static_cast<std::size_t>(perRow) + static_cast<std::size_t>(c)) * static_cast<std::size_t>(o.bits);
                            const std::size_t to = static_cast<std::size_t>(c) * static_cast<std::size_t>(o.bits);
                            for (int b = 0; b < o.bits; ++b) {
                                const std::size_t fb = from + static_cast<std::size_t>(b), tb = to + static_cast<std::size_t>(b);
                                if (row[fb / 8] & (0x80u >> (fb % 8)))
                                    tile[static_cast<std::size_t>(r) * tileRow + tb / 8] |= static_cast<std::uint8_t>(0x80u >> (tb % 8));
                            }
                        }
                    }
                    // Edge tiles are written at full size too, padding included.
                    if (TIFFWriteTile(t, tile.data(), tx, ty, 0, static_cast<std::uint16_t>(p)) < 0) throw std::runtime_error("tile");
                }
    }
    // Flushes the data and writes the directory through the callbacks, so memory holds a complete
    // file only after this.
    TIFFClose(t);
    return QByteArray(reinterpret_cast<const char*>(memory.bytes.data()), static_cast<qsizetype>(memory.bytes.size()));
}

std::string describe(const TiffOptions& o) {
    // Indexed by the enum's value, so the names have to stay in the order of TiffColour.
    static const char* colours[] = {"grey", "white is zero", "RGB", "palette", "CMYK", "CIE L*a*b*"};
    std::string name = std::string(colours[static_cast<int>(o.colour)]) + " " + std::to_string(o.bits) + (o.floating ? " float" : "");
    if (o.alpha) name += " with alpha";
    if (o.planes) name += ", planes apart";
    if (o.tile) name += ", tiles of " + std::to_string(o.tile);
    if (o.rowsPerStrip) name += ", strips of " + std::to_string(o.rowsPerStrip) + " rows";
    // Other compressions go unnamed, so options that differ only there give the same text.
    if (o.compression == COMPRESSION_ADOBE_DEFLATE) name += ", deflate";
    if (o.compression == COMPRESSION_JPEG) name += ", JPEG";
    if (o.orientation != 1) name += ", orientation " + std::to_string(o.orientation);
    return name;
}

}  // namespace kestrelle::testing::codecs
