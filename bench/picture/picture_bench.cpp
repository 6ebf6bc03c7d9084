// Decoding and writing large bitmaps, each case beside Qt's own reader or
// writer in the same run. The inputs are generated here.
#include "platform/picture/picture.h"

#include <QBuffer>
#include <QImageReader>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using kestrelle::picture::decode;
using kestrelle::picture::encodeBitmap;
using kestrelle::picture::writeBitmapFile;

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

std::uint32_t nextRandom(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// A photograph-like 24-bit picture: smooth gradients with noise.
const QImage& photo() {
    static const QImage image = [] {
        QImage img(kWidth, kHeight, QImage::Format_RGB32);
        std::uint32_t seed = 1;
        for (int y = 0; y < kHeight; ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < kWidth; ++x)
                line[x] = qRgb((x / 16 + static_cast<int>(nextRandom(seed) % 8)) & 255, (y / 12) & 255, (x + y) / 28 & 255);
        }
        return img;
    }();
    return image;
}

const std::vector<std::uint8_t>& bmp24() {
    static const std::vector<std::uint8_t> bytes = encodeBitmap(photo());
    return bytes;
}

// An 8-bit RLE bitmap of a busy, dithered picture: runs of 1 to 8 pixels
// alternating with literal groups of 3 to 10.
const std::vector<std::uint8_t>& rle8() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> pixels;
        std::uint32_t seed = 7;
        for (int y = 0; y < kHeight; ++y) {
            int x = 0;
            while (x < kWidth) {
                const int left = kWidth - x;
                if (nextRandom(seed) % 2 == 0 && left >= 3) {
                    const int n = std::min(left, 3 + static_cast<int>(nextRandom(seed) % 8));
                    pixels.push_back(0);
                    pixels.push_back(static_cast<std::uint8_t>(n));
                    for (int i = 0; i < n; ++i) pixels.push_back(static_cast<std::uint8_t>(nextRandom(seed)));
                    if (n % 2) pixels.push_back(0);
                    x += n;
                } else {
                    const int n = std::min(left, 1 + static_cast<int>(nextRandom(seed) % 8));
                    pixels.push_back(static_cast<std::uint8_t>(n));
                    pixels.push_back(static_cast<std::uint8_t>(nextRandom(seed)));
                    x += n;
                }
            }
            pixels.push_back(0);
            pixels.push_back(0);
        }
        pixels.push_back(0);
        pixels.push_back(1);
        std::vector<std::uint8_t> file(14 + 40 + 256 * 4);
        const auto put32 = [&](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i) file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
        };
        file[0] = 'B', file[1] = 'M';
        put32(2, static_cast<std::uint32_t>(file.size() + pixels.size()));
        put32(10, static_cast<std::uint32_t>(file.size()));
        put32(14, 40);
        put32(18, kWidth);
        put32(22, kHeight);
        file[26] = 1;
        file[28] = 8;
        put32(30, 1);  // BI_RLE8
        put32(34, static_cast<std::uint32_t>(pixels.size()));
        put32(46, 256);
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
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 4);
}

void decodeQt(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QImageReader::setAllocationLimit(0);
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "bmp");
        QImage image = reader.read();
        if (image.isNull()) state.SkipWithError(reader.errorString().toStdString().c_str());
        benchmark::DoNotOptimize(image);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 4);
}

void BM_Decode24_Kestrelle(benchmark::State& state) { decodeOurs(state, bmp24()); }
void BM_Decode24_QImageReader(benchmark::State& state) { decodeQt(state, bmp24()); }
void BM_DecodeRle8_Kestrelle(benchmark::State& state) { decodeOurs(state, rle8()); }
void BM_DecodeRle8_QImageReader(benchmark::State& state) { decodeQt(state, rle8()); }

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
BENCHMARK(BM_Decode24_QImageReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeRle8_Kestrelle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeRle8_QImageReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write24_Kestrelle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write24_QImageSave)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
