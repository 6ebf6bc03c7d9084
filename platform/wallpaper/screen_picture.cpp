// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wallpaper/screen_picture.h"

#include "platform/common/atomic_file.h"
#include "platform/wallpaper/placement.h"
#include "platform/wallpaper/root_picture.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <system_error>

namespace kestrelle::wallpaper {
namespace {

// Turns a wallpaper request into PNG files beside the request's file: the compose functions read
// and place the picture, and the write functions encode the result and return its path. Files are
// named either as a pair ending in a or b, written in turn, or by a hash of their content; both
// leave the previous picture in place while a new one is written. The remove functions clear the
// leftovers, and belong after the desktop has taken the new path.
std::filesystem::path pictureName(const std::filesystem::path& bitmap, const std::string& tag, char which) {
    return bitmap.parent_path() /
           (bitmap.stem().string() + "-screen-" + (tag.empty() ? std::string() : tag + "-") + which + ".png");
}

// Any failure reads as the earliest possible time, so a missing file can be compared like an
// existing one.
std::filesystem::file_time_type writtenAt(const std::filesystem::path& file) {
    std::error_code error;
    auto time = std::filesystem::last_write_time(file, error);
    return error ? std::filesystem::file_time_type::min() : time;
}

}  // namespace

Result<QImage> readPicture(const std::filesystem::path& file) {
    // decodeName turns the path's native bytes into the QString that Qt encodes back when it opens
    // the file.
    QImageReader reader(QFile::decodeName(QByteArray::fromStdString(file.string())));
    const QImage picture = reader.read();
    if (picture.isNull()) {
        return makeError("The wallpaper file " + file.string() + " cannot be read as a picture: " +
                         reader.errorString().toStdString());
    }
    return picture;
}

// Each tag has a pair of its own, so pictures for different monitors do not replace each other.
// For "wall.bmp" and tag "1920x1080" the first call writes "wall-screen-1920x1080-a.png", since
// equal times choose a; the next finds b missing and writes that.
Result<std::filesystem::path> writeImagePicture(const QImage& screen, const std::filesystem::path& bitmap,
                                                const std::string& tag) {
    if (screen.isNull()) return makeError("No memory for the screen picture");
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Encoding into memory first means that a failure here leaves the files on disk untouched.
    if (!screen.save(&buffer, "PNG")) return makeError("The screen picture could not be encoded as PNG");

    const auto a = pictureName(bitmap, tag, 'a');
    const auto b = pictureName(bitmap, tag, 'b');
    // The older of the two (or the one that does not exist) is free.
    const auto target = writtenAt(a) <= writtenAt(b) ? a : b;
    if (auto written = replaceFile(target, std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
        !written) {
        return makeError("The screen picture " + target.string() + " could not be written: " +
                         written.error().message);
    }
    return target;
}

Result<QImage> composeScreenPicture(const WallpaperRequest& request, const ScreenLayout& layout) {
    if (layout.size.isEmpty()) return makeError("The screen has no size to compose the wallpaper for");
    auto picture = readPicture(request.file);
    if (!picture) return picture.error();
    std::vector<QRect> monitors;
    for (const auto& monitor : layout.monitors) monitors.push_back(monitor.rect);
    // Checked before composing, on the largest area in use, so an oversized result ends in a
    // message for the user and not in a huge allocation.
    if (auto fits = checkScaledSize(picture->size(), scaledArea(layout, request.scaling), request.scaling); !fits)
        return fits.error();
    QImage screen = composeRootPicture(*picture, layout.size, monitors, request.tiled, request.color, request.scaling);
    if (screen.isNull()) return makeError("No memory for the screen picture");
    return screen;
}

Result<std::filesystem::path> writeScreenPicture(const WallpaperRequest& request, const ScreenLayout& layout,
                                                 const std::string& tag) {
    auto screen = composeScreenPicture(request, layout);
    if (!screen) return screen.error();
    return writeImagePicture(*screen, request.file, tag);
}

// Makes a picture at least as large as the monitor, with the monitor's view exactly in its middle,
// so that showing it centred and unscaled gives the right placement.
Result<QImage> composeCanvasPicture(const WallpaperRequest& request, QSize monitor, QSize canvas) {
    if (monitor.isEmpty()) return makeError("The screen has no size to compose the wallpaper for");
    // A scaled placement depends on the monitor's own size, so the canvas is ignored and the
    // monitor stands as a screen without a monitor list.
    if (request.scaling != WallpaperScaling::None) return composeScreenPicture(request, {monitor, {}, 1, {}});
    auto picture = readPicture(request.file);
    if (!picture) return picture.error();
    QSize size = canvas.expandedTo(monitor);
    // An odd difference would put the monitor's corner on half a pixel, so that side grows by one:
    // canvas 1921 and monitor 1366 differ by 555, the width becomes 1922 and the corner lies at
    // 278.
    size += QSize((size.width() - monitor.width()) % 2, (size.height() - monitor.height()) % 2);
    const QPoint middle((size.width() - monitor.width()) / 2, (size.height() - monitor.height()) / 2);
    if (!request.tiled) {
        // With an even difference, centring on the canvas puts the picture on the same pixels as
        // centring on the monitor.
        QImage screen = composeRootPicture(*picture, size, {}, false, request.color);
        if (screen.isNull()) return makeError("No memory for the screen picture");
        return screen;
    }
    // Tiles from the middle monitor's corner: the canvas's own tiling
    // shifted back by that corner, whole tiles to every edge.
    const QImage source = picture->convertToFormat(QImage::Format_RGB32);
    const QSize tile = source.size();
    // The start lies at 0 or less than one tile before it. With the corner at 320 and tiles 256
    // wide, 320 % 256 is 64 and the start -192, so tiles begin at -192, 64 and 320, the corner
    // itself.
    const QPoint start(middle.x() % tile.width() - (middle.x() % tile.width() ? tile.width() : 0),
                       middle.y() % tile.height() - (middle.y() % tile.height() ? tile.height() : 0));
    QImage screen(size, QImage::Format_RGB32);
    if (screen.isNull()) return makeError("No memory for the screen picture");
    QPainter painter(&screen);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (int y = start.y(); y < size.height(); y += tile.height())
        for (int x = start.x(); x < size.width(); x += tile.width()) painter.drawImage(x, y, source);
    painter.end();
    return screen;
}

Result<std::filesystem::path> writeCanvasPicture(const WallpaperRequest& request, QSize monitor, QSize canvas,
                                                 const std::string& tag) {
    auto screen = composeCanvasPicture(request, monitor, canvas);
    if (!screen) return screen.error();
    return writeImagePicture(*screen, request.file, tag);
}

Result<std::filesystem::path> writePictureNamedByContent(const QImage& picture, const std::filesystem::path& bitmap) {
    if (picture.isNull()) return makeError("No memory for the screen picture");
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG")) return makeError("The screen picture could not be encoded as PNG");
    // The name keeps 16 hex digits of the hash of the PNG bytes: the same bytes give the same path
    // again, and a changed picture gets a new one.
    const QByteArray digest = QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex().left(16);
    const auto target = bitmap.parent_path() / (bitmap.stem().string() + "-screen-" + digest.toStdString() + ".png");
    if (auto written = replaceFile(target, std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
        !written) {
        return makeError("The screen picture " + target.string() + " could not be written: " +
                         written.error().message);
    }
    return target;
}

// `kept` must have "-screen-" in its name, as the paths returned by the write functions do. The
// prefix runs to the end of that mark, 8 characters long, so a and b pictures of the same stem are
// removed too.
void removeScreenPicturesBut(const std::filesystem::path& kept) {
    const std::string prefix = kept.filename().string().substr(0, kept.filename().string().find("-screen-") + 8);
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty loop, and nothing is
    // removed.
    for (const auto& entry : std::filesystem::directory_iterator(kept.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix) && name.ends_with(".png") && entry.path() != kept) {
            std::error_code ignored;
            std::filesystem::remove(entry.path(), ignored);
        }
    }
}

// An unknown largestMode is QSize's default of -1 by -1, which expandedTo leaves without effect.
QSize canvasSize(const ScreenLayout& layout) { return largestMonitor(layout).expandedTo(layout.largestMode); }

QSize largestMonitor(const ScreenLayout& layout) {
    if (layout.monitors.empty()) return layout.size;
    QSize size;
    // Width and height grow separately: 2560x1440 and 1080x1920 give 2560x1920, which covers both
    // though neither monitor has that size.
    for (const auto& monitor : layout.monitors) size = size.expandedTo(monitor.rect.size());
    return size;
}

QSize scaledArea(const ScreenLayout& layout, WallpaperScaling scaling) {
    std::vector<QRect> monitors;
    for (const auto& monitor : layout.monitors) monitors.push_back(monitor.rect);
    // The screen stands in for a missing monitor list, as it does in composeRootPicture, so the
    // size checked is the size composed.
    if (monitors.empty()) monitors.push_back(QRect(QPoint(0, 0), layout.size));
    return wallpaper::scaledArea(monitors, scaling);
}

void removeOtherScreenPicture(const std::filesystem::path& kept) {
    std::string name = kept.filename().string();
    // Shorter names would make the unsigned index below wrap round.
    if (name.size() < 5) return;
    char& which = name[name.size() - 5];  // "...-a.png"
    // A name without the pair's letter before ".png" has no partner, so nothing is removed.
    if (which != 'a' && which != 'b') return;
    which = which == 'a' ? 'b' : 'a';
    std::error_code ignored;
    std::filesystem::remove(kept.parent_path() / name, ignored);
}

}  // namespace kestrelle::wallpaper
