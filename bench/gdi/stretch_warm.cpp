// SPDX-License-Identifier: GPL-3.0-or-later
// The stretch with warm caches: ours, pixman's nearest-neighbour composite
// and a plain C nearest loop, each called on the same source and
// destination call after call, in turns (ours, pixman, the loop, ours, ...)
// so that the three meet the same machine. Each call is timed on its own
// after a warm-up; the figures are medians of the calls. gdi_blit_bench
// runs the same stretches beside QPainter in random turns with the other
// cases, whose neighbours leave the caches and the clock otherwise.
//
// Usage: gdi_stretch_warm [calls]   (run it pinned to one core: taskset -c N)
#include "platform/gdi/blit.h"

#include <QImage>

#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

QImage noise(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    std::mt19937 random(12345);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) line[x] = 0xFF000000u | (random() & 0xFFFFFFu);
    }
    return image;
}

// Nearest neighbour the plain way: each destination pixel's source pixel
// worked out where it is needed, in 16.16 fixed point.
void plainNearest(QImage& dst, const QImage& src) {
    const int w = dst.width(), h = dst.height();
    const auto dx = static_cast<std::uint32_t>((std::uint64_t{static_cast<unsigned>(src.width())} << 16) / static_cast<unsigned>(w));
    const auto dy = static_cast<std::uint32_t>((std::uint64_t{static_cast<unsigned>(src.height())} << 16) / static_cast<unsigned>(h));
    std::uint32_t fy = dy / 2;
    for (int y = 0; y < h; ++y, fy += dy) {
        const auto* in = reinterpret_cast<const quint32*>(src.constScanLine(static_cast<int>(fy >> 16)));
        auto* out = reinterpret_cast<quint32*>(dst.scanLine(y));
        std::uint32_t fx = dx / 2;
        for (int x = 0; x < w; ++x, fx += dx) out[x] = in[fx >> 16];
    }
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int calls = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;
    struct Case {
        int fromW, fromH, toW, toH;
    };
    for (const Case c : {Case{1024, 768, 554, 325}, Case{4000, 3000, 600, 300}}) {
        QImage src = noise(c.fromW, c.fromH);
        QImage ours(c.toW, c.toH, QImage::Format_RGB32), theirs(c.toW, c.toH, QImage::Format_RGB32),
            plain(c.toW, c.toH, QImage::Format_RGB32);
        ours.fill(0), theirs.fill(0), plain.fill(0);
        pixman_image_t* source = pixman_image_create_bits(PIXMAN_x8r8g8b8, c.fromW, c.fromH, reinterpret_cast<uint32_t*>(src.bits()),
                                                          static_cast<int>(src.bytesPerLine()));
        pixman_image_t* target = pixman_image_create_bits(PIXMAN_x8r8g8b8, c.toW, c.toH, reinterpret_cast<uint32_t*>(theirs.bits()),
                                                          static_cast<int>(theirs.bytesPerLine()));
        pixman_transform_t scale;
        pixman_transform_init_scale(&scale, pixman_double_to_fixed(double(c.fromW) / c.toW), pixman_double_to_fixed(double(c.fromH) / c.toH));
        pixman_image_set_transform(source, &scale);
        pixman_image_set_filter(source, PIXMAN_FILTER_NEAREST, nullptr, 0);
        const auto runOurs = [&] { kestrelle::gdi::stretchBlt(ours, 0, 0, c.toW, c.toH, src, 0, 0, c.fromW, c.fromH); };
        const auto runPixman = [&] {
            pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, 0, 0, 0, 0, 0, 0, c.toW, c.toH);
        };
        const auto runPlain = [&] { plainNearest(plain, src); };
        std::vector<double> tOurs, tPixman, tPlain;
        const auto timed = [](auto& f) {
            const Clock::time_point start = Clock::now();
            f();
            return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        };
        for (int i = 0; i < 50; ++i) runOurs(), runPixman(), runPlain();
        for (int i = 0; i < calls; ++i) {
            tOurs.push_back(timed(runOurs));
            tPixman.push_back(timed(runPixman));
            tPlain.push_back(timed(runPlain));
        }
        const double o = median(tOurs), p = median(tPixman), l = median(tPlain);
        std::printf("%dx%d into %dx%d, medians of %d calls: ours %.1f us, pixman %.1f us, plain loop %.1f us; "
                    "pixman / ours %.2f x, plain / ours %.2f x\n",
                    c.fromW, c.fromH, c.toW, c.toH, calls, o, p, l, p / o, l / o);
        pixman_image_unref(source);
        pixman_image_unref(target);
    }
    return 0;
}
