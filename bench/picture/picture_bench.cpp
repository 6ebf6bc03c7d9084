// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding and writing large bitmaps, each case beside Qt's own reader or
// writer in the same run. The inputs are generated here.
//
// Decoding is measured four ways for ours and three for Qt's:
//   Kestrelle            decode() as the program calls it: a new image in a
//                        mapping of its own in 2 MB pages
//   KestrelleHeapImage   the same decoder, the image on QImage's heap like
//                        any other (the part of the gain the pages make)
//   KestrelleFile        loadFile(): reading the file (in the page cache) too
//   QImageReader*        Qt's reader from a buffer into a new image, from a
//                        buffer into an image reused across iterations
//                        (read(QImage*): no allocation once warm), and from
//                        the file on disk (in the page cache) into a reused one
//
// An application icon of six entries is loaded from its file, ours beside
// Qt's reader asked for the same entry.
#include "platform/picture/dib.h"
#include "platform/picture/picture.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using kestrelle::picture::decode;
using kestrelle::picture::encodeBitmap;
using kestrelle::picture::writeBitmapFile;

// Both inputs must keep these dimensions, since the decoding rates are computed from them and not
// from the decoded image: 4000 x 3000 is 12,000,000 pixels.
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// splitmix64: every bit of its output is well mixed, the low ones too, so
// runs and literal lengths taken modulo small numbers do not repeat.
std::uint32_t nextRandom(std::uint64_t& state) {
    // The caller's state advances by a fixed step on every call and the output is mixed from a
    // copy, so a fixed seed yields the same sequence, and hence the same input, in every run.
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
}

// A photograph-like 24-bit picture: smooth gradients with noise.
const QImage& photo() {
    static const QImage image = [] {
        // RGB32 rows are 32-bit QRgb values, which is what allows the cast of scanLine() below;
        // qRgb also sets the alpha byte to 255, as this format expects.
        QImage img(kWidth, kHeight, QImage::Format_RGB32);
        std::uint64_t seed = 1;
        for (int y = 0; y < kHeight; ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            // Only red carries noise, 0 to 7 above its gradient. The mask makes it wrap at the
            // right edge: x = 3999 gives 249, and with noise 7 the sum 256 becomes 0. Green and
            // blue both end at 249 and never wrap.
            for (int x = 0; x < kWidth; ++x)
                line[x] = qRgb((x / 16 + static_cast<int>(nextRandom(seed) % 8)) & 255, (y / 12) & 255, (x + y) / 28 & 255);
        }
        return img;
    }();
    return image;
}

const std::vector<std::uint8_t>& bmp24() {
    // Encoded once on first use and kept until the program ends, so the returned reference stays
    // valid for callers that wrap the bytes without copying them.
    static const std::vector<std::uint8_t> bytes = encodeBitmap(photo());
    return bytes;
}

// An 8-bit RLE bitmap of a busy, dithered picture: runs of 1 to 8 pixels
// alternating with literal groups of 3 to 10.
const std::vector<std::uint8_t>& rle8() {
    static const std::vector<std::uint8_t> bytes = [] {
        // The pixel stream is built before the header, because the header needs its final size.
        std::vector<std::uint8_t> pixels;
        std::uint64_t seed = 7;
        for (int y = 0; y < kHeight; ++y) {
            int x = 0;
            // Each pass emits one run or literal group, clamped to what is left, so a row covers
            // exactly kWidth pixels and nothing crosses into the next row.
            while (x < kWidth) {
                const int left = kWidth - x;
                // A literal group needs at least 3 pixels: after a zero byte, the counts 0, 1 and
                // 2 mean end of line, end of bitmap and a position jump in RLE8. With 1 or 2
                // pixels left, a run is written whatever the random choice.
                if (nextRandom(seed) % 2 == 0 && left >= 3) {
                    const int n = std::min(left, 3 + static_cast<int>(nextRandom(seed) % 8));
                    pixels.push_back(0);
                    pixels.push_back(static_cast<std::uint8_t>(n));
                    for (int i = 0; i < n; ++i) pixels.push_back(static_cast<std::uint8_t>(nextRandom(seed)));
                    // Literal groups are padded to an even length. Five pixels take 2 + 5 + 1 = 8
                    // bytes; without the padding byte, a decoder would read the next code one byte
                    // off.
                    if (n % 2) pixels.push_back(0);
                    x += n;
                } else {
                    // The count is at least 1, because the loop runs only while pixels are left; a
                    // zero here would be read as an escape.
                    const int n = std::min(left, 1 + static_cast<int>(nextRandom(seed) % 8));
                    pixels.push_back(static_cast<std::uint8_t>(n));
                    pixels.push_back(static_cast<std::uint8_t>(nextRandom(seed)));
                    x += n;
                }
            }
            // The pair 0, 0 ends the row.
            pixels.push_back(0);
            pixels.push_back(0);
        }
        // The pair 0, 1 ends the bitmap.
        pixels.push_back(0);
        pixels.push_back(1);
        // File header, info header and palette take 14 + 40 + 1024 = 1078 bytes. They start
        // zeroed, so fields not set below stay 0, as do the high bytes of the 16-bit fields at 26
        // and 28.
        std::vector<std::uint8_t> file(14 + 40 + 256 * 4);
        // Writes the value least significant byte first, as BMP requires, whatever the byte order
        // of the machine.
        const auto put32 = [&](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i) file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
        };
        file[0] = 'B', file[1] = 'M';
        // The file still holds only headers and palette here, so its size serves both in this
        // total and as the pixel offset, 1078, below. The pixels must be appended after these
        // lines.
        put32(2, static_cast<std::uint32_t>(file.size() + pixels.size()));
        put32(10, static_cast<std::uint32_t>(file.size()));
        put32(14, 40);
        put32(18, kWidth);
        // A positive height means the rows are stored bottom up.
        put32(22, kHeight);
        file[26] = 1;
        file[28] = 8;
        put32(30, 1);  // BI_RLE8
        put32(34, static_cast<std::uint32_t>(pixels.size()));
        put32(46, 256);
        // Entries are stored blue, green, red, reserved: entry 1 is 0x010203, so blue 3, green 2,
        // red 1. The mask keeps the reserved byte 0 where the product outgrows 24 bits, as for
        // entry 255, 0x010100FD.
        for (std::size_t i = 0; i < 256; ++i) put32(54 + i * 4, static_cast<std::uint32_t>(i * 0x010203u) & 0xFFFFFFu);
        file.insert(file.end(), pixels.begin(), pixels.end());
        return file;
    }();
    return bytes;
}

void decodeOurs(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    for (auto _ : state) {
        auto picture = decode(bytes);
        if (!picture.ok()) state.SkipWithError(picture.error().message.c_str());
        benchmark::DoNotOptimize(picture);
    }
    // The rate counts 32-bit output pixels, 48,000,000 bytes an iteration, not input bytes, so the
    // 24-bit and RLE cases compare directly. Widening the iteration count first keeps the product
    // from overflowing int, which it would at 45 iterations.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 4);
}

// The file is written once, before the timed loop, and the temporary directory removes it when the
// function returns.
void decodeOursFromTheFile(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    QTemporaryDir dir;
    const std::filesystem::path file = dir.filePath("input.bmp").toStdString();
    QFile out(QString::fromStdString(file.string()));
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
        state.SkipWithError("cannot write the input file");
    // Closing flushes QFile's buffer; loadFile() opens the path separately and could otherwise
    // find a short file.
    out.close();
    for (auto _ : state) {
        auto picture = kestrelle::picture::loadFile(file, kestrelle::picture::Limits{});
        if (!picture.ok()) state.SkipWithError(picture.error().message.c_str());
        benchmark::DoNotOptimize(picture);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 4);
}

void decodeOursOnTheHeap(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    for (auto _ : state) {
        auto decoded = kestrelle::picture::dib::decode(bytes, {.ownMapping = false});
        if (!decoded.ok()) state.SkipWithError(decoded.error().message.c_str());
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 4);
}

// Selects both the source and the destination in decodeQt: the first two read from memory, the
// last from disk, and only NewImage allocates a fresh image each time.
enum class QtInput { NewImage, ReusedImage, FileReusedImage };

void decodeQt(benchmark::State& state, const std::vector<std::uint8_t>& bytes, QtInput input) {
    // This wraps the bytes without copying, so they must outlive data and the buffers that share
    // it; the static vectors passed in do.
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    // A limit of 0 turns off Qt's cap on image memory. The setting is static and so holds for the
    // whole process.
    QImageReader::setAllocationLimit(0);
    QTemporaryDir dir;
    const QString file = dir.filePath("input.bmp");
    // The inner scope closes the file, flushing it, before the loop reads it.
    if (input == QtInput::FileReusedImage) {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size()) state.SkipWithError("cannot write the input file");
    }
    // Declared outside the loop so that read(&image) can reuse its pixel memory once size and
    // format match.
    QImage image;
    for (auto _ : state) {
        // The buffer is declared before the reader, so it is destroyed after it; the reader holds
        // a pointer to it. Both are made anew each iteration, so every read starts at the
        // beginning of the data.
        QBuffer buffer;
        std::unique_ptr<QImageReader> reader;
        if (input == QtInput::FileReusedImage) {
            reader = std::make_unique<QImageReader>(file, "bmp");
        } else {
            buffer.setData(data);
            buffer.open(QIODevice::ReadOnly);
            reader = std::make_unique<QImageReader>(&buffer, "bmp");
        }
        bool ok = false;
        // The two forms of read() report failure differently: a null image here, false in the
        // other branch.
        if (input == QtInput::NewImage) {
            QImage fresh = reader->read();
            ok = !fresh.isNull();
            benchmark::DoNotOptimize(fresh);
        } else {
            ok = reader->read(&image);
            benchmark::DoNotOptimize(image);
        }
        if (!ok) state.SkipWithError(reader->errorString().toStdString().c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 4);
}

// In these wrappers the input is an argument, so it is generated before the called function starts
// its timed loop.
void BM_Decode24_Kestrelle(benchmark::State& state) { decodeOurs(state, bmp24()); }
void BM_Decode24_KestrelleHeapImage(benchmark::State& state) { decodeOursOnTheHeap(state, bmp24()); }
void BM_Decode24_KestrelleFile(benchmark::State& state) { decodeOursFromTheFile(state, bmp24()); }
void BM_Decode24_QImageReader(benchmark::State& state) { decodeQt(state, bmp24(), QtInput::NewImage); }
void BM_Decode24_QImageReaderReused(benchmark::State& state) { decodeQt(state, bmp24(), QtInput::ReusedImage); }
void BM_Decode24_QImageReaderFileReused(benchmark::State& state) { decodeQt(state, bmp24(), QtInput::FileReusedImage); }
void BM_DecodeRle8_Kestrelle(benchmark::State& state) { decodeOurs(state, rle8()); }
void BM_DecodeRle8_KestrelleHeapImage(benchmark::State& state) { decodeOursOnTheHeap(state, rle8()); }
void BM_DecodeRle8_KestrelleFile(benchmark::State& state) { decodeOursFromTheFile(state, rle8()); }
void BM_DecodeRle8_QImageReader(benchmark::State& state) { decodeQt(state, rle8(), QtInput::NewImage); }
void BM_DecodeRle8_QImageReaderReused(benchmark::State& state) { decodeQt(state, rle8(), QtInput::ReusedImage); }
void BM_DecodeRle8_QImageReaderFileReused(benchmark::State& state) { decodeQt(state, rle8(), QtInput::FileReusedImage); }

// An application icon as icon editors write them: 16, 32 and 48 pixels at
// 8 and 32 bits, and a 256 x 256 PNG of a noisy gradient first, as the
// largest usually is. The entry shown (32 x 32 at 32 bits) is its fifth.
const std::vector<std::uint8_t>& applicationIcon() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::uint64_t seed = 11;
        const auto entry = [&](int size, int bits) {
            // A packed DIB twice the height, colour rows then the AND mask.
            const std::size_t stride = (static_cast<std::size_t>(size) * bits + 31) / 32 * 4;
            const std::size_t maskStride = (static_cast<std::size_t>(size) + 31) / 32 * 4;
            std::vector<std::uint8_t> e(40 + (bits == 8 ? 1024 : 0));
            const auto put32 = [&](std::size_t at, std::uint32_t v) {
                for (int i = 0; i < 4; ++i) e[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
            };
            put32(0, 40);
            put32(4, static_cast<std::uint32_t>(size));
            put32(8, static_cast<std::uint32_t>(2 * size));
            e[12] = 1;
            e[14] = static_cast<std::uint8_t>(bits);
            for (std::size_t i = 40; i < e.size(); ++i) e[i] = static_cast<std::uint8_t>(nextRandom(seed));
            for (std::size_t i = 0; i < stride * static_cast<std::size_t>(size); ++i) e.push_back(static_cast<std::uint8_t>(nextRandom(seed)));
            for (std::size_t i = 0; i < maskStride * static_cast<std::size_t>(size); ++i) e.push_back(i % 7 ? 0 : 0x81);
            return e;
        };
        QImage large(256, 256, QImage::Format_ARGB32);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                large.setPixel(x, y, qRgba(x, y, (x + y + static_cast<int>(nextRandom(seed) % 16)) & 255, 255 - y / 2));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        large.save(&buffer, "PNG");
        std::vector<std::vector<std::uint8_t>> entries = {
            std::vector<std::uint8_t>(png.begin(), png.end()), entry(16, 8), entry(32, 8), entry(16, 32), entry(32, 32), entry(48, 32)};
        const int sizes[] = {0, 16, 32, 16, 32, 48};  // 0 is 256 in the directory
        std::vector<std::uint8_t> file = {0, 0, 1, 0, static_cast<std::uint8_t>(entries.size()), 0};
        std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::uint32_t length = static_cast<std::uint32_t>(entries[i].size());
            const std::uint8_t side = static_cast<std::uint8_t>(sizes[i]);
            file.insert(file.end(), {side, side, 0, 0, 1, 0, static_cast<std::uint8_t>(i == 1 || i == 2 ? 8 : 32), 0});
            for (const std::uint32_t v : {length, offset})
                for (int b = 0; b < 4; ++b) file.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
            offset += length;
        }
        for (const auto& e : entries) file.insert(file.end(), e.begin(), e.end());
        return file;
    }();
    return bytes;
}

QString writtenIcon(const QTemporaryDir& dir) {
    const QString file = dir.filePath("application.ico");
    QFile out(file);
    const auto& bytes = applicationIcon();
    out.open(QIODevice::WriteOnly);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    return file;
}

// The icon from its file (in the page cache) as the program loads it: the
// entry closest to 32 x 32, the deepest.
void BM_IconFile_Kestrelle(benchmark::State& state) {
    QTemporaryDir dir;
    const std::filesystem::path file = writtenIcon(dir).toStdString();
    for (auto _ : state) {
        auto picture = kestrelle::picture::loadFile(file);
        if (!picture.ok() || picture->naturalSize() != QSize(32, 32) || picture->depth() != 32)
            state.SkipWithError("not the 32 x 32 entry at 32 bits");
        benchmark::DoNotOptimize(picture);
    }
}

// Qt's reader on the same file, reading the same entry.
void BM_IconFile_QImageReader(benchmark::State& state) {
    QTemporaryDir dir;
    const QString file = writtenIcon(dir);
    for (auto _ : state) {
        QImageReader reader(file, "ico");
        reader.jumpToImage(4);
        const QImage image = reader.read();
        if (image.size() != QSize(32, 32)) state.SkipWithError("not the 32 x 32 entry");
        benchmark::DoNotOptimize(image);
    }
}

// Each iteration writes to the same path, so later ones replace an existing file. No byte count is
// set, so the two writing cases report times only.
void BM_Write24_Kestrelle(benchmark::State& state) {
    QTemporaryDir dir;
    const std::filesystem::path file = dir.filePath("out.bmp").toStdString();
    for (auto _ : state) {
        const kestrelle::Status status = writeBitmapFile(photo(), file);
        if (!status.ok()) state.SkipWithError(status.error().message.c_str());
    }
}

void BM_Write24_QImageSave(benchmark::State& state) {
    QTemporaryDir dir;
    const QString file = dir.filePath("out.bmp");
    for (auto _ : state)
        if (!photo().save(file, "BMP")) state.SkipWithError("QImage::save failed");
}

BENCHMARK(BM_Decode24_Kestrelle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode24_KestrelleHeapImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode24_KestrelleFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode24_QImageReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode24_QImageReaderReused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode24_QImageReaderFileReused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeRle8_Kestrelle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeRle8_KestrelleHeapImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeRle8_KestrelleFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeRle8_QImageReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeRle8_QImageReaderReused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeRle8_QImageReaderFileReused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconFile_Kestrelle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IconFile_QImageReader)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Write24_Kestrelle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write24_QImageSave)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main(), which parses the benchmark flags and runs the cases registered above. No
// QGuiApplication is created, as QImage and its readers and writers work without one.
BENCHMARK_MAIN();
