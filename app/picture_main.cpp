// SPDX-License-Identifier: GPL-3.0-or-later
// kestrelle-picture: the picture engine from the command line.
//   kestrelle-picture info FILE
//   kestrelle-picture convert FILE OUT.bmp|OUT.png [WIDTHxHEIGHT]
// convert renders the picture as a picture box shows it: raster pictures at
// their natural size, a metafile at the size given (else its natural size;
// a size given for a raster picture is refused), over the picture box's
// background 0xC0C0C0, which shows through icon masks, transparent pixels
// and whatever a metafile leaves undrawn. The tool reads the formats the
// program reads: with masks in WIN.INI's [Kestrelle] ExtraPictures, PNG,
// JPEG, GIF, WebP and TIFF as well.
#include "app/help_text.h"
#include "app/quiet_start.h"
#include "platform/files/masks.h"
#include "platform/files/windows_folder.h"
#include "platform/kernel/profile.h"
#include "platform/picture/picture.h"
#include "platform/real_host/real_host.h"

#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr QRgb kBackground = 0xFFC0C0C0;
constexpr const char* kProgram = "kestrelle-picture";
constexpr int kLargestSide = 32767;

int failUsage(const std::string& message) { return kestrelle::cli::failUsage(kProgram, message); }

int fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
    return 1;
}

constexpr const char* kDescription =
    "Reads a bitmap, icon, metafile, RLE or DIB file with Kestrelle's picture engine,\n"
    "without a display; PNG, JPEG, GIF, WebP and TIFF too while WIN.INI's\n"
    "[Kestrelle] ExtraPictures holds file masks, as in the program.\n"
    "\n"
    "Commands:\n"
    "  info     print the picture's format, natural size and colour depth\n"
    "  convert  render the picture as a picture box shows it, on light grey, and\n"
    "           write it as a Windows bitmap or a PNG file by the output's ending;\n"
    "           WIDTHxHEIGHT (each from 1 to 32767) is the size a metafile is\n"
    "           drawn at; other pictures are drawn at their natural size";

constexpr const char* kMoreHelp = R"(
Exit status: 0 done, 1 the file is not a picture the engine reads or the
output cannot be written (the reason on standard error), 2 the command line
makes no sense.

Environment:
  KESTRELLE_WINDIR  the folder whose WIN.INI is read, as for kestrelle
)";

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

// WIDTHxHEIGHT, each side from 1 to 32767; otherwise the sentence that says
// what is wrong with it.
std::optional<std::string> parseSize(const std::string& text, QSize& size) {
    const std::string wanted = " is not a size: expected WIDTHxHEIGHT, such as 640x480, each from 1 to " +
                               std::to_string(kLargestSide);
    const auto x = text.find_first_of("xX");
    auto digits = [](const std::string& part) {
        return !part.empty() && part.size() <= 9 &&
               std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (x == std::string::npos || !digits(text.substr(0, x)) || !digits(text.substr(x + 1)))
        return "'" + text + "'" + wanted;
    const long w = std::stol(text.substr(0, x)), h = std::stol(text.substr(x + 1));
    if (w < 1 || h < 1 || w > kLargestSide || h > kLargestSide)
        return "'" + text + "': the width and the height must each be from 1 to " + std::to_string(kLargestSide);
    size = QSize(static_cast<int>(w), static_cast<int>(h));
    return std::nullopt;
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

struct Request {
    enum class Command { Info, Convert } command = Command::Info;
    std::string file, out;
    std::optional<QSize> size;
    bool png = false;
};

int info(const Request& request, kestrelle::picture::Readers readers) {
    auto picture = kestrelle::picture::loadFile(request.file, readers);
    if (!picture) return fail(picture.error().message);
    std::printf("format: %s\nsize: %dx%d\ndepth: %d\n", formatName(picture->format()), picture->naturalSize().width(),
                picture->naturalSize().height(), picture->depth());
    return 0;
}

int convert(const Request& request, kestrelle::picture::Readers readers) {
    auto picture = kestrelle::picture::loadFile(request.file, readers);
    if (!picture) return fail(picture.error().message);
    if (request.size && picture->format() != kestrelle::picture::Format::Metafile) {
        const QSize natural = picture->naturalSize();
        return failUsage(request.file + " is not a metafile (its format is " + formatName(picture->format()) +
                         "): it is drawn at its natural size, " + std::to_string(natural.width()) + "x" +
                         std::to_string(natural.height()) + ", and takes no size");
    }
    const QImage image = rendered(std::move(*picture), request.size.value_or(QSize()));
    if (image.isNull()) return fail(request.file + ": nothing to render");
    if (request.png) {
        QImageWriter writer(QString::fromStdString(request.out), "png");
        if (!writer.write(image)) return fail(request.out + ": " + writer.errorString().toStdString());
        return 0;
    }
    const kestrelle::Status written = kestrelle::picture::writeBitmapFile(image, request.out);
    if (!written) return fail(written.error().message);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const kestrelle::cli::ToolCommandLine line =
        kestrelle::cli::parseToolCommandLine(argc, argv, kProgram,
                                             {"kestrelle-picture info FILE",
                                              "kestrelle-picture convert FILE OUT.bmp|OUT.png [WIDTHxHEIGHT]",
                                              "kestrelle-picture -h|--help | -v|--version"},
                                             kDescription, kMoreHelp);
    if (line.done) return *line.done;
    const std::vector<std::string>& words = line.words;

    Request request;
    if (words.empty()) return failUsage("no command: info or convert");
    if (words[0] == "info") {
        if (words.size() != 2) return failUsage("info takes one FILE");
        request.file = words[1];
    } else if (words[0] == "convert") {
        if (words.size() != 3 && words.size() != 4)
            return failUsage("convert takes a FILE, an OUT.bmp or OUT.png and, for a metafile, a WIDTHxHEIGHT");
        request.command = Request::Command::Convert;
        request.file = words[1];
        request.out = words[2];
        request.png = endsWith(request.out, ".png");
        if (!request.png && !endsWith(request.out, ".bmp"))
            return failUsage(request.out + ": the output must end in .bmp or .png");
        if (words.size() == 4) {
            QSize size;
            if (auto wrong = parseSize(words[3], size)) return failUsage(*wrong);
            request.size = size;
        }
    } else {
        return failUsage("unknown command '" + words[0] + "': the commands are info and convert");
    }

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    std::optional<kestrelle::cli::WithoutRuntimeFolderWarning> quiet(std::in_place);
    QGuiApplication app(argc, argv);  // fonts, for metafile text
    quiet.reset();
    const kestrelle::picture::Readers readers = readersOfTheProgram();
    return request.command == Request::Command::Info ? info(request, readers) : convert(request, readers);
}
