// libFuzzer target for the picture engine: any bytes must decode to a
// picture or an error, never a crash, a hang or an unbounded allocation; a
// decoded picture must render (a metafile played into a small box).
// Build: see tests/fuzz/CMakeLists.txt (configure with clang and -DKESTRELLE_FUZZ=ON).

#include "platform/picture/picture.h"

#include <QGuiApplication>
#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static int qtArgc = 1;
    static char name[] = "picture_fuzz";
    static char* qtArgv[] = {name, nullptr};
    (void)argc;
    (void)argv;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(qtArgc, qtArgv);  // fonts for metafile text
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto picture = kestrelle::picture::decode(std::span<const std::uint8_t>(data, size));
    if (!picture) return 0;
    const QSize natural = picture->naturalSize();
    const QSize box = picture->isMetafile() ? QSize(64, 48) : natural.boundedTo(QSize(256, 256));
    if (!box.isEmpty()) {
        const QImage shown = picture->render(box, qRgb(192, 192, 192));
        (void)shown;
    }
    return 0;
}
