// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wallpaper/screen_picture.h"

#include "platform/common/atomic_file.h"
#include "platform/wallpaper/placement.h"
#include "platform/wallpaper/root_picture.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <system_error>

namespace kestrelle::wallpaper {
namespace {

std::filesystem::path pictureName(const std::filesystem::path& bitmap, const std::string& tag, char which) {
    return bitmap.parent_path() /
           (bitmap.stem().string() + "-screen-" + (tag.empty() ? std::string() : tag + "-") + which + ".png");
}

std::filesystem::file_time_type writtenAt(const std::filesystem::path& file) {
    std::error_code error;
    auto time = std::filesystem::last_write_time(file, error);
    return error ? std::filesystem::file_time_type::min() : time;
}

}  // namespace

Result<std::filesystem::path> writeScreenPicture(const WallpaperRequest& request, const ScreenLayout& layout,
                                                 const std::string& tag) {
    if (layout.size.isEmpty()) return makeError("The screen has no size to compose the wallpaper for");
    QImageReader reader(QFile::decodeName(QByteArray::fromStdString(request.file.string())));
    const QImage picture = reader.read();
    if (picture.isNull()) {
        return makeError("The wallpaper file " + request.file.string() + " cannot be read as a picture: " +
                         reader.errorString().toStdString());
    }
    std::vector<QRect> monitors;
    for (const auto& monitor : layout.monitors) monitors.push_back(monitor.rect);
    const QImage screen =
        composeRootPicture(picture, layout.size, monitors, request.tiled, request.color, request.scaling);

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!screen.save(&buffer, "PNG")) return makeError("The screen picture could not be encoded as PNG");

    const auto a = pictureName(request.file, tag, 'a');
    const auto b = pictureName(request.file, tag, 'b');
    // The older of the two (or the one that does not exist) is free.
    const auto target = writtenAt(a) <= writtenAt(b) ? a : b;
    if (auto written = replaceFile(target, std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
        !written) {
        return makeError("The screen picture " + target.string() + " could not be written: " +
                         written.error().message);
    }
    return target;
}

QSize largestMonitor(const ScreenLayout& layout) {
    if (layout.monitors.empty()) return layout.size;
    QSize size;
    for (const auto& monitor : layout.monitors) size = size.expandedTo(monitor.rect.size());
    return size;
}

QSize scaledArea(const ScreenLayout& layout, WallpaperScaling scaling) {
    std::vector<QRect> monitors;
    for (const auto& monitor : layout.monitors) monitors.push_back(monitor.rect);
    if (monitors.empty()) monitors.push_back(QRect(QPoint(0, 0), layout.size));
    return wallpaper::scaledArea(monitors, scaling);
}

void removeOtherScreenPicture(const std::filesystem::path& kept) {
    std::string name = kept.filename().string();
    if (name.size() < 5) return;
    char& which = name[name.size() - 5];  // "...-a.png"
    if (which != 'a' && which != 'b') return;
    which = which == 'a' ? 'b' : 'a';
    std::error_code ignored;
    std::filesystem::remove(kept.parent_path() / name, ignored);
}

}  // namespace kestrelle::wallpaper
