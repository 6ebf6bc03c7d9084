// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The picture engine: bitmaps, icons and metafiles loaded by their content
// (and, when asked, today's formats through Qt's readers), drawn the way a
// picture box shows them, and bitmaps written back.

#include "platform/common/result.h"
#include "platform/picture/limits.h"

#include <QImage>
#include <QRect>
#include <QRgb>
#include <QSize>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

class QPainter;

namespace kestrelle::picture {

// What the content was (by content, not by name).
enum class Format { Bitmap, Icon, Metafile, Png, Jpeg, Gif, WebP, Tiff };

// The decoders decode() tries: the classic formats alone, or after them
// PNG, JPEG, GIF, WebP and TIFF through Qt's image readers (qt_reader.h).
enum class Readers { Classic, WithQt };

class Metafile;

class Picture {
public:
    Picture() = default;

    Format format() const { return format_; }
    // Pixels; a metafile's from its placeable header at 96 dpi, else its window extent.
    QSize naturalSize() const { return size_; }
    // Bits per pixel of the source; 0 for a metafile.
    int depth() const { return depth_; }
    bool isMetafile() const { return format_ == Format::Metafile; }
    // Raster pictures: the decoded image, QImage::Format_ARGB32 (not premultiplied);
    // icons carry their AND mask as alpha 0. A picture of Qt's readers whose
    // format has no alpha channel is QImage::Format_RGB32. A metafile's is null.
    const QImage& image() const { return image_; }
    // Every pixel of image() is opaque, as its decoder knew without looking
    // (false says nothing: the image may still be opaque).
    bool knownOpaque() const { return opaque_; }
    const std::shared_ptr<const Metafile>& metafile() const { return metafile_; }

    // Draws the picture scaled to target: raster pictures with nearest
    // neighbour, a metafile played to fill the box (or its prepared layer,
    // at the natural size). Alpha is composed over what is under it.
    void draw(QPainter& painter, const QRect& target) const;
    // Plays a metafile once at its natural size into a layer of its own, so
    // that drawing it there later costs one image copy instead of a
    // playback. Needs fonts (a QGuiApplication), not the interface thread. A
    // metafile whose records read what is under them (XOR and the like) is
    // played each time instead, since its layer would depend on that.
    void prepare();
    bool prepared() const { return !layer_.isNull(); }
    // The picture as a picture box shows it over background: raster pictures
    // at their natural size, a metafile at size (its natural size when size is empty).
    QImage render(QSize size, QRgb background) const;

    static Picture fromImage(QImage image, Format format, int depth, bool knownOpaque = false);
    static Picture fromMetafile(std::shared_ptr<const Metafile> metafile);

private:
    Format format_ = Format::Bitmap;
    QSize size_;
    int depth_ = 0;
    bool opaque_ = false;
    QImage image_;
    std::shared_ptr<const Metafile> metafile_;
    QImage layer_;  // a metafile at its natural size over transparency, premultiplied
};

// Largest file loadFile() reads.
inline constexpr std::uintmax_t kMaxFileBytes = 512ull * 1024 * 1024;

// By content; the error message names the format and the fault. A picture
// beyond the limits is refused: a raster image larger than
// limits.maxImageBytes before it is allocated, a metafile whose playback at
// its natural size would cost more than limits.metafileWork. PNG, JPEG, GIF,
// WebP and TIFF are read only with Readers::WithQt.
Result<Picture> decode(std::span<const std::uint8_t> bytes, const Limits& limits = {},
                       Readers readers = Readers::Classic);
// Reads the file (bounded size) and decode()s it with the limits of this
// machine's memory (Limits::forThisMachine()). A bitmap file is read as it
// is decoded, its bytes' memory handed on as the rows are done with
// (file_bytes.h); any other file is read whole first.
Result<Picture> loadFile(const std::filesystem::path& file, Readers readers = Readers::Classic);
Result<Picture> loadFile(const std::filesystem::path& file, const Limits& limits, Readers readers = Readers::Classic);

// The image as a Windows bitmap file: 24-bit, BITMAPINFOHEADER, bottom-up.
// Alpha is dropped.
std::vector<std::uint8_t> encodeBitmap(const QImage& image);
// Writes encodeBitmap() through an atomic replace (temporary file in the
// same folder, flushed, renamed); on any failure returns the system's reason
// ("No space left on device") and leaves an existing file intact.
Status writeBitmapFile(const QImage& image, const std::filesystem::path& file);

}  // namespace kestrelle::picture
