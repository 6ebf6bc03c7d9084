#include "platform/picture/picture.h"

#include "platform/picture/dib.h"
#include "platform/picture/icon.h"
#include "platform/picture/metafile.h"

#include <QFile>
#include <QPainter>

#include <fstream>
#include <string>
#include <system_error>

namespace kestrelle::picture {

Picture Picture::fromImage(QImage image, Format format, int depth) {
    Picture p;
    p.format_ = format;
    p.size_ = image.size();
    p.depth_ = depth;
    p.image_ = std::move(image);
    return p;
}

Picture Picture::fromMetafile(std::shared_ptr<const Metafile> metafile) {
    Picture p;
    p.format_ = Format::Metafile;
    p.size_ = metafile ? metafile->naturalSize() : QSize();
    p.metafile_ = std::move(metafile);
    return p;
}

void Picture::draw(QPainter& painter, const QRect& target) const {
    if (target.isEmpty()) return;
    if (metafile_) {
        painter.save();
        painter.setClipRect(target, Qt::IntersectClip);
        metafile_->play(painter, QRectF(target));
        painter.restore();
        return;
    }
    if (image_.isNull()) return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(target, image_);
    painter.restore();
}

QImage Picture::render(QSize size, QRgb background) const {
    const QSize out = isMetafile() && !size.isEmpty() ? size : size_;
    if (out.isEmpty()) return {};
    QImage image(out, QImage::Format_RGB32);
    if (image.isNull()) return {};
    image.fill(background);
    QPainter painter(&image);
    draw(painter, QRect(QPoint(0, 0), out));
    painter.end();
    return image;
}

Result<Picture> decode(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        auto d = dib::decode(bytes, {.mode = dib::Mode::File});
        if (!d) return d.error();
        return Picture::fromImage(std::move(d->image), Format::Bitmap, d->depth);
    }
    if (Metafile::looksLikeMetafile(bytes)) {
        auto mf = Metafile::parse(bytes);
        if (!mf) return mf.error();
        return Picture::fromMetafile(std::move(*mf));
    }
    if (icon::looksLikeIcon(bytes)) {
        auto d = icon::decode(bytes);
        if (!d) return d.error();
        return Picture::fromImage(std::move(d->image), Format::Icon, d->depth);
    }
    if (dib::looksLikePackedDib(bytes)) {
        auto d = dib::decode(bytes, {.mode = dib::Mode::Packed});
        if (!d) return d.error();
        return Picture::fromImage(std::move(d->image), Format::Bitmap, d->depth);
    }
    return makeError("not a bitmap, icon or metafile");
}

Result<Picture> loadFile(const std::filesystem::path& file) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) return makeError(file.string() + ": " + ec.message());
    if (size > kMaxFileBytes) return makeError(file.string() + ": file of " + std::to_string(size) + " bytes is too large");
    std::ifstream in(file, std::ios::binary);
    if (!in) return makeError(file.string() + ": cannot be opened");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (in.gcount() != static_cast<std::streamsize>(bytes.size())) return makeError(file.string() + ": read failed");
    auto picture = decode(bytes);
    if (!picture) return makeError(file.string() + ": " + picture.error().message);
    return picture;
}

}  // namespace kestrelle::picture
