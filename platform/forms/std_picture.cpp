// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/std_picture.h"

#include "platform/common/long_path.h"
#include "platform/files/drive_map.h"
#include "platform/forms/errors.h"
#include "platform/forms/off_thread.h"
#include "platform/picture/picture.h"

#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>

namespace kestrelle::forms {
namespace {

// One pass over the pixels, eight at a time in four independent 64-bit
// words: about the machine's memory bandwidth (2 ms for 4000 x 3000), where
// a pixel-by-pixel loop takes twice as long.
bool everyPixelOpaque(const QImage& image) {
    const auto width = static_cast<std::size_t>(image.width());
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        std::uint64_t a = ~0ull, b = ~0ull, c = ~0ull, d = ~0ull;
        std::size_t x = 0;
        for (; x + 8 <= width; x += 8) {
            std::uint64_t words[4];
            std::memcpy(words, row + x * 4, sizeof words);
            a &= words[0];
            b &= words[1];
            c &= words[2];
            d &= words[3];
        }
        const std::uint64_t pairs = a & b & c & d;
        auto all = static_cast<std::uint32_t>(pairs) & static_cast<std::uint32_t>(pairs >> 32);
        for (; x < width; ++x) {
            std::uint32_t pixel = 0;
            std::memcpy(&pixel, row + x * 4, sizeof pixel);
            all &= pixel;
        }
        if ((all >> 24) != 0xFFu) return false;
    }
    return true;
}

// An ARGB32 image whose pixels are all opaque, seen as RGB32 over the same
// pixels: surfaces can then take it as their background without drawing it
// over their colour. The view is read-only, so the first drawing into it
// makes a copy and the picture stays as it was. Any other image as it is.
// Where the decoder knew the pixels opaque they are not looked at again (a
// 4000 x 3000 picture's 46 MB take a few milliseconds to read).
QImage opaqueView(const QImage& image, bool knownOpaque = false) {
    if (image.format() != QImage::Format_ARGB32 || !(knownOpaque || everyPixelOpaque(image))) return image;
    auto* pixels = new QImage(image);
    return QImage(
        pixels->constBits(), pixels->width(), pixels->height(), pixels->bytesPerLine(), QImage::Format_RGB32,
        [](void* info) { delete static_cast<QImage*>(info); }, pixels);
}

}  // namespace

StdPicture StdPicture::fromPicture(const picture::Picture& picture) {
    StdPicture p;
    p.source_ = std::make_shared<const picture::Picture>(picture);
    if (!picture.isMetafile()) p.image_ = opaqueView(picture.image(), picture.knownOpaque());
    if (!p.image_.isNull() && p.image_.format() == QImage::Format_ARGB32) p.composed_ = std::make_shared<Composed>();
    return p;
}

QImage StdPicture::composedOver(QRgb colour) const {
    if (!composed_) return opaque() ? image_ : QImage();
    if (!composed_->image.isNull()) return composed_->colour == colour ? composed_->image : QImage();
    // A band of rows at a time: copied out, the rows filled with the colour,
    // the copy drawn back over them as a painter draws the picture over its
    // surface (Qt's vector compositing: 0.26 s for a 16000-square clear
    // picture here, 0.41 s translucent, against 0.31 and 1.04 s for a loop
    // of our own). The pixels are this picture's alone (its copies and its
    // decoded source share them; nothing else holds them), changed where
    // they lie.
    auto* pixels = const_cast<uchar*>(image_.constBits());
    const auto stride = static_cast<std::size_t>(image_.bytesPerLine());
    constexpr int kBand = 64;
    for (int top = 0; top < image_.height(); top += kBand) {
        const int rows = std::min(kBand, image_.height() - top);
        const QImage band = image_.copy(0, top, image_.width(), rows);
        QImage target(pixels + static_cast<std::size_t>(top) * stride, image_.width(), rows, image_.bytesPerLine(),
                      QImage::Format_RGB32);
        target.fill(colour);
        QPainter painter(&target);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(0, 0, band);
    }
    composed_->colour = colour;
    auto* owner = new QImage(image_);
    composed_->image = QImage(
        owner->constBits(), owner->width(), owner->height(), owner->bytesPerLine(), QImage::Format_RGB32,
        [](void* info) { delete static_cast<QImage*>(info); }, owner);
    return composed_->image;
}

StdPicture StdPicture::fromImage(const QImage& image) {
    StdPicture p;
    p.image_ = opaqueView(image);
    return p;
}

bool StdPicture::isMetafile() const { return source_ && source_->isMetafile(); }

bool StdPicture::opaque() const { return !isMetafile() && image_.format() == QImage::Format_RGB32; }

QSize StdPicture::size() const {
    if (source_) return source_->naturalSize();
    return image_.isNull() ? QSize(0, 0) : image_.size();
}

void StdPicture::draw(QPainter& painter, const QRect& client) const {
    if (isMetafile()) {
        source_->draw(painter, client);
    } else if (!image_.isNull()) {
        painter.drawImage(client.topLeft(), image_);
    }
}

QImage StdPicture::raster() const {
    if (isMetafile()) return source_->render(source_->naturalSize(), qRgb(255, 255, 255));
    return image_;
}

namespace {
picture::Readers& readersInUse() {
    static picture::Readers readers = picture::Readers::Classic;
    return readers;
}
}  // namespace

void setPictureReaders(picture::Readers readers) { readersInUse() = readers; }

picture::Readers pictureReaders() { return readersInUse(); }

StdPicture LoadPicture(const std::string& dosPath) {
    auto hostPath = driveMap().toHost(dosPath);
    if (!hostPath) raise(kErrPathNotFound, dosPath);
    return loadPictureFromHost(*hostPath);
}

StdPicture loadPictureFromHost(const std::filesystem::path& hostPath) {
    struct stat info {};
    if (!statLongPath(hostPath.native(), info) || !S_ISREG(info.st_mode)) raise(kErrFileNotFound, hostPath.string());
    // Read and decoded off the user-interface thread: a large or hostile
    // file keeps the windows painting while it loads (off_thread.h).
    StdPicture loaded;
    std::optional<std::string> failure;
    const picture::Readers readers = pictureReaders();
    runOffThread([&] {
        auto decoded = picture::loadFile(hostPath, readers);
        if (decoded) decoded->prepare();
        if (decoded) loaded = StdPicture::fromPicture(*decoded);
        else failure = decoded.error().message;
    });
    if (failure) raise(kErrInvalidPicture, *failure);
    return loaded;
}

}  // namespace kestrelle::forms

namespace kestrelle::forms {

void SavePicture(const StdPicture& picture, const std::string& dosPath) {
    auto hostPath = driveMap().toHostEntry(dosPath);
    if (!hostPath) throw RuntimeError(kErrPathNotFound, hostPath.error().message);
    const Status written = picture::writeBitmapFile(picture.raster(), *hostPath);
    if (!written.ok()) throw RuntimeError(kErrPathFileAccess, written.error().message);
}

}  // namespace kestrelle::forms
