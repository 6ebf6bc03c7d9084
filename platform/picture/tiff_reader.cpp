// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/tiff_reader.h"

#include "platform/picture/reader_checks.h"

#include <QColorSpace>

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace kestrelle::picture::tiff {
namespace {

using Bytes = std::span<const std::uint8_t>;

// The bytes libtiff reads, where they lie.
struct Source {
    Bytes bytes;
    toff_t position = 0;
    std::string error;
};

tmsize_t readBytes(thandle_t handle, void* out, tmsize_t size) {
    auto* s = static_cast<Source*>(handle);
    if (s->position >= s->bytes.size() || size <= 0) return 0;
    const auto n = std::min<toff_t>(static_cast<toff_t>(size), s->bytes.size() - s->position);
    std::memcpy(out, s->bytes.data() + s->position, n);
    s->position += n;
    return static_cast<tmsize_t>(n);
}
tmsize_t writeBytes(thandle_t, void*, tmsize_t) { return 0; }
toff_t seekTo(thandle_t handle, toff_t offset, int whence) {
    auto* s = static_cast<Source*>(handle);
    const toff_t base = whence == SEEK_CUR ? s->position : whence == SEEK_END ? s->bytes.size() : 0;
    s->position = base + offset;
    return s->position;
}
int closeSource(thandle_t) { return 0; }
toff_t sizeOf(thandle_t handle) { return static_cast<Source*>(handle)->bytes.size(); }
int mapSource(thandle_t handle, void** base, toff_t* size) {
    auto* s = static_cast<Source*>(handle);
    *base = const_cast<std::uint8_t*>(s->bytes.data());
    *size = s->bytes.size();
    return 1;
}
void unmapSource(thandle_t, void*, toff_t) {}

int onError(TIFF*, void* user, const char* module, const char* format, va_list args) {
    auto* s = static_cast<Source*>(user);
    if (s->error.empty()) {
        char text[256];
        std::vsnprintf(text, sizeof text, format, args);
        s->error = std::string(module ? module : "libtiff") + ": " + text;
    }
    return 1;
}
int onWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct Closer {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
struct OptionsFreer {
    void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

struct Layout {
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 0, samples = 0, format = SAMPLEFORMAT_UINT, photometric = 0, planar = PLANARCONFIG_CONTIG;
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    bool alpha = false, associated = false;
};

bool readLayout(TIFF* t, Layout& l) {
    if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &l.width) || !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &l.height)) return false;
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &l.bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &l.format);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &l.planar);
    TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &l.orientation);
    if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &l.photometric)) return false;
    std::uint16_t extraCount = 0;
    std::uint16_t* extra = nullptr;
    if (TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extraCount == 1) {
        l.alpha = true;
        l.associated = extra[0] == EXTRASAMPLE_ASSOCALPHA;
    }
    return true;
}

// The layouts read here: grey or RGB, one extra sample at most (alpha),
// 8 or 16 bits unsigned or 32-bit floating point, interleaved, in strips.
bool handledLayout(TIFF* t, const Layout& l) {
    if (TIFFIsTiled(t) || l.planar != PLANARCONFIG_CONTIG) return false;
    const bool grey = l.photometric == PHOTOMETRIC_MINISBLACK && l.samples == 1u + (l.alpha ? 1u : 0u);
    const bool rgb = l.photometric == PHOTOMETRIC_RGB && l.samples == 3u + (l.alpha ? 1u : 0u);
    if (!grey && !rgb) return false;
    const bool integer = (l.format == SAMPLEFORMAT_UINT || l.format == SAMPLEFORMAT_VOID) && (l.bits == 8 || l.bits == 16);
    const bool floating = l.format == SAMPLEFORMAT_IEEEFP && l.bits == 32;
    return integer || floating;
}

// A sample narrowed to eight bits: 16-bit ones rounded, floating-point
// ones (0 to 1) clamped and rounded.
template <class Sample>
std::uint8_t eightBits(Sample v) {
    if constexpr (std::is_same_v<Sample, std::uint8_t>) {
        return v;
    } else if constexpr (std::is_same_v<Sample, std::uint16_t>) {
        return static_cast<std::uint8_t>((v + 128u) / 257u);
    } else {
        const float clamped = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;  // NaN to 0
        return static_cast<std::uint8_t>(clamped * 255.0f + 0.5f);
    }
}

template <class Sample>
void convertRow(const std::uint8_t* in, const Layout& l, QRgb* out) {
    const bool grey = l.photometric == PHOTOMETRIC_MINISBLACK;
    const std::size_t samples = l.samples;
    Sample pixel[4] = {};
    for (std::uint32_t x = 0; x < l.width; ++x, in += sizeof(Sample) * samples) {
        std::memcpy(pixel, in, sizeof(Sample) * samples);
        const int r = eightBits(pixel[0]);
        const int g = grey ? r : eightBits(pixel[1]);
        const int b = grey ? r : eightBits(pixel[2]);
        const int a = l.alpha ? eightBits(pixel[samples - 1]) : 255;
        out[x] = qRgba(r, g, b, a);
    }
}

void convertRow(const std::uint8_t* in, const Layout& l, QRgb* out) {
    if (l.bits == 8) convertRow<std::uint8_t>(in, l, out);
    else if (l.bits == 16) convertRow<std::uint16_t>(in, l, out);
    else convertRow<float>(in, l, out);
}

// The stored picture turned upright as its orientation tag says.
QImage upright(QImage image, std::uint16_t orientation) {
    switch (orientation) {
        case ORIENTATION_TOPRIGHT: image.mirror(true, false); break;
        case ORIENTATION_BOTRIGHT: image.mirror(true, true); break;
        case ORIENTATION_BOTLEFT: image.mirror(false, true); break;
        case ORIENTATION_LEFTTOP: image = image.transformed(QTransform(0, 1, 1, 0, 0, 0)); break;
        case ORIENTATION_RIGHTTOP: image = image.transformed(QTransform().rotate(90)); break;
        case ORIENTATION_RIGHTBOT: image = image.transformed(QTransform(0, -1, -1, 0, 0, 0)); break;
        case ORIENTATION_LEFTBOT: image = image.transformed(QTransform().rotate(270)); break;
        default: break;
    }
    return image;
}

}  // namespace

std::optional<Result<Decoded>> decode(Bytes bytes, std::uint64_t maxImageBytes) {
    const auto fail = [](const std::string& fault) -> Result<Decoded> { return makeError("TIFF: " + fault); };
    Source source{bytes, 0, {}};
    std::unique_ptr<TIFFOpenOptions, OptionsFreer> options(TIFFOpenOptionsAlloc());
    if (!options) return fail("not enough memory");
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), onError, &source);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), onWarning, &source);
    // No single allocation of libtiff's own may take what the picture may.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(std::min<std::uint64_t>(maxImageBytes, 1u << 30)));
    std::unique_ptr<TIFF, Closer> tiff(TIFFClientOpenExt("TIFF", "r", &source, readBytes, writeBytes, seekTo, closeSource,
                                                         sizeOf, mapSource, unmapSource, options.get()));
    if (!tiff) return std::nullopt;  // Qt's reader says why
    TIFF* t = tiff.get();
    Layout l;
    if (!readLayout(t, l) || !handledLayout(t, l)) return std::nullopt;

    if (l.width > INT32_MAX || l.height > INT32_MAX) return fail(std::to_string(l.width) + " x " + std::to_string(l.height) + " is over the size limit");
    const QSize stored(static_cast<int>(l.width), static_cast<int>(l.height));
    if (auto sized = reader_checks::checkSize(stored); !sized) return fail(sized.error().message);
    // The result, and a second one while a turned picture is made upright.
    const bool turned = l.orientation >= ORIENTATION_LEFTTOP && l.orientation <= ORIENTATION_LEFTBOT;
    const std::uint64_t resultBytes = reader_checks::pixels(stored) * 4;
    if (auto fits = reader_checks::checkMemory(stored, resultBytes * (turned ? 2 : 1), maxImageBytes); !fits)
        return fail(fits.error().message);

    const tmsize_t rowBytes = TIFFScanlineSize(t);
    if (rowBytes <= 0 || static_cast<std::uint64_t>(rowBytes) < std::uint64_t{l.width} * l.samples * (l.bits / 8u))
        return fail("cannot be decoded (" + source.error + ")");
    if (auto work = reader_checks::checkInflated(stored, static_cast<std::uint64_t>(rowBytes) * l.height); !work)
        return fail(work.error().message);
    QImage image(stored, l.alpha ? (l.associated ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32)
                                 : QImage::Format_RGB32);
    if (image.isNull()) return fail(reader_checks::dimensions(stored) + ": not enough memory");
    std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes));
    for (std::uint32_t y = 0; y < l.height; ++y) {
        if (TIFFReadScanline(t, row.data(), y, 0) < 0)
            return fail("cannot be decoded (" + (source.error.empty() ? std::string("row ") + std::to_string(y) : source.error) + ")");
        convertRow(row.data(), l, reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y))));
    }
    if (l.alpha) image.convertTo(QImage::Format_ARGB32);

    std::uint32_t profileLength = 0;
    void* profile = nullptr;
    if (TIFFGetField(t, TIFFTAG_ICCPROFILE, &profileLength, &profile) && profile && profileLength > 0) {
        const QColorSpace space = QColorSpace::fromIccProfile(
            QByteArray(static_cast<const char*>(profile), static_cast<qsizetype>(profileLength)));
        if (space.isValid() && space != QColorSpace(QColorSpace::SRgb)) {
            image.setColorSpace(space);
            image.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
            if (image.isNull()) return fail(reader_checks::dimensions(stored) + ": not enough memory");
        }
    }
    image = upright(std::move(image), l.orientation);
    if (image.isNull()) return fail(reader_checks::dimensions(stored) + ": not enough memory");
    return Result<Decoded>(Decoded{std::move(image), l.bits * l.samples});
}

}  // namespace kestrelle::picture::tiff
