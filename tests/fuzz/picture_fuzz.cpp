// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the picture engine: any bytes, or any recipe of
// recipe.h for a large picture, decode to a picture or an error, never a
// crash, a hang or an allocation past the limit; a decoded picture draws
// as a picture box shows it (a metafile played into the box). A bitmap file
// whose bytes arrive only as the decoder asks for them decodes as its whole
// bytes do, and a picture called opaque has no pixel that is not.
// Build and run: scripts/fuzz.sh (see tests/fuzz/CMakeLists.txt).

#include "platform/picture/dib.h"
#include "platform/picture/picture.h"
#include "tests/fuzz/gui_application.h"
#include "tests/fuzz/recipe.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    (void)argc;
    (void)argv;
    kestrelle::fuzz::startGuiApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrelle::picture;
    const std::vector<std::uint8_t> bytes = kestrelle::fuzz::build(std::span<const std::uint8_t>(data, size));
    // The image cap stands for a machine's memory; the run's RSS limit is
    // set above it (scripts/fuzz.sh).
    const Limits limits{.maxImageBytes = 256u << 20, .metafileWork = 1u << 26};
    auto picture = decode(bytes, limits);
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        // What has not arrived yet reads 0xA5; each request brings the bytes
        // asked for and, from the input's own length, a few more.
        std::vector<std::uint8_t> arriving(bytes.size(), 0xA5);
        std::size_t arrived = 0;
        const std::size_t extra = size % 4096;
        auto asked = dib::decode(arriving, {.maxImageBytes = limits.maxImageBytes, .need = [&](std::size_t end) {
                                                end = std::min(bytes.size(), end + extra);
                                                if (end > arrived) std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(arrived), bytes.begin() + static_cast<std::ptrdiff_t>(end), arriving.begin() + static_cast<std::ptrdiff_t>(arrived));
                                                arrived = std::max(arrived, end);
                                                return arrived;
                                            }});
        if (asked.ok() != picture.ok()) std::abort();
        if (asked.ok() && asked->image != picture->image()) std::abort();
    }
    if (!picture) return 0;
    if (!picture->isMetafile()) {
        const QImage& image = picture->image();
        if (image.isNull() || image.size() != picture->naturalSize() || image.format() != QImage::Format_ARGB32) std::abort();
        if (static_cast<std::uint64_t>(image.sizeInBytes()) > limits.maxImageBytes) std::abort();
        if (picture->knownOpaque())
            for (int y = 0; y < image.height(); ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                if (std::any_of(line, line + image.width(), [](QRgb p) { return qAlpha(p) != 255; })) std::abort();
            }
    }
    const QSize box = picture->naturalSize().boundedTo(QSize(256, 256));
    if (box.isEmpty()) std::abort();
    QImage shown(box, QImage::Format_RGB32);
    shown.fill(qRgb(192, 192, 192));
    QPainter painter(&shown);
    picture->draw(painter, QRect(QPoint(0, 0), picture->isMetafile() ? box : picture->naturalSize()));
    return 0;
}
