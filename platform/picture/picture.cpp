// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/picture.h"

#include "platform/picture/dib.h"
#include "platform/picture/file_bytes.h"
#include "platform/picture/icon.h"
#include "platform/picture/metafile.h"
#include "platform/picture/qt_reader.h"

#include <QPainter>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kestrelle::picture {

Picture Picture::fromImage(QImage image, Format format, int depth, bool knownOpaque) {
    Picture p;
    p.format_ = format;
    p.size_ = image.size();
    p.depth_ = depth;
    p.opaque_ = knownOpaque && !image.isNull();
    p.image_ = std::move(image);
    return p;
}

// A null metafile is accepted and gives an empty size, for which prepare() does nothing. The size
// is taken before the pointer is moved, and the depth stays 0.
Picture Picture::fromMetafile(std::shared_ptr<const Metafile> metafile) {
    Picture p;
    p.format_ = Format::Metafile;
    p.size_ = metafile ? metafile->naturalSize() : QSize();
    p.metafile_ = std::move(metafile);
    return p;
}

// Calling it again once a layer exists does nothing. If allocation or playback fails, no layer is
// kept and draw() goes on playing the records.
void Picture::prepare() {
    if (!metafile_ || prepared() || size_.isEmpty()) return;
    QImage layer(size_, QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull()) return;
    // A new QImage has uninitialised pixels, and whatever the metafile leaves unpainted must stay
    // transparent.
    layer.fill(Qt::transparent);
    QPainter painter(&layer);
    bool readsDestination = false;
    const bool complete = metafile_->play(painter, QRectF(QPointF(0, 0), QSizeF(size_)), &readsDestination);
    // The painter has to let go of the image before it is moved into layer_.
    painter.end();
    if (complete && !readsDestination) layer_ = std::move(layer);
}

void Picture::draw(QPainter& painter, const QRect& target) const {
    if (target.isEmpty()) return;
    // The layer serves its exact size alone; at another size the records are played again rather
    // than the pixels stretched.
    if (metafile_ && prepared() && target.size() == layer_.size()) {
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(target.topLeft(), layer_);
        painter.restore();
        return;
    }
    if (metafile_) {
        painter.save();
        // Confines the playback to the box, whatever coordinates the records use, and keeps the
        // caller's own clip in force.
        painter.setClipRect(target, Qt::IntersectClip);
        (void)metafile_->play(painter, QRectF(target));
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
    // A requested size counts for metafiles alone: a 32 x 32 icon asked for at 64 x 64 still comes
    // out 32 x 32.
    const QSize out = isMetafile() && !size.isEmpty() ? size : size_;
    if (out.isEmpty()) return {};
    QImage image(out, QImage::Format_RGB32);
    if (image.isNull()) return {};
    // Fills everything first, since transparent parts of the picture let the background show
    // through.
    image.fill(background);
    QPainter painter(&image);
    draw(painter, QRect(QPoint(0, 0), out));
    painter.end();
    return image;
}

namespace {

Format formatOf(qt_reader::Kind kind) {
    switch (kind) {
        case qt_reader::Kind::Png: return Format::Png;
        case qt_reader::Kind::Jpeg: return Format::Jpeg;
        case qt_reader::Kind::Gif: return Format::Gif;
        case qt_reader::Kind::WebP: return Format::WebP;
        case qt_reader::Kind::Tiff: return Format::Tiff;
    }
    return Format::Bitmap;
}

bool isBitmapFile(std::span<const std::uint8_t> bytes) { return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M'; }

// A bitmap file's bytes may still be arriving (`need`; `consumed` hears what
// is done with: see dib::Options); any other kind's are all there.
Result<Picture> decodeWith(std::span<const std::uint8_t> bytes, const Limits& limits, Readers readers,
                           const std::function<std::size_t(std::size_t)>& need,
                           const std::function<void(std::size_t, std::size_t)>& consumed) {
    if (isBitmapFile(bytes)) {
        auto d = dib::decode(bytes, {.mode = dib::Mode::File,
                                     .maxImageBytes = limits.maxImageBytes,
                                     .need = need,
                                     .consumed = consumed});
        if (!d) return d.error();
        return Picture::fromImage(std::move(d->image), Format::Bitmap, d->depth, d->opaque);
    }
    if (Metafile::looksLikeMetafile(bytes)) {
        auto mf = Metafile::parse(bytes, limits);
        if (!mf) return mf.error();
        return Picture::fromMetafile(std::move(*mf));
    }
    if (icon::looksLikeIcon(bytes)) {
        auto d = icon::decode(bytes, limits.maxImageBytes);
        if (!d) return d.error();
        return Picture::fromImage(std::move(d->image), Format::Icon, d->depth);
    }
    if (dib::looksLikePackedDib(bytes)) {
        auto d = dib::decode(bytes, {.mode = dib::Mode::Packed, .maxImageBytes = limits.maxImageBytes, .consumed = consumed});
        if (!d) return d.error();
        return Picture::fromImage(std::move(d->image), Format::Bitmap, d->depth, d->opaque);
    }
    // Only what no classic decoder claims: a file the classic formats read
    // reads the same, whatever the readers.
    if (const auto kind = qt_reader::sniff(bytes)) {
        if (readers == Readers::Classic)
            return makeError(std::string("not a bitmap, icon or metafile but ") + qt_reader::name(*kind) +
                             ", which only Qt's readers read");
        auto d = qt_reader::decode(bytes, *kind, limits.maxImageBytes);
        if (!d) return d.error();
        return Picture::fromImage(std::move(d->image), formatOf(*kind), d->depth);
    }
    return makeError("not a bitmap, icon or metafile");
}

// The limits a file is loaded under: given, or this machine's, read when
// first asked for (reading them takes about 40 µs of /proc files, more than
// the whole load of a small icon).
class LoadLimits {
public:
    LoadLimits() = default;
    explicit LoadLimits(const Limits& given) : limits_(given) {}
    const Limits& get() {
        if (!limits_) limits_ = Limits::forThisMachine();
        return *limits_;
    }

private:
    std::optional<Limits> limits_;
};

// An icon whose entry shown decodes to at most this many bytes (256 x 256)
// is decoded without the machine's limits: so small an image is allowed
// whatever they are, short of a machine without a megabyte to spare.
constexpr std::uint64_t kSmallIconBytes = 256 * 256 * 4;

// The directory, the head of each entry and the entry shown, each read as
// it is asked for.
Result<Picture> loadIcon(FileBytes& content, LoadLimits& limits) {
    const icon::Need need = [&content](std::size_t offset, std::size_t length) { return content.needRange(offset, length); };
    auto entries = icon::readDirectory(content.bytes(), need);
    if (!entries) return entries.error();
    const icon::Entry& shown = (*entries)[icon::bestEntry(*entries)];
    const std::uint64_t imageBytes =
        std::uint64_t{static_cast<unsigned>(shown.size.width())} * static_cast<unsigned>(shown.size.height()) * 4;
    const std::uint64_t maxImageBytes = imageBytes <= kSmallIconBytes ? kMaxImageBytes : limits.get().maxImageBytes;
    auto d = icon::decodeEntry(content.bytes(), shown, maxImageBytes, need);
    if (!d) return d.error();
    return Picture::fromImage(std::move(d->image), Format::Icon, d->depth);
}

// A file's failure to be read, else the decoder's, named with the file.
Result<Picture> named(const std::filesystem::path& file, const FileBytes& content, Result<Picture> picture) {
    if (content.failure()) return *content.failure();
    if (!picture) return makeError(file.string() + ": " + picture.error().message);
    return picture;
}

// A bitmap is read as it is decoded, an icon as far as it is needed;
// anything else is read whole first.
Result<Picture> loadFrom(const std::filesystem::path& file, LoadLimits limits, Readers readers) {
    auto opened = FileBytes::open(file, kMaxFileBytes);
    if (!opened) return opened.error();
    FileBytes& content = *opened;
    const std::span<const std::uint8_t> head = content.bytes().first(content.arrived());
    const bool bitmap = isBitmapFile(head);
    if (!bitmap && !Metafile::looksLikeMetafile(head) && icon::looksLikeIcon(head))
        return named(file, content, loadIcon(content, limits));
    if (!bitmap && content.need(content.bytes().size()) < content.bytes().size()) return *content.failure();
    return named(file, content,
                 decodeWith(
                     content.bytes(), limits.get(), readers, [&content](std::size_t end) { return content.need(end); },
                     [&content](std::size_t offset, std::size_t length) { content.release(offset, length); }));
}

}  // namespace

Result<Picture> decode(std::span<const std::uint8_t> bytes, const Limits& limits, Readers readers) {
    return decodeWith(bytes, limits, readers, {}, {});
}

Result<Picture> loadFile(const std::filesystem::path& file, Readers readers) { return loadFrom(file, LoadLimits(), readers); }

Result<Picture> loadFile(const std::filesystem::path& file, const Limits& limits, Readers readers) {
    return loadFrom(file, LoadLimits(limits), readers);
}

}  // namespace kestrelle::picture
