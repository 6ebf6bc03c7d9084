// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/webp_reader.h"

#include "platform/picture/reader_checks.h"

#include <QColorSpace>

#include <webp/decode.h>
#include <webp/demux.h>

#include <memory>
#include <string>

namespace kestrelle::picture::webp {
namespace {

struct DemuxDeleter {
    void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};

// A frame iterator released however the decode ends.
class Frame {
public:
    // Not copyable, since a copy would release the same iterator a second time.
    Frame() = default;
    ~Frame() { WebPDemuxReleaseIterator(&iterator_); }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    WebPIterator* get() { return &iterator_; }
    const WebPIterator& operator*() const { return iterator_; }

private:
    // Zeroed, so the destructor has a defined iterator to release even when no frame was ever
    // fetched into it.
    WebPIterator iterator_{};
};

// Both callers pass a status other than VP8_STATUS_OK, so the default is left for codes not listed
// here.
const char* statusText(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_OUT_OF_MEMORY: return "not enough memory";
        case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
        case VP8_STATUS_BITSTREAM_ERROR: return "damaged bitstream";
        case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported feature";
        case VP8_STATUS_SUSPENDED: return "suspended";
        case VP8_STATUS_USER_ABORT: return "aborted";
        case VP8_STATUS_NOT_ENOUGH_DATA: return "the data ends early";
        default: return "unknown status";
    }
}

// The colour space of the file's first ICCP chunk; without one, or with a profile Qt cannot read,
// the space returned is invalid and decode() leaves the pixels as they are.
QColorSpace iccProfile(WebPDemuxer* demux) {
    WebPChunkIterator chunk{};
    QColorSpace space;
    if (WebPDemuxGetChunk(demux, "ICCP", 1, &chunk))
        space = QColorSpace::fromIccProfile(
            QByteArray(reinterpret_cast<const char*>(chunk.chunk.bytes), static_cast<qsizetype>(chunk.chunk.size)));
    WebPDemuxReleaseChunkIterator(&chunk);
    return space;
}

}  // namespace

// Sizes, the frame's place and the memory needed are all checked from headers before the canvas is
// allocated. The demuxer and the frame point into `bytes` without copying, so the caller's buffer
// must stay put until this returns.
Result<Decoded> decode(std::span<const std::uint8_t> bytes, std::uint64_t maxImageBytes) {
    const auto fail = [](const std::string& fault) { return makeError("WebP: " + fault); };
    const WebPData data{bytes.data(), bytes.size()};
    // The demuxer takes a whole file only: one cut short has no frames.
    std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemux(&data));
    if (!demux) return fail("cannot be decoded (not a whole WebP file)");
    const QSize canvas(static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH)),
                       static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT)));
    if (auto sized = reader_checks::checkSize(canvas); !sized) return fail(sized.error().message);
    // Declared after the demuxer and so destroyed before it: libwebp wants iterators released
    // before their demuxer is deleted.
    Frame frame;
    // Frames count from 1; 0 would ask for the last one.
    if (!WebPDemuxGetFrame(demux.get(), 1, frame.get())) return fail("cannot be decoded (no frame)");
    const WebPIterator& first = *frame;
    const QRect at(first.x_offset, first.y_offset, first.width, first.height);
    // The decoder writes straight into the canvas at this place, so a frame reaching outside it
    // must stop here: on a canvas 100 wide, one at x 60 and 50 wide would end at 110.
    if (at.isEmpty() || !QRect(QPoint(0, 0), canvas).contains(at)) return fail("cannot be decoded (its frame lies outside its canvas)");
    WebPBitstreamFeatures features{};
    if (const VP8StatusCode status = WebPGetFeatures(first.fragment.bytes, first.fragment.size, &features);
        status != VP8_STATUS_OK)
        return fail(std::string("cannot be decoded (") + statusText(status) + ")");
    if (features.width != at.width() || features.height != at.height())
        return fail("cannot be decoded (its frame's bitstream is not the frame's size)");

    // The canvas, and what libwebp decodes the frame into first.
    const std::uint64_t resultBytes = reader_checks::pixels(canvas) * 4;
    const std::uint64_t framePixels = reader_checks::pixels(at.size());
    constexpr int kLossless = 2;
    // For a 100x50 canvas with a 40x20 frame, 20000 bytes of canvas plus 3200 if lossless, 800 if
    // lossy with alpha, or nothing more if lossy and opaque.
    const std::uint64_t working = features.format == kLossless ? framePixels * 4 : features.has_alpha ? framePixels : 0;
    if (auto fits = reader_checks::checkMemory(canvas, resultBytes + working, maxImageBytes); !fits)
        return fail(fits.error().message);

    // A frame inside the canvas and of equal size must start at 0,0, so the size alone decides. An
    // opaque frame that leaves part of the canvas bare still needs alpha.
    const bool covered = at.size() == canvas;
    const bool alpha = features.has_alpha || !covered;
    QImage image(canvas, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) return fail(reader_checks::dimensions(canvas) + ": not enough memory");
    // QImage leaves new pixels uninitialised; a covering frame overwrites them all.
    if (!covered) image.fill(Qt::transparent);

    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return fail("cannot be decoded (libwebp's version)");
    config.options.use_threads = 1;
    // BGRA bytes are QImage's 32-bit pixels on a little-endian machine.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    config.output.colorspace = MODE_BGRA;
#else
    config.output.colorspace = MODE_ARGB;
#endif
    // The pixels stay the QImage's: libwebp neither allocates nor frees them.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image.bits() + static_cast<std::ptrdiff_t>(at.y()) * image.bytesPerLine() + at.x() * 4;
    config.output.u.RGBA.stride = static_cast<int>(image.bytesPerLine());
    // The last row counts only the frame's width, as a full stride could pass the image's end. A
    // 40x20 frame at 60,30 on a 100x50 canvas starts at byte 12240 and spans 19 * 400 + 160 =
    // 7760, ending exactly at 20000.
    config.output.u.RGBA.size =
        static_cast<std::size_t>(image.bytesPerLine()) * static_cast<std::size_t>(at.height() - 1) + std::size_t{4} * at.width();
    const VP8StatusCode status = WebPDecode(first.fragment.bytes, first.fragment.size, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) return fail(std::string("cannot be decoded (") + statusText(status) + ")");

    const QColorSpace space = iccProfile(demux.get());
    if (space.isValid() && space != QColorSpace(QColorSpace::SRgb)) {
        // The source space has to be set first, as the conversion starts from it.
        image.setColorSpace(space);
        image.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
        if (image.isNull()) return fail(reader_checks::dimensions(canvas) + ": not enough memory");
    }
    return Decoded{std::move(image), alpha ? 32 : 24};
}

}  // namespace kestrelle::picture::webp
