// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for metafile playback: whatever parses (from bytes or a
// metafile recipe of recipe.h) plays under its work budget without a fault;
// a metafile accepted at load plays whole at its natural size, its prepared
// layer included; at another size it may stop at the budget, never fail.
// Build and run: scripts/fuzz.sh (see tests/fuzz/CMakeLists.txt).

#include "platform/picture/metafile.h"
#include "platform/picture/picture.h"
#include "tests/fuzz/gui_application.h"
#include "tests/fuzz/recipe.h"

#include <QImage>
#include <QPainter>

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
    if (!Metafile::looksLikeMetafile(bytes)) return 0;
    // A smaller budget than the program's keeps each input quick.
    const Limits limits{.maxImageBytes = 64u << 20, .metafileWork = 1u << 22};
    auto parsed = Metafile::parse(bytes, limits);
    if (!parsed) return 0;
    const std::shared_ptr<const Metafile>& mf = *parsed;
    const QSize natural = mf->naturalSize();
    if (natural.isEmpty() || mf->naturalWork() > limits.metafileWork) std::abort();

    if (static_cast<std::int64_t>(natural.width()) * natural.height() <= 512 * 512) {
        QImage image(natural, QImage::Format_RGB32);
        image.fill(qRgb(192, 192, 192));
        QPainter painter(&image);
        if (!mf->play(painter, QRectF(QPointF(0, 0), QSizeF(natural)))) std::abort();  // costed, so it fits
        painter.end();
        Picture picture = Picture::fromMetafile(mf);
        picture.prepare();
        (void)picture.render({}, qRgb(192, 192, 192));
    }
    QImage stretched(97, 61, QImage::Format_RGB32);
    stretched.fill(qRgb(192, 192, 192));
    QPainter painter(&stretched);
    (void)mf->play(painter, QRectF(0, 0, 97, 61));
    return 0;
}
