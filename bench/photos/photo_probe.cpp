// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures and the floor for photo_preview_under_x.sh.
//
//   photo_probe make FOLDER
//       Writes photo.jpg (6000 x 4000, a photograph-like picture at quality
//       90), turned.jpg (the same with EXIF orientation 6) and a.bmp (48 x 32).
//   photo_probe colours FILE X,Y...
//       Prints, as RRGGBB, the pixels of FILE at those points as the engine
//       decodes it with Qt's readers on: what the viewer must show there.
//   photo_probe decode FILE [TIMES] [reuse]
//       Reads and decodes FILE with QImageReader, its orientation applied,
//       TIMES times (1 by default), letting each picture go before the next,
//       and prints the milliseconds each took: Qt's own decode of the file,
//       the floor the click is held against. With "reuse", each decode after
//       the first is made into the image of the one before
//       (QImageReader::read(QImage*)), so that it allocates nothing. Qt's
//       allocation limit is lifted: the program's own limits are larger.
//   photo_probe decodefill FILE W H [TIMES]
//       The same decode, then Qt's smooth scale of the picture to fill a
//       W x H screen (as small as covers it, the rest cut off): the floor
//       of an installation as fill.
//   photo_probe viewcolours FILE PLACEMENT W H X,Y...
//       What a W x H viewer shows at those points in PLACEMENT (centre, fit
//       or fill), the picture box framed as the program starts: RRGGBB each.
//   photo_probe rootcolours FILE W H X,Y...
//       What a W x H root window shows at those points once the picture is
//       installed as fill: written no larger than the screen shows it,
//       composed for the screen, as the program does.
#include "platform/picture/picture.h"
#include "platform/wallpaper/placement.h"
#include "tests/formats/photo_fixtures.h"

#include <cmath>

#include <QGuiApplication>
#include <QImageReader>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

namespace photos = kestrelle::testing::photos;
using Clock = std::chrono::steady_clock;

int make(const std::string& folder) {
    const QByteArray jpeg = photos::encoded(photos::noisyGradient({6000, 4000}, 24), "jpeg", 90);
    photos::writeFile(folder + "/photo.jpg", jpeg);
    photos::writeFile(folder + "/turned.jpg", photos::withExifOrientation(jpeg, 6));
    QImage small(48, 32, QImage::Format_RGB32);
    small.fill(qRgb(0x20, 0xA0, 0x40));
    return kestrelle::picture::writeBitmapFile(small, folder + "/a.bmp").ok() ? 0 : 1;
}

int colours(int argc, char** argv) {
    auto picture = kestrelle::picture::loadFile(argv[2], kestrelle::picture::Readers::WithQt);
    if (!picture) {
        std::fprintf(stderr, "photo_probe: %s\n", picture.error().message.c_str());
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        int x = 0, y = 0;
        if (std::sscanf(argv[i], "%d,%d", &x, &y) != 2) return 2;
        const QRgb c = picture->image().pixel(x, y);
        std::printf("%02X%02X%02X%s", qRed(c), qGreen(c), qBlue(c), i + 1 < argc ? " " : "\n");
    }
    return 0;
}

int decode(int argc, char** argv) {
    const int times = argc >= 4 ? std::atoi(argv[3]) : 1;
    const bool reuse = argc == 5 && std::string(argv[4]) == "reuse";
    if (argc == 5 && !reuse) return 2;
    QImageReader::setAllocationLimit(0);
    QImage image;
    for (int i = 0; i < times; ++i) {
        if (!reuse) image = QImage();
        const Clock::time_point start = Clock::now();
        QImageReader reader(QString::fromLocal8Bit(argv[2]));
        reader.setAutoTransform(true);
        const bool read = reader.read(&image);
        const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (!read) {
            std::fprintf(stderr, "photo_probe: %s\n", reader.errorString().toStdString().c_str());
            return 1;
        }
        std::printf("%.2f\n", elapsed);
    }
    return 0;
}

int decodeFill(int argc, char** argv) {
    const QSize screen(std::atoi(argv[3]), std::atoi(argv[4]));
    const int times = argc == 6 ? std::atoi(argv[5]) : 1;
    for (int i = 0; i < times; ++i) {
        const Clock::time_point start = Clock::now();
        QImageReader reader(QString::fromLocal8Bit(argv[2]));
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        if (image.isNull()) {
            std::fprintf(stderr, "photo_probe: %s\n", reader.errorString().toStdString().c_str());
            return 1;
        }
        const QSize filled = image.size().scaled(screen, Qt::KeepAspectRatioByExpanding);
        const QImage shown = image.scaled(filled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                 .copy(QRect(QPoint((filled.width() - screen.width()) / 2,
                                                    (filled.height() - screen.height()) / 2),
                                             screen));
        const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (shown.isNull()) return 1;
        std::printf("%.2f\n", elapsed);
    }
    return 0;
}

int printColours(const QImage& shown, int first, int argc, char** argv) {
    for (int i = first; i < argc; ++i) {
        int x = 0, y = 0;
        if (std::sscanf(argv[i], "%d,%d", &x, &y) != 2) return 2;
        const QRgb c = shown.pixel(x, y);
        std::printf("%02X%02X%02X%s", qRed(c), qGreen(c), qBlue(c), i + 1 < argc ? " " : "\n");
    }
    return 0;
}

int roundHalfEven(double value) { return static_cast<int>(std::nearbyint(value)); }

// The viewer as RenderDesktopPreview composes it on a black desktop (no
// WIN.INI colour), the framed box's interior one pixel in from its corner.
int viewColours(int argc, char** argv) {
    auto picture = kestrelle::picture::loadFile(argv[2], kestrelle::picture::Readers::WithQt);
    if (!picture) {
        std::fprintf(stderr, "photo_probe: %s\n", picture.error().message.c_str());
        return 1;
    }
    const std::string placement = argv[3];
    const QSize viewer(std::atoi(argv[4]), std::atoi(argv[5]));
    QImage shown(viewer, QImage::Format_RGB32);
    shown.fill(Qt::black);
    QImage image = picture->image().convertToFormat(QImage::Format_RGB32);
    QPoint corner;
    if (placement == "centre") {
        const int cx = roundHalfEven(viewer.width() / 2.0);
        const int cy = roundHalfEven(viewer.height() / 2.0);
        corner = QPoint(roundHalfEven(cx - image.width() / 2.0), roundHalfEven(cy - image.height() / 2.0));
    } else {
        const auto scaling = placement == "fit" ? kestrelle::WallpaperScaling::Fit : kestrelle::WallpaperScaling::Fill;
        const auto placed = kestrelle::wallpaper::placeScaled(image, viewer, scaling);
        image = placed.image;
        corner = placed.at;
    }
    for (int y = 0; y < viewer.height(); ++y) {
        for (int x = 0; x < viewer.width(); ++x) {
            const QPoint at = QPoint(x, y) - corner - QPoint(1, 1);
            if (image.rect().contains(at)) shown.setPixel(x, y, image.pixel(at));
        }
    }
    return printColours(shown, 6, argc, argv);
}

int rootColours(int argc, char** argv) {
    auto picture = kestrelle::picture::loadFile(argv[2], kestrelle::picture::Readers::WithQt);
    if (!picture) return 1;
    const QSize screen(std::atoi(argv[3]), std::atoi(argv[4]));
    using kestrelle::WallpaperScaling;
    const QImage written = kestrelle::wallpaper::pictureForScaling(picture->image(), screen, WallpaperScaling::Fill);
    const auto placed = kestrelle::wallpaper::placeScaled(written, screen, WallpaperScaling::Fill);
    return printColours(placed.image, 5, argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::string command = argc > 2 ? argv[1] : "";
    int status = 2;
    if (command == "make" && argc == 3) status = make(argv[2]);
    else if (command == "colours" && argc >= 4) status = colours(argc, argv);
    else if (command == "decode" && argc >= 3 && argc <= 5) status = decode(argc, argv);
    else if (command == "decodefill" && (argc == 5 || argc == 6)) status = decodeFill(argc, argv);
    else if (command == "viewcolours" && argc >= 7) status = viewColours(argc, argv);
    else if (command == "rootcolours" && argc >= 6) status = rootColours(argc, argv);
    if (status == 2)
        std::fprintf(stderr, "usage: photo_probe make FOLDER\n"
                             "       photo_probe colours FILE X,Y...\n"
                             "       photo_probe decode FILE [TIMES] [reuse]\n"
                             "       photo_probe decodefill FILE W H [TIMES]\n"
                             "       photo_probe viewcolours FILE centre|fit|fill W H X,Y...\n"
                             "       photo_probe rootcolours FILE W H X,Y...\n");
    return status;
}
