// SPDX-License-Identifier: GPL-3.0-or-later
// kestrelle-picture: the picture engine from the command line.
//   kestrelle-picture info FILE
//   kestrelle-picture convert FILE OUT.bmp|OUT.png [WIDTHxHEIGHT]
// convert renders the picture as a picture box shows it: raster pictures at
// their natural size, a metafile at the size given (else its natural size),
// over the picture box's background 0xC0C0C0, which shows through icon masks,
// transparent pixels and whatever a metafile leaves undrawn. The tool reads
// the formats the program reads: with masks in WIN.INI's [Kestrelle]
// ExtraPictures, PNG, JPEG, GIF, WebP and TIFF as well.
#include "platform/files/masks.h"
#include "platform/host/real_host.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/windows_folder.h"
#include "platform/picture/picture.h"

#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr QRgb kBackground = 0xFFC0C0C0;

int usage() {
    std::fputs("usage: kestrelle-picture info FILE\n"
               "       kestrelle-picture convert FILE OUT.bmp|OUT.png [WIDTHxHEIGHT]\n",
               stderr);
    return 2;
}

const char* formatName(kestrelle::picture::Format f) {
    switch (f) {
        case kestrelle::picture::Format::Bitmap: return "bitmap";
        case kestrelle::picture::Format::Icon: return "icon";
        case kestrelle::picture::Format::Metafile: return "metafile";
        case kestrelle::picture::Format::Png: return "png";
        case kestrelle::picture::Format::Jpeg: return "jpeg";
        case kestrelle::picture::Format::Gif: return "gif";
        case kestrelle::picture::Format::WebP: return "webp";
        case kestrelle::picture::Format::Tiff: return "tiff";
    }
    return "?";
}

bool parseSize(const std::string& text, QSize& size) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X')) return false;
    if (w <= 0 || h <= 0 || w > 32767 || h > 32767) return false;
    size = QSize(w, h);
    return true;
}

bool endsWith(const std::string& s, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    if (s.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i]) return false;
    return true;
}

// Qt's readers too when WIN.INI in the Windows directory asks for extra
// pictures, as the program does. Read where the program keeps WIN.INI,
// without creating the folder.
kestrelle::picture::Readers readersOfTheProgram() {
    kestrelle::setHost(std::make_unique<kestrelle::RealHost>());
    const auto folder = kestrelle::windowsFolderLocation(kestrelle::host());
    if (!folder) return kestrelle::picture::Readers::Classic;
    const std::string extra = kestrelle::iniString(*folder / "WIN.INI", "Kestrelle", "ExtraPictures", "");
    return kestrelle::masks::normalised(extra).empty() ? kestrelle::picture::Readers::Classic
                                                       : kestrelle::picture::Readers::WithQt;
}

// The picture as a picture box shows it. A raster picture at its natural
// size is composed over the background in its own pixels, a band of rows at
// a time, rather than into a second image: the tool's peak is then the
// decoded picture, as the program's is while it loads.
QImage rendered(kestrelle::picture::Picture picture, QSize size) {
    if (picture.isMetafile() || (!size.isEmpty() && size != picture.naturalSize())) return picture.render(size, kBackground);
    QImage image = picture.image();
    picture = {};  // the image's pixels are its own now
    if (image.isNull()) return {};
    if (image.format() == QImage::Format_RGB32) return image;
    image.convertTo(QImage::Format_ARGB32);
    constexpr int kBand = 64;
    for (int top = 0; top < image.height(); top += kBand) {
        const int rows = std::min(kBand, image.height() - top);
        const QImage band = image.copy(0, top, image.width(), rows);
        QImage target(image.scanLine(top), image.width(), rows, image.bytesPerLine(), QImage::Format_RGB32);
        target.fill(kBackground);
        QPainter painter(&target);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(0, 0, band);
    }
    image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);  // fonts, for metafile text
    const QStringList args = app.arguments();
    if (args.size() < 3) return usage();
    const std::string command = args[1].toStdString();
    const std::string file = args[2].toStdString();
    const kestrelle::picture::Readers readers = readersOfTheProgram();

    if (command == "info" && args.size() == 3) {
        auto picture = kestrelle::picture::loadFile(file, readers);
        if (!picture) {
            std::fprintf(stderr, "kestrelle-picture: %s\n", picture.error().message.c_str());
            return 1;
        }
        std::printf("format: %s\nsize: %dx%d\ndepth: %d\n", formatName(picture->format()), picture->naturalSize().width(),
                    picture->naturalSize().height(), picture->depth());
        return 0;
    }
    if (command == "convert" && (args.size() == 4 || args.size() == 5)) {
        const std::string out = args[3].toStdString();
        const bool png = endsWith(out, ".png");
        if (!png && !endsWith(out, ".bmp")) {
            std::fprintf(stderr, "kestrelle-picture: %s: the output must end in .bmp or .png\n", out.c_str());
            return 2;
        }
        QSize size;
        if (args.size() == 5 && !parseSize(args[4].toStdString(), size)) {
            std::fprintf(stderr, "kestrelle-picture: %s: expected WIDTHxHEIGHT\n", args[4].toStdString().c_str());
            return 2;
        }
        auto picture = kestrelle::picture::loadFile(file, readers);
        if (!picture) {
            std::fprintf(stderr, "kestrelle-picture: %s\n", picture.error().message.c_str());
            return 1;
        }
        const QImage image = rendered(std::move(*picture), size);
        if (image.isNull()) {
            std::fprintf(stderr, "kestrelle-picture: %s: nothing to render\n", file.c_str());
            return 1;
        }
        if (png) {
            QImageWriter writer(QString::fromStdString(out), "png");
            if (!writer.write(image)) {
                std::fprintf(stderr, "kestrelle-picture: %s: %s\n", out.c_str(), writer.errorString().toStdString().c_str());
                return 1;
            }
            return 0;
        }
        const kestrelle::Status written = kestrelle::picture::writeBitmapFile(image, out);
        if (!written) {
            std::fprintf(stderr, "kestrelle-picture: %s\n", written.error().message.c_str());
            return 1;
        }
        return 0;
    }
    return usage();
}
