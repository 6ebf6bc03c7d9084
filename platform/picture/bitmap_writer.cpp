// Windows bitmap output: 24 bits per pixel, BITMAPINFOHEADER, bottom-up rows
// padded to four bytes.
#include "platform/picture/picture.h"

#include <QSaveFile>

#include <cstring>
#include <string>

namespace kestrelle::picture {

namespace {

void put16(std::uint8_t* at, std::uint32_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* at, std::uint32_t v) {
    put16(at, v);
    put16(at + 2, v >> 16);
}

}  // namespace

std::vector<std::uint8_t> encodeBitmap(const QImage& source) {
    if (source.isNull()) return {};
    const QImage image = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
                             ? source
                             : source.convertToFormat(QImage::Format_RGB32);
    const auto width = static_cast<std::uint32_t>(image.width());
    const auto height = static_cast<std::uint32_t>(image.height());
    const std::size_t stride = (std::size_t{width} * 3 + 3) & ~std::size_t{3};
    const std::size_t pixelBytes = stride * height;
    constexpr std::size_t kHeaders = 14 + 40;
    std::vector<std::uint8_t> out(kHeaders + pixelBytes);
    std::uint8_t* h = out.data();
    h[0] = 'B', h[1] = 'M';
    put32(h + 2, static_cast<std::uint32_t>(out.size()));  // bfSize
    put32(h + 10, kHeaders);                                // bfOffBits
    put32(h + 14, 40);                                      // biSize
    put32(h + 18, width);
    put32(h + 22, height);                                  // positive: bottom-up
    put16(h + 26, 1);                                       // biPlanes
    put16(h + 28, 24);                                      // biBitCount
    put32(h + 34, static_cast<std::uint32_t>(pixelBytes));  // biSizeImage
    put32(h + 38, 3780);                                    // 96 dpi
    put32(h + 42, 3780);
    for (std::uint32_t y = 0; y < height; ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(image.constScanLine(static_cast<int>(height - 1 - y)));
        std::uint8_t* dst = out.data() + kHeaders + std::size_t{y} * stride;
        for (std::uint32_t x = 0; x < width; ++x, dst += 3) {
            const QRgb p = src[x];
            dst[0] = static_cast<std::uint8_t>(p);
            dst[1] = static_cast<std::uint8_t>(p >> 8);
            dst[2] = static_cast<std::uint8_t>(p >> 16);
        }
    }
    return out;
}

Status writeBitmapFile(const QImage& image, const std::filesystem::path& file) {
    if (image.isNull()) return makeError("BMP: no image to write");
    const std::vector<std::uint8_t> bytes = encodeBitmap(image);
    // QSaveFile writes a temporary file beside the target and renames it over
    // the target on commit(); until then the old file is untouched.
    QSaveFile out(QString::fromStdString(file.string()));
    if (!out.open(QIODevice::WriteOnly))
        return makeError("BMP: cannot create " + file.string() + ": " + out.errorString().toStdString());
    const qint64 written = out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    if (written != static_cast<qint64>(bytes.size()) || !out.flush()) {
        const std::string why = out.errorString().toStdString();
        out.cancelWriting();
        return makeError("BMP: cannot write " + file.string() + ": " + why);
    }
    if (!out.commit()) return makeError("BMP: cannot replace " + file.string() + ": " + out.errorString().toStdString());
    return {};
}

}  // namespace kestrelle::picture
