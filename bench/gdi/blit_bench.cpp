// SPDX-License-Identifier: GPL-3.0-or-later
// Stretching and tiling with the blit kernels, each case registered beside
// its rivals so that one run compares them on the same machine state.
//
// Every stretch case reports bytes/second for the destination bytes it
// writes, as do two memory-copy yardsticks: memcpy of the same number of
// bytes (which stay in the caches, as the stretch's destination does) and
// memcpy of 48 MB, the size of a decoded 4000 × 3000 picture, which leaves
// them (as the stretch's source does). A stretch's bytes/second over each is
// its fraction of that bandwidth. The rivals get their best conditions:
// painters and pixman images are set up outside the timed loop.
#include "platform/gdi/blit.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

QImage noise(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 random(12345);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) line[x] = 0xFF000000u | (random() & 0xFFFFFFu);
    }
    return image;
}

struct StretchCase {
    QSize from;
    QSize to;
};

std::string label(const StretchCase& c) {
    return std::to_string(c.from.width()) + "x" + std::to_string(c.from.height()) + "_to_" +
           std::to_string(c.to.width()) + "x" + std::to_string(c.to.height());
}

std::int64_t destinationBytes(const StretchCase& c) { return std::int64_t{c.to.width()} * c.to.height() * 4; }

// Pixels that differ from our stretch of the same case: tells whether a
// rival computes the same picture or only something like it.
double differingPixels(const QImage& rival, const StretchCase& c, const QImage& src) {
    QImage ours(c.to, QImage::Format_RGB32);
    ours.fill(0);
    kestrelle::gdi::stretchBlt(ours, 0, 0, c.to.width(), c.to.height(), src, 0, 0, c.from.width(),
                               c.from.height());
    int count = 0;
    for (int y = 0; y < c.to.height(); ++y) {
        const auto* a = reinterpret_cast<const quint32*>(ours.constScanLine(y));
        const auto* b = reinterpret_cast<const quint32*>(rival.constScanLine(y));
        for (int x = 0; x < c.to.width(); ++x) count += (a[x] | 0xFF000000u) != (b[x] | 0xFF000000u);
    }
    return count;
}

void stretchOurs(benchmark::State& state, StretchCase c) {
    const QImage src = noise(c.from.width(), c.from.height());
    QImage dst(c.to, QImage::Format_RGB32);
    dst.fill(0);
    for (auto _ : state) {
        kestrelle::gdi::stretchBlt(dst, 0, 0, c.to.width(), c.to.height(), src, 0, 0, c.from.width(),
                                   c.from.height());
        benchmark::DoNotOptimize(dst.constBits());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * destinationBytes(c));
}

void stretchPixman(benchmark::State& state, StretchCase c) {
    QImage src = noise(c.from.width(), c.from.height());
    QImage dst(c.to, QImage::Format_RGB32);
    dst.fill(0);
    pixman_image_t* source = pixman_image_create_bits(PIXMAN_x8r8g8b8, c.from.width(), c.from.height(),
                                                      reinterpret_cast<uint32_t*>(src.bits()),
                                                      static_cast<int>(src.bytesPerLine()));
    pixman_image_t* target = pixman_image_create_bits(PIXMAN_x8r8g8b8, c.to.width(), c.to.height(),
                                                      reinterpret_cast<uint32_t*>(dst.bits()),
                                                      static_cast<int>(dst.bytesPerLine()));
    pixman_transform_t scale;
    pixman_transform_init_scale(&scale, pixman_double_to_fixed(double(c.from.width()) / c.to.width()),
                                pixman_double_to_fixed(double(c.from.height()) / c.to.height()));
    pixman_image_set_transform(source, &scale);
    pixman_image_set_filter(source, PIXMAN_FILTER_NEAREST, nullptr, 0);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, 0, 0, 0, 0, 0, 0, c.to.width(),
                                 c.to.height());
        benchmark::DoNotOptimize(dst.constBits());
        benchmark::ClobberMemory();
    }
    state.counters["differing_px"] = differingPixels(dst, c, src);
    pixman_image_unref(source);
    pixman_image_unref(target);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * destinationBytes(c));
}

void stretchQPainter(benchmark::State& state, StretchCase c) {
    const QImage src = noise(c.from.width(), c.from.height());
    QImage dst(c.to, QImage::Format_RGB32);
    dst.fill(0);
    {
        QPainter painter(&dst);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        const QRect target(QPoint(0, 0), c.to);
        const QRect from(QPoint(0, 0), c.from);
        for (auto _ : state) {
            painter.drawImage(target, src, from);
            benchmark::ClobberMemory();
        }
    }
    state.counters["differing_px"] = differingPixels(dst, c, src);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * destinationBytes(c));
}

void stretchQImageScaled(benchmark::State& state, StretchCase c) {
    const QImage src = noise(c.from.width(), c.from.height());
    QImage dst;
    for (auto _ : state) {
        dst = src.scaled(c.to, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        benchmark::DoNotOptimize(dst.constBits());
    }
    state.counters["differing_px"] = differingPixels(dst, c, src);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * destinationBytes(c));
}

// The memory-copy yardsticks: memcpy of `bytes` from one buffer to another.
void copyMemcpy(benchmark::State& state, std::int64_t bytes) {
    const auto size = static_cast<std::size_t>(bytes);
    std::vector<unsigned char> from(size, 0x5A);
    std::vector<unsigned char> to(size, 0xA5);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), size);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}

// Larger than this machine's last-level cache (32 MB), as a decoded
// 4000 × 3000 picture is.
constexpr std::int64_t kOutOfCacheBytes = std::int64_t{4000} * 3000 * 4;

// Tiling a small picture over a client area, one call per tile.
constexpr QSize kTile{32, 32};
constexpr QSize kArea{342, 152};

void tileOurs(benchmark::State& state) {
    const QImage tile = noise(kTile.width(), kTile.height());
    QImage area(kArea, QImage::Format_RGB32);
    area.fill(0);
    for (auto _ : state) {
        for (int y = 0; y < kArea.height(); y += kTile.height()) {
            for (int x = 0; x < kArea.width(); x += kTile.width()) {
                kestrelle::gdi::bitBlt(area, x, y, kTile.width(), kTile.height(), tile, 0, 0);
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kArea.width() * kArea.height() * 4);
}

void tileQPainter(benchmark::State& state) {
    const QImage tile = noise(kTile.width(), kTile.height());
    QImage area(kArea, QImage::Format_RGB32);
    area.fill(0);
    QPainter painter(&area);
    for (auto _ : state) {
        for (int y = 0; y < kArea.height(); y += kTile.height()) {
            for (int x = 0; x < kArea.width(); x += kTile.width()) painter.drawImage(QPoint(x, y), tile);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kArea.width() * kArea.height() * 4);
}

// Filling a client area with the background brush.
constexpr QSize kClient{341, 118};

void fillOurs(benchmark::State& state) {
    QImage area(kClient, QImage::Format_RGB32);
    for (auto _ : state) {
        kestrelle::gdi::patBlt(area, 0, 0, kClient.width(), kClient.height(), 0xFF008080u);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kClient.width() * kClient.height() * 4);
}

void fillQPainter(benchmark::State& state) {
    QImage area(kClient, QImage::Format_RGB32);
    QPainter painter(&area);
    const QColor color(0, 128, 128);
    for (auto _ : state) {
        painter.fillRect(QRect(QPoint(0, 0), kClient), color);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kClient.width() * kClient.height() * 4);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const StretchCase cases[] = {{{1024, 768}, {554, 325}}, {{4000, 3000}, {600, 300}}};
    for (const StretchCase& c : cases) {
        const std::string name = label(c);
        benchmark::RegisterBenchmark(("Stretch/" + name + "/ours").c_str(), stretchOurs, c);
        benchmark::RegisterBenchmark(("Stretch/" + name + "/pixman_nearest").c_str(), stretchPixman, c);
        benchmark::RegisterBenchmark(("Stretch/" + name + "/QPainter_drawImage").c_str(), stretchQPainter, c);
        benchmark::RegisterBenchmark(("Stretch/" + name + "/QImage_scaled").c_str(), stretchQImageScaled, c);
        benchmark::RegisterBenchmark(("Stretch/" + name + "/memcpy_same_bytes").c_str(), copyMemcpy,
                                     destinationBytes(c));
    }
    benchmark::RegisterBenchmark("Copy/memcpy_48MB_out_of_cache", copyMemcpy, kOutOfCacheBytes);
    benchmark::RegisterBenchmark("Tile/32x32_over_342x152/ours_bitBlt", tileOurs);
    benchmark::RegisterBenchmark("Tile/32x32_over_342x152/QPainter_drawImage", tileQPainter);
    benchmark::RegisterBenchmark("Fill/341x118/ours_patBlt", fillOurs);
    benchmark::RegisterBenchmark("Fill/341x118/QPainter_fillRect", fillQPainter);

    // Cases run in turns of a random order unless asked otherwise: run one
    // after another, a case's neighbours (the caches and the clock they
    // leave) change its figure by as much as the differences measured.
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    const bool asked = std::any_of(argv + 1, argv + argc, [](const char* a) {
        return std::string(a).rfind("--benchmark_enable_random_interleaving", 0) == 0;
    });
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        args.push_back(argv[i]);
        if (i == 0 && !asked) args.push_back(interleave.data());
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
