// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/tiff_reader.h"

#include "platform/picture/jpeg_reader.h"
#include "platform/picture/orientation.h"
#include "platform/picture/reader_checks.h"
#include "platform/picture/tiff_samples.h"

#include <QColorSpace>

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kestrelle::picture::tiff {
namespace {

using Bytes = std::span<const std::uint8_t>;

// The bytes libtiff reads, where they lie, and what it said.
struct Source {
    // The bytes are borrowed from the caller of decode and never copied here, so they must stay in
    // place for as long as the TIFF handle is open.
    Bytes bytes;
    toff_t position = 0;
    std::string error;
    // Set while a read still reports success, so the readers test this after every row, tile or
    // band as well as the return value.
    std::string jpegWarning;  // libjpeg's, inside a JPEG-compressed strip
};

// Gives what is left when less remains than was asked for: at position 90 of 100 bytes, a request
// for 20 copies 10 and returns 10.
tmsize_t readBytes(thandle_t handle, void* out, tmsize_t size) {
    auto* s = static_cast<Source*>(handle);
    // The position is tested before the subtraction below, which is unsigned and would wrap to a
    // huge count for a position past the end.
    if (s->position >= s->bytes.size() || size <= 0) return 0;
    const auto n = std::min<toff_t>(static_cast<toff_t>(size), s->bytes.size() - s->position);
    std::memcpy(out, s->bytes.data() + s->position, n);
    s->position += n;
    return static_cast<tmsize_t>(n);
}
tmsize_t writeBytes(thandle_t, void*, tmsize_t) { return 0; }
// A position past the end is accepted, and readBytes then gives nothing there. The offset is
// unsigned, so a step backwards arrives as a wrapped number, and the addition wraps it back to the
// right place.
toff_t seekTo(thandle_t handle, toff_t offset, int whence) {
    auto* s = static_cast<Source*>(handle);
    const toff_t base = whence == SEEK_CUR ? s->position : whence == SEEK_END ? s->bytes.size() : 0;
    s->position = base + offset;
    return s->position;
}
// Source does not own its bytes, so closing releases nothing.
int closeSource(thandle_t) { return 0; }
toff_t sizeOf(thandle_t handle) { return static_cast<Source*>(handle)->bytes.size(); }
// Returning 1 tells libtiff the whole file is in memory, so it can use the bytes directly instead
// of calling readBytes. The handle is opened for reading only, which is why the const can be cast
// away.
int mapSource(thandle_t handle, void** base, toff_t* size) {
    auto* s = static_cast<Source*>(handle);
    *base = const_cast<std::uint8_t*>(s->bytes.data());
    *size = s->bytes.size();
    return 1;
}
void unmapSource(thandle_t, void*, toff_t) {}

// The text is cut to 255 characters and its terminator, however long the message is. The module
// can be null, and then libtiff's own name stands in for it.
std::string formatted(const char* module, const char* format, va_list args) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    return std::string(module ? module : "libtiff") + ": " + text;
}

// Only the first error is kept, so one that follows from it does not replace it in the message
// decode returns. Returning 1 marks it as handled, which keeps it from libtiff's global handler.
int onError(TIFF*, void* user, const char* module, const char* format, va_list args) {
    auto* s = static_cast<Source*>(user);
    if (s->error.empty()) s->error = formatted(module, format, args);
    return 1;
}
// libjpeg's warnings that a JPEG reader takes as a refusal (jpeg_reader.h:
// data that runs out, a restart marker out of its place, a code no table
// has), as libtiff's JPEG codec passes them on: by their text, since only
// the text comes through.
bool damageWarning(const std::string& text) {
    // These are fragments and not whole messages, since the messages carry numbers that vary, such
    // as which restart marker was expected.
    for (const char* said : {"premature end of data segment", "Premature end of JPEG file", "instead of RST",
                             "bad Huffman code", "bad arithmetic code"})
        if (text.find(said) != std::string::npos) return true;
    return false;
}

// Warnings from other modules, and those of libjpeg that do not mean damage, are dropped and the
// file is still read. The first one that means damage is kept for why.
int onWarning(TIFF*, void* user, const char* module, const char* format, va_list args) {
    auto* s = static_cast<Source*>(user);
    if (module && std::strcmp(module, "JPEGLib") == 0 && s->jpegWarning.empty()) {
        std::string text = formatted(module, format, args);
        if (damageWarning(text)) s->jpegWarning = std::move(text);
    }
    return 1;
}

// TIFFClose calls closeSource with the Source, so the Source has to outlive the handle; decode
// declares it first for that reason.
struct Closer {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
struct OptionsFreer {
    void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

// The tags as readLayout found them. The photometric value can change afterwards: decode sets it
// to RGB when libjpeg does the YCbCr conversion.
struct Layout {
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 0, samples = 0, format = SAMPLEFORMAT_UINT, photometric = 0, planar = PLANARCONFIG_CONTIG;
    std::uint16_t orientation = ORIENTATION_TOPLEFT, compression = COMPRESSION_NONE, inkset = INKSET_CMYK;
    bool alpha = false, associated = false, tiled = false;
    std::uint32_t tileWidth = 0, tileLength = 0, rowsPerStrip = 0;
};

// Fails only when the width, the height or the photometric tag is missing. The other tags fall
// back to the defaults of the TIFF standard, for example one sample of one bit.
bool readLayout(TIFF* t, Layout& l) {
    if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &l.width) || !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &l.height)) return false;
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &l.bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &l.format);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &l.planar);
    TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &l.orientation);
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &l.compression);
    TIFFGetFieldDefaulted(t, TIFFTAG_INKSET, &l.inkset);
    TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &l.rowsPerStrip);
    if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &l.photometric)) return false;
    std::uint16_t extraCount = 0;
    std::uint16_t* extra = nullptr;
    if (TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount >= 1) {
        // One extra sample is alpha whatever it is called; of several, the
        // first when it says it is.
        l.alpha = extraCount == 1 || extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA;
        // A single extra sample of unspecified kind is thus alpha that is not associated: its
        // colours are taken as they stand and not divided by it.
        l.associated = extra[0] == EXTRASAMPLE_ASSOCALPHA;
    }
    l.tiled = TIFFIsTiled(t) != 0;
    if (l.tiled) {
        // A tile tag that is missing leaves its size at 0, which decode refuses before any loop
        // steps by it.
        TIFFGetField(t, TIFFTAG_TILEWIDTH, &l.tileWidth);
        TIFFGetField(t, TIFFTAG_TILELENGTH, &l.tileLength);
    }
    // A value outside 1 to 8 is read as top-left, so what follows only meets the eight
    // orientations that exist.
    if (l.orientation < ORIENTATION_TOPLEFT || l.orientation > ORIENTATION_LEFTBOT) l.orientation = ORIENTATION_TOPLEFT;
    return true;
}

// The layout in the terms of the sample converter, when it reads it.
std::optional<SampleLayout> samplesOf(TIFF* t, const Layout& l) {
    // No result is not an error here: decode then takes the TIFFRGBAImage path, and only if
    // libtiff cannot read the layout either is the file refused.
    SampleLayout s;
    s.bits = l.bits;
    s.floating = l.format == SAMPLEFORMAT_IEEEFP;
    // Samples of no declared type are read as unsigned integers. Signed and complex ones are left
    // to libtiff.
    if (!s.floating && l.format != SAMPLEFORMAT_UINT && l.format != SAMPLEFORMAT_VOID) return std::nullopt;
    s.samplesPerPixel = l.samples;
    s.alpha = l.alpha;
    switch (l.photometric) {
        case PHOTOMETRIC_MINISBLACK: s.colour = Colour::Grey; break;
        case PHOTOMETRIC_MINISWHITE: s.colour = Colour::WhiteIsZero; break;
        case PHOTOMETRIC_RGB: s.colour = Colour::Rgb; break;
        case PHOTOMETRIC_SEPARATED:
            if (l.inkset != INKSET_CMYK) return std::nullopt;
            s.colour = Colour::Cmyk;
            break;
        case PHOTOMETRIC_PALETTE: {
            // Tested before the shift below, which sizes the table: 16 bits already mean 65536
            // entries in each of the three arrays.
            if (l.bits > 16) return std::nullopt;
            std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
            // The three arrays belong to libtiff and hold 2 to the power of the bits entries each,
            // so they are copied into the palette and not freed.
            if (!TIFFGetField(t, TIFFTAG_COLORMAP, &red, &green, &blue)) return std::nullopt;
            const std::size_t n = std::size_t{1} << l.bits;
            // Old writers put 8-bit colours in the 16-bit fields.
            bool eightBit = true;
            // One value of 256 or more anywhere makes the whole map 16-bit, because the entries
            // cannot be judged one by one: a 200 could be bright in one kind of map and almost
            // black in the other.
            for (std::size_t i = 0; i < n && eightBit; ++i) eightBit = red[i] < 256 && green[i] < 256 && blue[i] < 256;
            // Rounds to the nearest of 256 levels: 65535 gives 255, 129 gives 1 and 128 gives 0.
            const auto narrow = [&](std::uint16_t v) { return eightBit ? v : (v + 128) / 257; };
            s.colour = Colour::Palette;
            for (std::size_t i = 0; i < n; ++i) s.palette.push_back(qRgb(narrow(red[i]), narrow(green[i]), narrow(blue[i])));
            break;
        }
        default: return std::nullopt;
    }
    // With fewer samples than channels the converter would take the next pixel's samples for this
    // one's, and run past the row at its last pixel.
    if (s.samplesPerPixel < s.colourSamples() + (s.alpha ? 1 : 0)) return std::nullopt;
    // With one sample a pixel, separate planes and interleaved samples are the same bytes, so such
    // a picture counts as interleaved.
    const bool planes = l.planar == PLANARCONFIG_SEPARATE && l.samples > 1;
    if (planes ? !readsPlanes(s) : !readsInterleaved(s)) return std::nullopt;
    return s;
}

// The decoded picture, upright, and how stored rows get there.
class Target {
public:
    // The image already has its upright size, while stored is the size before turning; for a
    // picture on its side the two are each other transposed.
    Target(QImage& image, int orientation, QSize stored) : image_(image), orientation_(orientation), stored_(stored) {}

    // Only then is a stored row also a scan line, so that a reader can decode into the image
    // without a band between.
    bool upright() const { return orientation_ == ORIENTATION_TOPLEFT; }
    // A stored row of the upright picture, where the stored rows are its own.
    QRgb* row(int y) { return reinterpret_cast<QRgb*>(image_.scanLine(y)); }
    // Where the first pixel of stored row y goes, as a byte offset into the image, and the
    // distance in bytes from each of its pixels to the next.
    orientation::Placement place(int y) const {
        return orientation::place(orientation_, y, image_.width(), image_.height(), image_.bytesPerLine());
    }
    std::uint8_t* bits() { return image_.bits(); }

    // Stored rows [y, y + count) of a band `rowPixels` apart, each to its place.
    void put(const QRgb* band, std::size_t rowPixels, int y, int count) {
        constexpr int kGroup = 16;  // rows written together, for a turned picture's columns
        // Columns are the outer loop and rows the inner. When stored rows become columns, the
        // pixels written one after another then lie side by side in an image line, instead of each
        // a whole line apart. A band of 40 rows goes in groups of 16, 16 and 8.
        for (int top = 0; top < count; top += kGroup) {
            const int n = std::min(kGroup, count - top);
            orientation::Placement at[kGroup];
            for (int i = 0; i < n; ++i) at[i] = place(y + top + i);
            std::uint8_t* base = image_.bits();
            for (int x = 0; x < stored_.width(); ++x)
                for (int i = 0; i < n; ++i)
                    std::memcpy(base + at[i].start + at[i].step * x, band + static_cast<std::size_t>(top + i) * rowPixels + x, 4);
        }
    }

private:
    QImage& image_;
    int orientation_;
    QSize stored_;
};

using Fail = std::function<Result<Decoded>(const std::string&)>;

// Damage in the JPEG data is named first, then libtiff's first error, and the caller's own words
// for the piece only when libtiff said nothing.
std::string why(const Source& source, const std::string& otherwise) {
    if (!source.jpegWarning.empty()) return "its data is damaged (" + source.jpegWarning + ")";
    return "cannot be decoded (" + (source.error.empty() ? otherwise : source.error) + ")";
}

// Interleaved samples in strips: a row at a time (libtiff inflates within
// a strip as the rows are asked for), turned pictures through a band.
bool readStrips(TIFF* t, Source& source, const RowConverter& converter, Target& target, QSize stored, tmsize_t rowBytes,
                std::string& fault) {
    // The 16 rows costOf counts for a turned picture in strips are these, so the two numbers have
    // to change together.
    constexpr int kBand = 16;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes));
    std::vector<QRgb> band(target.upright() ? 0 : static_cast<std::size_t>(stored.width()) * kBand);
    for (int y = 0; y < stored.height(); y += kBand) {
        const int count = std::min(kBand, stored.height() - y);
        for (int i = 0; i < count; ++i) {
            // The warning is looked at after the read, so that damage met in this very row refuses
            // the file even though libtiff returned the row as good.
            if (TIFFReadScanline(t, row.data(), static_cast<std::uint32_t>(y + i), 0) < 0 || !source.jpegWarning.empty()) {
                fault = why(source, "row " + std::to_string(y + i));
                return false;
            }
            // An upright picture is converted straight into its scan line and the band stays
            // empty. A turned one gathers up to 16 rows first, which put then moves together.
            QRgb* out = target.upright() ? target.row(y + i) : band.data() + static_cast<std::size_t>(i) * stored.width();
            converter.pixels(row.data(), 0, stored.width(), out);
        }
        if (!target.upright()) target.put(band.data(), static_cast<std::size_t>(stored.width()), y, count);
    }
    return true;
}

// Samples in planes apart, in strips: each plane read through from its
// first row to its last (so libtiff never starts a strip over), its
// channel written to every pixel's place.
bool readPlanes(TIFF* t, Source& source, const RowConverter& converter, const SampleLayout& samples, Target& target,
                QSize stored, tmsize_t rowBytes, std::string& fault) {
    // One row of one plane. No band is needed even for a turned picture, since plane takes a step
    // and can write along a column as well as along a row.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes));
    // The alpha plane comes right after the colour planes. Further extra planes are not read.
    const int planes = samples.colourSamples() + (samples.alpha ? 1 : 0);
    for (int p = 0; p < planes; ++p) {
        for (int y = 0; y < stored.height(); ++y) {
            if (TIFFReadScanline(t, row.data(), static_cast<std::uint32_t>(y), static_cast<std::uint16_t>(p)) < 0 ||
                !source.jpegWarning.empty()) {
                fault = why(source, "row " + std::to_string(y) + " of plane " + std::to_string(p));
                return false;
            }
            // Each pass fills only its own channel, so a pixel is complete after the last plane.
            // Where there is no alpha plane, its alpha byte is the one decode filled in
            // beforehand.
            const orientation::Placement at = target.place(y);
            converter.plane(row.data(), p, 0, stored.width(), target.bits() + at.start, at.step);
        }
    }
    return true;
}

// Tiles, interleaved or in planes apart: a band of tiles across at a time,
// each tile decoded once.
bool readTiles(TIFF* t, Source& source, const RowConverter& converter, const SampleLayout& samples, const Layout& l,
               Target& target, QSize stored, std::string& fault) {
    const bool planes = l.planar == PLANARCONFIG_SEPARATE && l.samples > 1;
    // Interleaved tiles carry every sample at once, so they are read in a single pass.
    const int planeCount = planes ? samples.colourSamples() + (samples.alpha ? 1 : 0) : 1;
    const auto tileBytes = static_cast<std::size_t>(TIFFTileSize(t));
    // A tile at the right or bottom edge is stored at full size with padding, so the distance
    // between its rows is the full tile row even where fewer columns are used.
    const auto tileRowBytes = static_cast<std::size_t>(TIFFTileRowSize(t));
    std::vector<std::uint8_t> tile(tileBytes);
    const auto tw = static_cast<int>(l.tileWidth), th = static_cast<int>(l.tileLength);
    std::vector<QRgb> band(target.upright() ? 0 : static_cast<std::size_t>(stored.width()) * static_cast<std::size_t>(th));
    for (int y = 0; y < stored.height(); y += th) {
        // The last band can be shorter: 100 rows in tiles of 64 are read as 64 and then 36, and
        // the padding rows are left out.
        const int rows = std::min(th, stored.height() - y);
        const auto bandRow = [&](int r) {
            return target.upright() ? target.row(y + r) : band.data() + static_cast<std::size_t>(r) * stored.width();
        };
        // The plane writes leave the other bytes of a pixel alone, so the alpha byte has to be
        // opaque beforehand for a picture without an alpha plane.
        if (planes)
            for (int r = 0; r < rows; ++r) std::fill_n(bandRow(r), stored.width(), qRgba(0, 0, 0, 255));
        for (int x = 0; x < stored.width(); x += tw) {
            const int columns = std::min(tw, stored.width() - x);
            for (int p = 0; p < planeCount; ++p) {
                // The coordinates name the tile by a pixel inside it, here its top left corner,
                // and the last argument picks the plane. The whole tile is decoded, whatever part
                // of it is used.
                if (TIFFReadTile(t, tile.data(), static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 0,
                                 static_cast<std::uint16_t>(p)) < 0 ||
                    !source.jpegWarning.empty()) {
                    fault = why(source, "the tile at " + std::to_string(x) + ", " + std::to_string(y));
                    return false;
                }
                // Copies only the columns and rows that lie within the picture. The step of 4
                // given to plane is the size of one pixel, as both the band and the scan line hold
                // pixels side by side.
                for (int r = 0; r < rows; ++r) {
                    const std::uint8_t* in = tile.data() + static_cast<std::size_t>(r) * tileRowBytes;
                    if (planes)
                        converter.plane(in, p, 0, columns, reinterpret_cast<std::uint8_t*>(bandRow(r) + x), 4);
                    else
                        converter.pixels(in, 0, columns, bandRow(r) + x);
                }
            }
        }
        if (!target.upright()) target.put(band.data(), static_cast<std::size_t>(stored.width()), y, rows);
    }
    return true;
}

// Whatever else libtiff turns into RGBA itself: a strip or a band of tiles
// at a time, in the stored orientation, premultiplied; the pixels'
// channels put in QImage's order (and alpha undone) after.
bool readThroughRgba(TIFF* t, Source& source, const Layout& l, Target& target, QSize stored, std::string& fault) {
    char message[1024] = {};
    TIFFRGBAImage rgba{};
    // On failure libtiff writes its reason into the message, and nothing has been started that
    // would need ending.
    if (!TIFFRGBAImageBegin(&rgba, t, 0, message)) {
        fault = std::string("cannot be decoded (") + message + ")";
        return false;
    }
    rgba.req_orientation = rgba.orientation;  // rows as stored; the target turns them
    const int bandRows = static_cast<int>(std::max<std::uint32_t>(1, l.tiled ? l.tileLength : l.rowsPerStrip));
    std::vector<std::uint32_t> band(target.upright() ? 0 : static_cast<std::size_t>(stored.width()) * bandRows);
    bool ok = true;
    for (int y = 0; y < stored.height() && ok; y += bandRows) {
        const int rows = std::min(bandRows, stored.height() - y);
        // Several rows are written at once as one run of pixels. That works in the image too,
        // because a scan line of 32-bit pixels has no padding after it.
        std::uint32_t* raster = target.upright() ? reinterpret_cast<std::uint32_t*>(target.row(y)) : band.data();
        rgba.row_offset = y;
        rgba.col_offset = 0;
        ok = TIFFRGBAImageGet(&rgba, raster, static_cast<std::uint32_t>(stored.width()), static_cast<std::uint32_t>(rows)) &&
             source.jpegWarning.empty();
        for (std::size_t i = 0; i < static_cast<std::size_t>(stored.width()) * rows; ++i) {
            const std::uint32_t p = raster[i];
            // libtiff packs red into the lowest byte, while a QRgb has blue there, so the channels
            // are taken out and packed again in place. A stored 64 with an alpha of 128 becomes
            // about 127, and opaque pixels keep their values.
            raster[i] = qUnpremultiply(qRgba(static_cast<int>(TIFFGetR(p)), static_cast<int>(TIFFGetG(p)),
                                             static_cast<int>(TIFFGetB(p)), static_cast<int>(TIFFGetA(p))));
        }
        if (ok && !target.upright())
            target.put(reinterpret_cast<const QRgb*>(band.data()), static_cast<std::size_t>(stored.width()), y, rows);
    }
    // A failed band ends the loop instead of returning from it, so what Begin set up is released
    // here either way.
    TIFFRGBAImageEnd(&rgba);
    if (!ok) fault = why(source, "rows");
    return ok;
}

// A JPEG-compressed TIFF's strips or tiles are JPEG streams, each decoded
// as a JPEG is (libtiff stops each at 100 scans, but not the strips
// together): each must run to its end marker with every coefficient, and
// their scans together may cost what one JPEG's may. Streams that several
// strips share are walked once; strips whose bytes overlap so that the
// walk would cover the file over and over are refused.
std::string jpegStreamsFault(TIFF* t, Bytes bytes) {
    // Asking for the offsets makes libtiff load their arrays, so this may run only after decode
    // has checked the memory costOf counts for them.
    const std::uint32_t count = TIFFIsTiled(t) ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
    // The key is a stream's offset and length together, so only strips that name exactly the same
    // bytes share a result.
    std::map<std::pair<std::uint64_t, std::uint64_t>, jpeg::Markers> walked;
    std::uint64_t walkedBytes = 0, work = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        int failed = 0;
        const std::uint64_t offset = TIFFGetStrileOffsetWithErr(t, i, &failed);
        const std::uint64_t length = TIFFGetStrileByteCountWithErr(t, i, &failed);
        // The offset is tested first, so that the subtraction cannot wrap; adding offset and
        // length could overflow instead. In a file of 100 bytes, a strip at 90 with a length of 20
        // is refused, as 20 is more than the 10 left.
        if (failed || offset > bytes.size() || length > bytes.size() - offset)
            return "cannot be decoded (strip " + std::to_string(i) + " lies outside the file)";
        auto [at, fresh] = walked.try_emplace({offset, length});
        if (fresh) {
            // Added up and tested before the walk, so the time spent is bounded by twice the
            // file's size: in a file of 1000 bytes, different ranges may come to 2000 bytes
            // together.
            walkedBytes += length;
            if (walkedBytes > 2 * static_cast<std::uint64_t>(bytes.size()))
                return "cannot be decoded (its strips overlap over and over)";
            at->second = jpeg::walk(bytes.subspan(offset, length));
        }
        const jpeg::Markers& markers = at->second;
        if (!markers.complete || !markers.everyCoefficient)
            return "the data ends before the picture does (strip " + std::to_string(i) + " is cut short)";
        // Counted for every strip, including those that share a stream, because libtiff decodes
        // the stream again for each of them.
        work += markers.scanWork;
        if (work > jpeg::kMaxScanWork)
            return "its strips' scans decode more than the " + std::to_string(jpeg::kMaxScanWork) +
                   " blocks a picture may cost";
    }
    // An empty text means no fault was found, and decode goes on.
    return {};
}

// Tiles covers interleaved tiles and tiles in planes apart. Rgba stands for every layout samplesOf
// gives no result for, so the other three can rely on having one.
enum class Reading { Strips, Planes, Tiles, Rgba };

// What the decode holds beside the picture (a row, a tile a plane, a band
// for a turned picture, libtiff's own strip or tile for TIFFRGBAImage) and
// what the codec inflates.
struct Cost {
    // Bytes held at the same moment, while the inflated count below is a total over the whole
    // decode and measures time more than memory.
    std::uint64_t working = 0;
    std::uint64_t inflated = 0;
};

// Works from the header alone. An upright 1000 x 500 picture of 8-bit RGB in 50 strips has rows of
// 3000 bytes: it inflates to 1,500,000 and holds 3000, plus 800 for the strips' arrays. Turned, it
// holds 64,000 more for the band.
Cost costOf(TIFF* t, const Layout& l, Reading reading, bool upright, QSize stored, int planes) {
    const auto width = static_cast<std::uint64_t>(stored.width());
    // libtiff's sizes are signed, so a negative one is raised to 0 before the cast, which would
    // make it enormous.
    const auto tileSize = static_cast<std::uint64_t>(std::max<tmsize_t>(TIFFTileSize(t), 0));
    const auto stripSize = static_cast<std::uint64_t>(std::max<tmsize_t>(TIFFStripSize(t), 0));
    const auto rowSize = static_cast<std::uint64_t>(std::max<tmsize_t>(TIFFScanlineSize(t), 0));
    const auto height = static_cast<std::uint64_t>(stored.height());
    // libtiff's arrays of every strip's or tile's offset and size.
    const std::uint64_t striles = 16 * static_cast<std::uint64_t>(l.tiled ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t));
    Cost c;
    switch (reading) {
        case Reading::Strips:
            c.working = rowSize + (upright ? 0 : width * 4 * 16);
            c.inflated = rowSize * height;
            break;
        // For planes apart, a scan line is the row of one plane, hence the factor for the planes.
        // readPlanes uses no band, so being turned adds nothing.
        case Reading::Planes:
            c.working = rowSize;
            c.inflated = rowSize * height * static_cast<std::uint64_t>(planes);
            break;
        case Reading::Tiles:
            c.working = tileSize + (upright ? 0 : width * 4 * l.tileLength);
            // Tiles are counted whole, as edge tiles inflate with their padding. For planes apart
            // libtiff's number of tiles already includes those of every plane.
            c.inflated = tileSize * TIFFNumberOfTiles(t);
            break;
        case Reading::Rgba:
            if (l.tiled) {
                c.working = tileSize * static_cast<std::uint64_t>(std::max(planes, 1)) + (upright ? 0 : width * 4 * l.tileLength);
                c.inflated = tileSize * TIFFNumberOfTiles(t);
            } else {
                c.working = stripSize * static_cast<std::uint64_t>(std::max(planes, 1)) +
                            (upright ? 0 : width * 4 * std::max<std::uint32_t>(l.rowsPerStrip, 1));
                c.inflated = stripSize * TIFFNumberOfStrips(t);
            }
            break;
    }
    c.working += striles;
    return c;
}

// What a layout may hold beside the picture while it decodes.
constexpr std::uint64_t kWorkingFloor = 16u << 20;
// Half the picture, but at least 16 MB, so that a small picture in large tiles can still be read:
// one of 4000 x 3000 takes 48,000,000 bytes and may have 24,000,000 beside it.
std::uint64_t workingAllowed(std::uint64_t resultBytes) { return std::max(resultBytes / 2, kWorkingFloor); }

const char* pieceName(Reading reading, bool tiled) {
    if (reading == Reading::Tiles || (reading == Reading::Rgba && tiled)) return "tiles";
    return "strips";
}

}  // namespace

// The order matters: everything up to the allocation of the image works from tags and sizes,
// cheapest first, and only then are samples decoded. Any failure returns a message, and the
// handles close themselves.
Result<Decoded> decode(Bytes bytes, std::uint64_t maxImageBytes) {
    const auto fail = [](const std::string& fault) -> Result<Decoded> { return makeError("TIFF: " + fault); };
    Source source{bytes, 0, {}, {}};
    std::unique_ptr<TIFFOpenOptions, OptionsFreer> options(TIFFOpenOptionsAlloc());
    if (!options) return fail("not enough memory");
    // The handlers are set before opening, because the open itself reads the first directory and
    // can already report an error.
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), onError, &source);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), onWarning, &source);
    // No single allocation of libtiff's own may take what the picture may.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(std::min<std::uint64_t>(maxImageBytes, 1u << 30)));
    // "D": the strips' offsets and sizes are read when a strip is first
    // read, not with the directory, so their arrays are counted first.
    std::unique_ptr<TIFF, Closer> tiff(TIFFClientOpenExt("TIFF", "rD", &source, readBytes, writeBytes, seekTo, closeSource,
                                                         sizeOf, mapSource, unmapSource, options.get()));
    if (!tiff) return fail("cannot be read (" + (source.error.empty() ? std::string("not a TIFF file") : source.error) + ")");
    TIFF* t = tiff.get();
    Layout l;
    if (!readLayout(t, l)) return fail("no size in its header (" + source.error + ")");
    // QSize holds signed 32-bit numbers, so larger ones have to be refused before the casts below.
    if (l.width > INT32_MAX || l.height > INT32_MAX)
        return fail(std::to_string(l.width) + " x " + std::to_string(l.height) + " is over the size limit");
    const QSize stored(static_cast<int>(l.width), static_cast<int>(l.height));
    if (auto sized = reader_checks::checkSize(stored); !sized) return fail(sized.error().message);
    // A picture stored as 600 x 400 on its side comes out as 400 x 600. The readers go on counting
    // in stored rows and columns, and only the image has the upright size.
    const bool turned = orientation::transposes(l.orientation);
    const QSize size = turned ? stored.transposed() : stored;

    // JPEG-compressed YCbCr comes out of libjpeg as RGB.
    const bool jpeg = l.compression == COMPRESSION_JPEG;
    // This has to come before samplesOf, which goes by the photometric value, and before any row
    // or tile size is asked for, as the colour mode changes them. If libtiff refuses the mode, the
    // picture stays YCbCr and takes the Rgba path.
    if (jpeg && l.photometric == PHOTOMETRIC_YCBCR && TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB))
        l.photometric = PHOTOMETRIC_RGB;
    const std::optional<SampleLayout> samples = l.compression == COMPRESSION_OJPEG ? std::nullopt : samplesOf(t, l);
    const bool planar = l.planar == PLANARCONFIG_SEPARATE && l.samples > 1;
    // Tiles are chosen before planes because readTiles handles both arrangements, while readPlanes
    // reads by scan line and needs strips.
    const Reading reading = !samples ? Reading::Rgba : l.tiled ? Reading::Tiles : planar ? Reading::Planes : Reading::Strips;
    if (reading == Reading::Rgba) {
        char message[1024] = {};
        if (!TIFFRGBAImageOK(t, message)) return fail(std::string("a layout libtiff cannot read (") + message + ")");
    }
    // The tile loops step by these sizes and would never end with a step of 0.
    if (l.tiled && (l.tileWidth == 0 || l.tileLength == 0)) return fail("cannot be decoded (tiles of no size)");

    const std::uint64_t resultBytes = reader_checks::pixels(stored) * 4;
    if (auto fits = reader_checks::checkMemory(stored, resultBytes, maxImageBytes); !fits) return fail(fits.error().message);
    // On the Rgba path libtiff holds a strip or tile of each plane, so every sample counts there,
    // including extra ones.
    const int planes = samples ? samples->colourSamples() + (samples->alpha ? 1 : 0) : (planar ? l.samples : 1);
    const Cost cost = costOf(t, l, reading, l.orientation == ORIENTATION_TOPLEFT, stored, planes);
    if (cost.working > workingAllowed(resultBytes))
        return fail(reader_checks::dimensions(stored) + ": its " + pieceName(reading, l.tiled) + " need " +
                    reader_checks::megabytes(cost.working) + " beside the picture to read, more than the " +
                    reader_checks::megabytes(workingAllowed(resultBytes)) + " it may");
    // A row or a tile of a few megabytes is not counted, as no reader
    // counts what grows with a row; more than that is.
    const std::uint64_t counted = cost.working > kWorkingFloor ? cost.working : 0;
    // With a result of 100 MB, 10 MB of working memory is not counted, while 20 MB is, and then
    // 120 MB has to be allowed.
    if (auto fits = reader_checks::checkMemory(stored, resultBytes + counted, maxImageBytes); !fits)
        return fail(fits.error().message);
    if (auto work = reader_checks::checkInflated(stored, cost.inflated); !work) return fail(work.error().message);
    // Left until last among the checks, since it walks the compressed data itself and not only the
    // header.
    if (jpeg)
        if (const std::string fault = jpegStreamsFault(t, bytes); !fault.empty()) return fail(fault);

    const bool alpha = samples ? samples->alpha : l.alpha;
    QImage image(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) return fail(reader_checks::dimensions(size) + ": not enough memory");
    Target target(image, l.orientation, stored);
    std::string fault;
    bool read = false;
    switch (reading) {
        case Reading::Strips: {
            const tmsize_t rowBytes = TIFFScanlineSize(t);
            // libtiff gives 0 when it cannot work out the size of a row, and a buffer of that size
            // could not take one.
            if (rowBytes <= 0) return fail(why(source, "no rows"));
            read = readStrips(t, source, RowConverter(*samples), target, stored, rowBytes, fault);
            break;
        }
        case Reading::Planes: {
            const tmsize_t rowBytes = TIFFScanlineSize(t);
            if (rowBytes <= 0) return fail(why(source, "no rows"));
            // plane writes only the colour bytes, and a pixel without alpha still needs its fourth
            // byte at 255. With an alpha plane that byte is written from the file.
            if (!alpha) image.fill(qRgb(0, 0, 0));
            read = readPlanes(t, source, RowConverter(*samples), *samples, target, stored, rowBytes, fault);
            break;
        }
        case Reading::Tiles: read = readTiles(t, source, RowConverter(*samples), *samples, l, target, stored, fault); break;
        case Reading::Rgba: read = readThroughRgba(t, source, l, target, stored, fault); break;
    }
    if (!read) return fail(fault);
    // Associated alpha: the colours were stored premultiplied.
    if (alpha && l.associated && reading != Reading::Rgba) {
        // The first call only relabels the pixels as premultiplied, and the second does the
        // division. Converting without the relabelling would change nothing. The Rgba path is left
        // out because it has already divided.
        image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
        image.convertTo(QImage::Format_ARGB32);
    }

    std::uint32_t profileLength = 0;
    void* profile = nullptr;
    // The profile's memory belongs to libtiff. It is copied into the byte array while the handle
    // is still open.
    if (TIFFGetField(t, TIFFTAG_ICCPROFILE, &profileLength, &profile) && profile && profileLength > 0) {
        const QColorSpace space = QColorSpace::fromIccProfile(
            QByteArray(static_cast<const char*>(profile), static_cast<qsizetype>(profileLength)));
        if (space.isValid() && space != QColorSpace(QColorSpace::SRgb)) {
            // Setting the space only states what the present values mean, and the conversion then
            // changes them, so the order cannot be swapped. A profile that cannot be used is
            // passed over and the pixels stay as they are.
            image.setColorSpace(space);
            image.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
            if (image.isNull()) return fail(reader_checks::dimensions(size) + ": not enough memory");
        }
    }
    // Counts every stored sample, extra ones included: four samples of 8 bits give 32, even if the
    // fourth is not used as alpha.
    return Decoded{std::move(image), l.bits * l.samples};
}

}  // namespace kestrelle::picture::tiff
