// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for today's formats: any bytes through the engine's entry
// point with Qt's readers on decode to an error or to a picture in one of the
// engine's two raster formats, at its natural size and within the image cap;
// never a crash, a hang or an allocation past the limit. The walks that tell
// a whole JPEG (and count its scans) or GIF run on the raw bytes as well,
// whatever they hold. Seeded with bombs in these formats of up to 2 MB
// (tests/data/malformed/make_crafted.py --seeds).
// Build and run: scripts/fuzz.sh (see tests/fuzz/CMakeLists.txt).

#include "platform/picture/gif_walk.h"
#include "platform/picture/jpeg_reader.h"
#include "platform/picture/picture.h"
#include "platform/picture/qt_reader.h"
#include "tests/fuzz/gui_application.h"

#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    (void)argc;
    (void)argv;
    kestrelle::fuzz::startGuiApplication();  // Qt's image plugins
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrelle::picture;
    const std::span<const std::uint8_t> bytes(data, size);
    (void)jpeg::walk(bytes);
    (void)gif::walk(bytes);
    // The image cap stands for a machine's memory; the run's RSS limit is
    // set above it (scripts/fuzz.sh).
    const Limits limits{.maxImageBytes = 256u << 20};
    auto picture = decode(bytes, limits, Readers::WithQt);
    if (!picture || picture->isMetafile()) return 0;
    const QImage& image = picture->image();
    if (image.isNull() || image.size() != picture->naturalSize()) std::abort();
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32) std::abort();
    if (static_cast<std::uint64_t>(image.sizeInBytes()) > limits.maxImageBytes) std::abort();
    return 0;
}
