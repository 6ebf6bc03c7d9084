// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/jpeg_reader.h"

#include "platform/picture/jpeg_coefficients.h"
#include "platform/picture/orientation.h"
#include "platform/picture/reader_checks.h"

#include <QColorSpace>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// libjpeg's header needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace kestrelle::picture::jpeg {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint8_t kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA, kApp1 = 0xE1, kApp2 = 0xE2;

bool isRestartOrStuffing(std::uint8_t code) { return code == 0x00 || (code >= 0xD0 && code <= 0xD7); }

// Start-of-frame markers: every C0-CF but DHT (C4), JPG (C8) and DAC (CC).
bool isFrame(std::uint8_t code) { return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC; }

std::uint16_t be16(Bytes bytes, std::size_t at) { return static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]); }

struct FrameComponent {
    std::uint8_t id = 0;
    std::uint64_t blocks = 0;
    std::uint64_t finished = 0;  // a bit for each coefficient a scan has brought to its last bit
};

// Progressive frames: SOF2 (Huffman) and SOF10 (arithmetic coding).
bool isProgressiveFrame(std::uint8_t code) { return code == 0xC2 || code == 0xCA; }

// The coefficients a scan finishes in each of its components: Ss to Se
// when its successive approximation has reached bit 0 (Al = 0). A
// sequential scan carries every coefficient of its components whole.
void finishCoefficients(Bytes segment, bool progressive, std::vector<FrameComponent>& frame) {
    if (segment.empty()) return;
    const std::size_t count = segment[0];
    if (segment.size() < 1 + count * 2 + 3) return;
    const unsigned first = segment[1 + count * 2], last = segment[2 + count * 2], low = segment[3 + count * 2] & 15;
    std::uint64_t bits = ~std::uint64_t{0};
    if (progressive) {
        if (low != 0 || first > last || last > 63) return;
        const std::uint64_t upTo = last == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (last + 1)) - 1;
        bits = upTo & ~((std::uint64_t{1} << first) - 1);
    }
    for (std::size_t i = 0; i < count; ++i)
        for (FrameComponent& c : frame)
            if (c.id == segment[1 + i * 2]) c.finished |= bits;
}

// The blocks of each component of a frame: its samples, rounded up to 8.
std::vector<FrameComponent> frameComponents(Bytes segment) {
    // P, Y, X, Nf, then Nf times (C, H<<4 | V, Tq).
    if (segment.size() < 6) return {};
    const std::uint64_t height = be16(segment, 1), width = be16(segment, 3);
    const std::size_t count = segment[5];
    if (segment.size() < 6 + count * 3) return {};
    int hMax = 1, vMax = 1;
    for (std::size_t i = 0; i < count; ++i) {
        hMax = std::max(hMax, segment[6 + i * 3 + 1] >> 4);
        vMax = std::max(vMax, segment[6 + i * 3 + 1] & 15);
    }
    std::vector<FrameComponent> components;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t h = segment[6 + i * 3 + 1] >> 4, v = segment[6 + i * 3 + 1] & 15;
        const std::uint64_t columns = (width * h + static_cast<std::uint64_t>(hMax) - 1) / static_cast<std::uint64_t>(hMax);
        const std::uint64_t rows = (height * v + static_cast<std::uint64_t>(vMax) - 1) / static_cast<std::uint64_t>(vMax);
        components.push_back({segment[6 + i * 3], ((columns + 7) / 8) * ((rows + 7) / 8)});
    }
    return components;
}

// The blocks one scan covers: those of each of its components.
std::uint64_t scanBlocks(Bytes segment, const std::vector<FrameComponent>& frame) {
    if (segment.empty()) return 0;
    const std::size_t count = segment[0];
    std::uint64_t blocks = 0;
    for (std::size_t i = 0; i < count && 1 + i * 2 < segment.size(); ++i) {
        for (const FrameComponent& c : frame)
            if (c.id == segment[1 + i * 2]) blocks += c.blocks;
    }
    return blocks;
}

// EXIF's orientation (1 to 8) from an APP1 segment's payload, 1 without one.
int exifOrientation(Bytes payload) {
    constexpr std::size_t kTiff = 6;  // after "Exif\0\0"
    if (payload.size() < kTiff + 8 || std::memcmp(payload.data(), "Exif\0\0", 6) != 0) return 1;
    const Bytes tiff = payload.subspan(kTiff);
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
    const auto u16 = [&](std::size_t at) -> std::uint32_t {
        return little ? qFromLittleEndian<std::uint16_t>(tiff.data() + at) : qFromBigEndian<std::uint16_t>(tiff.data() + at);
    };
    const auto u32 = [&](std::size_t at) -> std::uint32_t {
        return little ? qFromLittleEndian<std::uint32_t>(tiff.data() + at) : qFromBigEndian<std::uint32_t>(tiff.data() + at);
    };
    const std::size_t ifd = u32(4);
    if (ifd > tiff.size() || tiff.size() - ifd < 2) return 1;
    const std::size_t entries = u16(ifd);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t at = ifd + 2 + i * 12;
        if (at > tiff.size() || tiff.size() - at < 12) return 1;
        if (u16(at) != 0x0112) continue;
        const std::uint32_t value = u16(at + 2) == 3 ? u16(at + 8) : 1;  // SHORT
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
    return 1;
}

// libjpeg reports a fatal error by calling error_exit, which must not
// return: it jumps back to the setjmp of the stage that called libjpeg.
// The stages keep nothing with a destructor in their own frames.
struct ErrorManager {
    jpeg_error_mgr pub{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = {};
    bool dataMissing = false;
    bool damaged = false;
};

[[noreturn]] void onError(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// A warning that the data ran out, or that it is damaged (a restart marker
// out of its place, which libjpeg resynchronises past by leaving a stretch
// of blocks empty; a code no table has), is a refusal: libjpeg would go on
// and leave the rest grey or garbled. Other warnings are not shown.
void onMessage(j_common_ptr info, int level) {
    if (level != -1) return;
    const int code = info->err->msg_code;
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    if (code == JWRN_HIT_MARKER || code == JWRN_JPEG_EOF) {
        errors->dataMissing = true;
        onError(info);
    }
    if (code == JWRN_MUST_RESYNC || code == JWRN_HUFF_BAD_CODE || code == JWRN_ARITH_BAD_CODE) {
        errors->damaged = true;
        onError(info);
    }
    ++info->err->num_warnings;
}

// Why a stage of the decode failed, as the refusal says it.
std::string failure(const ErrorManager& errors, const char* otherwise) {
    const std::string said = errors.message[0] ? errors.message : otherwise;
    if (errors.dataMissing) return "the data ends before the picture does (" + said + ")";
    if (errors.damaged) return "its data is damaged (" + said + ")";
    return "cannot be decoded (" + said + ")";
}

// A second guard on the scans, as libjpeg reads them.
void onProgress(j_common_ptr info) {
    if (!info->is_decompressor) return;
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (static_cast<std::uint64_t>(decompress->input_scan_number) > kMaxScans) {
        info->err->msg_code = JERR_BAD_PROGRESSION;
        std::snprintf(reinterpret_cast<ErrorManager*>(info->err)->message, JMSG_LENGTH_MAX, "more than %llu scans",
                      static_cast<unsigned long long>(kMaxScans));
        std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
    }
}

bool readHeader(jpeg_decompress_struct* info, ErrorManager* errors) {
    if (setjmp(errors->jump)) return false;
    jpeg_save_markers(info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(info, JPEG_APP0 + 2, 0xFFFF);
    return jpeg_read_header(info, TRUE) == JPEG_HEADER_OK;
}

bool startDecompress(jpeg_decompress_struct* info, ErrorManager* errors) {
    if (setjmp(errors->jump)) return false;
    return jpeg_start_decompress(info) == TRUE;
}

bool readStrip(jpeg_decompress_struct* info, ErrorManager* errors, JSAMPARRAY rows, JDIMENSION count, JDIMENSION* read) {
    if (setjmp(errors->jump)) return false;
    *read = jpeg_read_scanlines(info, rows, count);
    return *read > 0;
}

bool readIcc(jpeg_decompress_struct* info, ErrorManager* errors, JOCTET** profile, unsigned* length) {
    if (setjmp(errors->jump)) return false;
    return jpeg_read_icc_profile(info, profile, length) == TRUE;
}

class Decompressor {
public:
    explicit Decompressor(ErrorManager* errors) {
        info_.err = jpeg_std_error(&errors->pub);
        errors->pub.error_exit = onError;
        errors->pub.emit_message = onMessage;
        jpeg_create_decompress(&info_);
        progress_.progress_monitor = onProgress;
        info_.progress = &progress_;
    }
    ~Decompressor() { jpeg_destroy_decompress(&info_); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
    jpeg_decompress_struct* get() { return &info_; }

private:
    jpeg_decompress_struct info_{};
    jpeg_progress_mgr progress_{};
};

// CMYK as Adobe writes it (inverted), to RGB, in place.
void cmykToRgb(std::uint8_t* row, JDIMENSION width) {
    auto* out = reinterpret_cast<QRgb*>(row);
    for (JDIMENSION x = 0; x < width; ++x) {
        const std::uint8_t* in = row + x * 4;
        const int k = in[3];
        out[x] = qRgb(k * in[0] / 255, k * in[1] / 255, k * in[2] / 255);
    }
}

constexpr int kStripRows = 16;

}  // namespace

Markers walk(Bytes bytes) {
    Markers found;
    const std::size_t n = bytes.size();
    if (n < 4 || bytes[0] != 0xFF || bytes[1] != kSoi) return found;
    std::vector<FrameComponent> frame;
    bool progressive = false;
    std::size_t pos = 2;
    for (;;) {
        // The next marker: 0xFF, any fill bytes 0xFF, then its code. Stray
        // bytes before it are passed over, as libjpeg passes them.
        while (pos < n && bytes[pos] != 0xFF) ++pos;
        while (pos < n && bytes[pos] == 0xFF) ++pos;
        if (pos >= n) return found;
        const std::uint8_t code = bytes[pos++];
        if (code == kEoi) {
            found.complete = true;
            found.everyCoefficient = !frame.empty() && std::all_of(frame.begin(), frame.end(), [](const FrameComponent& c) {
                return c.finished == ~std::uint64_t{0};
            });
            return found;
        }
        if (isRestartOrStuffing(code) || code == 0x01) continue;  // no length field
        if (n - pos < 2) return found;
        const std::size_t length = be16(bytes, pos);
        if (length < 2 || n - pos < length) return found;
        const Bytes segment = bytes.subspan(pos + 2, length - 2);
        pos += length;
        if (code == kApp1 || code == kApp2) found.savedBytes += length;
        if (isFrame(code) && frame.empty()) {
            frame = frameComponents(segment);
            progressive = isProgressiveFrame(code);
        }
        if (code != kSos) continue;
        ++found.scans;
        found.scanWork += scanBlocks(segment, frame);
        finishCoefficients(segment, progressive, frame);
        // Entropy-coded data up to the first marker that is neither a
        // stuffed zero nor a restart marker.
        for (;;) {
            const void* next = std::memchr(bytes.data() + pos, 0xFF, n - pos);
            if (!next) return found;
            pos = static_cast<std::size_t>(static_cast<const std::uint8_t*>(next) - bytes.data());
            std::size_t after = pos + 1;
            while (after < n && bytes[after] == 0xFF) ++after;
            if (after >= n) return found;
            if (!isRestartOrStuffing(bytes[after])) break;
            pos = after + 1;
        }
    }
}

Result<Decoded> decode(Bytes bytes, std::uint64_t maxImageBytes) {
    const auto fail = [](const std::string& fault) { return makeError("JPEG: " + fault); };
    const Markers markers = walk(bytes);
    if (!markers.complete) return fail("the data ends before the picture does");
    if (markers.scans > kMaxScans)
        return fail(std::to_string(markers.scans) + " scans, more than the " + std::to_string(kMaxScans) +
                    " a picture may have");
    if (markers.scanWork > kMaxScanWork)
        return fail("its " + std::to_string(markers.scans) + " scans decode " + std::to_string(markers.scanWork) +
                    " blocks, more than the " + std::to_string(kMaxScanWork) + " a picture may cost");

    ErrorManager errors;
    Decompressor decompressor(&errors);
    jpeg_decompress_struct* info = decompressor.get();
    jpeg_mem_src(info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (!readHeader(info, &errors)) return fail(std::string("no size in its header (") + errors.message + ")");

    const QSize stored(static_cast<int>(std::min<JDIMENSION>(info->image_width, INT32_MAX)),
                       static_cast<int>(std::min<JDIMENSION>(info->image_height, INT32_MAX)));
    if (auto sized = reader_checks::checkSize(stored); !sized) return fail(sized.error().message);
    int turn = 1;
    for (jpeg_saved_marker_ptr m = info->marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1) continue;
        turn = exifOrientation(Bytes(m->data, m->data_length));
        if (turn != 1) break;
    }
    const bool turned = orientation::transposes(turn);
    const QSize size = turned ? stored.transposed() : stored;

    // Every coefficient must arrive: a progressive file cut between two
    // scans, or a multi-scan one missing a component's scan, still ends in
    // its end marker when its end is made up, and libjpeg shows it blurred
    // or grey without a word.
    if (!markers.everyCoefficient)
        return fail("the data ends before the picture does (its scans leave part of the picture out)");

    // At its peak the decode holds the result and, when the picture comes
    // in more than one scan, the coefficients of the whole picture: in the
    // result's own memory where its rows leave room, beside it the rest.
    // Beside them it keeps what grows with a row or with the file, not with
    // the picture's area: a strip of rows, a few rows of samples, the EXIF
    // and ICC segments.
    const bool multiScan = jpeg_has_multiple_scans(info);
    const std::uint64_t resultBytes = reader_checks::pixels(size) * 4;
    const std::size_t stride = static_cast<std::size_t>(size.width()) * 4;
    // Rows written in the file's row order (upright, mirrored) or in its
    // reverse (turned half round, flipped); a quarter turn writes columns.
    CoefficientStore coefficients(*info, {.imageBytes = static_cast<std::size_t>(resultBytes),
                                          .rowBytes = stride,
                                          .rows = stored.height(),
                                          .reversed = orientation::rowsReversed(turn),
                                          .inPlace = !turned});
    const std::uint64_t beside = multiScan ? coefficients.spillBytes() : 0;
    if (auto fits = reader_checks::checkMemory(stored, resultBytes + beside, maxImageBytes); !fits)
        return fail(fits.error().message);
    // libjpeg's own allocations stop there too: rows of samples and the
    // saved segments, never the coefficients, which the store holds.
    const std::uint64_t stripBytes = static_cast<std::uint64_t>(stored.width()) * 4 * kStripRows;
    const std::uint64_t sampleRows =
        static_cast<std::uint64_t>(stored.width() + 16) * static_cast<std::uint64_t>(info->num_components) * 16 * 3;
    info->mem->max_memory_to_use =
        static_cast<long>(std::min<std::uint64_t>(sampleRows + markers.savedBytes + (16u << 20), LONG_MAX));

    const int depth = info->num_components == 1 ? 8 : 24;
    const bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
    switch (info->jpeg_color_space) {
        case JCS_GRAYSCALE:
        case JCS_YCbCr:
        case JCS_RGB:
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
            info->out_color_space = JCS_EXT_BGRX;
#else
            info->out_color_space = JCS_EXT_XRGB;
#endif
            break;
        case JCS_CMYK:
        case JCS_YCCK: info->out_color_space = JCS_CMYK; break;
        default: return fail("a colour space of " + std::to_string(info->num_components) + " components is not supported");
    }
    // Block smoothing guesses the coefficients a progressive file has not
    // sent yet, from the iMCU rows around; every one has arrived here, so it
    // would change nothing, and the store does not keep rows for it.
    info->do_block_smoothing = FALSE;

    QImage image(size, QImage::Format_RGB32);
    if (image.isNull()) return fail(reader_checks::dimensions(size) + ": not enough memory");
    if (static_cast<std::size_t>(image.bytesPerLine()) != stride) return fail("cannot be decoded (unexpected row length)");
    if (multiScan) coefficients.install(info, image.bits());
    if (!startDecompress(info, &errors)) return fail(failure(errors, "no rows"));
    if (info->output_width != static_cast<JDIMENSION>(stored.width()) ||
        info->output_height != static_cast<JDIMENSION>(stored.height()) || info->output_components != 4)
        return fail("cannot be decoded (unexpected output format)");

    // Upright pictures decode straight into their rows; turned ones through
    // a strip, each strip written to its place column by column.
    std::vector<std::uint8_t> strip(turn == 1 ? 0 : static_cast<std::size_t>(stripBytes));
    std::uint8_t* const base = image.bits();
    JSAMPROW rows[kStripRows];
    for (int y = 0; y < stored.height();) {
        const int count = std::min(kStripRows, stored.height() - y);
        for (int i = 0; i < count; ++i)
            rows[i] = turn == 1 ? image.scanLine(y + i)
                                       : strip.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(stored.width()) * 4;
        JDIMENSION read = 0;
        if (!readStrip(info, &errors, rows, static_cast<JDIMENSION>(count), &read)) return fail(failure(errors, "no rows"));
        for (JDIMENSION i = 0; i < read; ++i) {
            if (cmyk) cmykToRgb(rows[i], info->output_width);
        }
        if (turn != 1) {
            orientation::Placement at[kStripRows];
            for (JDIMENSION i = 0; i < read; ++i)
                at[i] = orientation::place(turn, y + static_cast<int>(i), size.width(), size.height(),
                                           static_cast<std::ptrdiff_t>(stride));
            for (int x = 0; x < stored.width(); ++x) {
                for (JDIMENSION i = 0; i < read; ++i) std::memcpy(base + at[i].start + at[i].step * x, rows[i] + x * 4, 4);
            }
        }
        y += static_cast<int>(read);
    }

    JOCTET* profile = nullptr;
    unsigned profileLength = 0;
    if (readIcc(info, &errors, &profile, &profileLength) && profile) {
        const QColorSpace space =
            QColorSpace::fromIccProfile(QByteArray(reinterpret_cast<const char*>(profile), static_cast<qsizetype>(profileLength)));
        std::free(profile);
        if (space.isValid() && space != QColorSpace(QColorSpace::SRgb)) {
            image.setColorSpace(space);
            image.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
            if (image.isNull()) return fail(reader_checks::dimensions(size) + ": not enough memory");
        }
    }
    return Decoded{std::move(image), depth};
}

}  // namespace kestrelle::picture::jpeg
