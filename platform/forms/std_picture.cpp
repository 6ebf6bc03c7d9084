#include "platform/forms/std_picture.h"

#include "platform/files/drive_map.h"
#include "platform/forms/errors.h"
#include "platform/picture/picture.h"

#include <QPainter>

#include <system_error>

namespace kestrelle::forms {

StdPicture StdPicture::fromPicture(const picture::Picture& picture) {
    StdPicture p;
    p.source_ = std::make_shared<const picture::Picture>(picture);
    if (!picture.isMetafile()) p.image_ = picture.image();
    return p;
}

StdPicture StdPicture::fromImage(const QImage& image) {
    StdPicture p;
    p.image_ = image;
    return p;
}

bool StdPicture::isMetafile() const { return source_ && source_->isMetafile(); }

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

StdPicture LoadPicture(const std::string& dosPath) {
    auto hostPath = driveMap().toHost(dosPath);
    if (!hostPath) raise(kErrPathNotFound, dosPath);
    return loadPictureFromHost(*hostPath);
}

StdPicture loadPictureFromHost(const std::filesystem::path& hostPath) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(hostPath, ec)) raise(kErrFileNotFound, hostPath.string());
    auto loaded = picture::loadFile(hostPath);
    if (!loaded) raise(kErrInvalidPicture, loaded.error().message);
    return StdPicture::fromPicture(*loaded);
}

}  // namespace kestrelle::forms

namespace kestrelle::forms {

void SavePicture(const StdPicture& picture, const std::string& dosPath) {
    auto hostPath = driveMap().toHost(dosPath);
    if (!hostPath) throw RuntimeError(kErrPathNotFound, hostPath.error().message);
    const Status written = picture::writeBitmapFile(picture.raster(), *hostPath);
    if (!written.ok()) throw RuntimeError(kErrPathFileAccess, written.error().message);
}

}  // namespace kestrelle::forms
