// SPDX-License-Identifier: GPL-3.0-or-later
// The tool the desktop conformance scripts drive:
//
//   install PICTURE TILED "R G B"
//       does what "Change Kestrelle" does after writing the bitmap: the
//       picture is copied as RIZOZIRE.BMP into the Windows directory, WIN.INI
//       gets the colour and TileWallPaper, and SystemParametersInfo sets the
//       wallpaper on the session's desktop (the real host, as the program
//       uses it). Exit 0 on success; 1 with the reason the user would read.
//   check SCREENSHOT PICTURE TILED "R G B" [X Y W H]
//       compares a screenshot with what the desktop should show: the picture
//       tiled from the top-left corner, or centred on the colour, over the
//       whole screen or the given rectangle. Exit 0 when every pixel is
//       right; 1 with the first wrong pixels and their count.
//   sway-include FILE...
//       prints the include file the sway adapter writes for these pictures,
//       each shown centred on every output, for sway's own parser to read.

#include "platform/files/dos_path.h"
#include "platform/forms/runtime.h"
#include "platform/host/real_host.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/windows_directory.h"
#include "platform/user/system_parameters.h"
#include "platform/wallpaper/sway_adapter.h"

#include <QApplication>
#include <QFile>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// The real host, with each message box written to standard error instead
// of waiting for a click.
class ToolHost : public kestrelle::RealHost {
public:
    kestrelle::MessageAnswer messageBox(const kestrelle::MessageBoxRequest& request) override {
        std::cerr << request.caption << ": " << request.text << "\n";
        shown = true;
        return kestrelle::MessageAnswer::Ok;
    }
    bool shown = false;
};

QRgb parseColour(const std::string& text) {
    std::istringstream in(text);
    int r = 0, g = 0, b = 0;
    in >> r >> g >> b;
    return qRgb(r, g, b);
}

int install(const std::string& picture, bool tiled, const std::string& colour) {
    auto host = std::make_unique<ToolHost>();
    ToolHost* tool = host.get();
    kestrelle::setHost(std::move(host));
    kestrelle::forms::initialiseRuntime();

    const std::string folder = kestrelle::windowsDirectory();
    const std::string bitmap = kestrelle::dos::join(folder, "RIZOZIRE.BMP");
    const auto windows = kestrelle::windowsDirectoryHostPath();
    if (!windows) {
        std::cerr << "no Windows directory: " << windows.error().message << "\n";
        return 2;
    }
    const auto target = *windows / "RIZOZIRE.BMP";
    QFile::remove(QString::fromStdString(target.string()));
    if (!QFile::copy(QString::fromStdString(picture), QString::fromStdString(target.string()))) {
        std::cerr << "cannot copy " << picture << " to " << target << "\n";
        return 2;
    }
    kestrelle::WriteProfileString("colors", "Background", colour);
    kestrelle::WriteProfileString("Desktop", "TileWallPaper", tiled ? "1" : "0");
    const kestrelle::Status done = kestrelle::systemParametersInfo(kestrelle::SPI_SETDESKWALLPAPER, 0, bitmap,
                                                                   kestrelle::SPIF_UPDATEINIFILE);
    if (!done || tool->shown) {
        std::cerr << "SystemParametersInfo failed" << (done ? "" : ": " + done.error().message) << "\n";
        return 1;
    }
    std::cout << "installed " << target.string() << "\n";
    return 0;
}

int check(const std::string& shotFile, const std::string& pictureFile, bool tiled, const std::string& colour,
          QRect area) {
    const QImage shot = QImage(QString::fromStdString(shotFile)).convertToFormat(QImage::Format_RGB32);
    const QImage picture = QImage(QString::fromStdString(pictureFile)).convertToFormat(QImage::Format_RGB32);
    if (shot.isNull() || picture.isNull()) {
        std::cerr << "cannot read " << (shot.isNull() ? shotFile : pictureFile) << "\n";
        return 2;
    }
    if (area.isNull()) area = shot.rect();
    area &= shot.rect();
    const QRgb background = parseColour(colour);
    const QPoint corner((shot.width() - picture.width()) / 2, (shot.height() - picture.height()) / 2);
    long wrong = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            QRgb expected = background;
            if (tiled) {
                expected = picture.pixel(x % picture.width(), y % picture.height());
            } else if (QRect(corner, picture.size()).contains(x, y)) {
                expected = picture.pixel(QPoint(x, y) - corner);
            }
            const QRgb got = shot.pixel(x, y) & 0xFFFFFF;
            if (got == (expected & 0xFFFFFF)) continue;
            if (++wrong <= 5) {
                std::fprintf(stderr, "at %d,%d: #%06X instead of #%06X\n", x, y, got, expected & 0xFFFFFF);
            }
        }
    }
    if (wrong) {
        std::cerr << wrong << " of " << static_cast<long>(area.width()) * area.height() << " pixels differ in "
                  << shotFile << "\n";
        return 1;
    }
    return 0;
}

int swayInclude(int count, char** files) {
    std::vector<kestrelle::wallpaper::SwayBackground> backgrounds;
    for (int i = 0; i < count; ++i) backgrounds.push_back({"*", files[i], "center", "#000000"});
    const auto text = kestrelle::wallpaper::swayIncludeText(backgrounds);
    if (!text) {
        std::cerr << text.error().message << "\n";
        return 1;
    }
    std::cout << *text;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The tool's own windows (none) need no display; the wallpaper goes to
    // the session that DISPLAY, WAYLAND_DISPLAY and the rest name.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "install" && argc == 5) return install(argv[2], std::string(argv[3]) == "1", argv[4]);
    if (command == "check" && (argc == 6 || argc == 10)) {
        QRect area;
        if (argc == 10) area = QRect(std::atoi(argv[6]), std::atoi(argv[7]), std::atoi(argv[8]), std::atoi(argv[9]));
        return check(argv[2], argv[3], std::string(argv[4]) == "1", argv[5], area);
    }
    if (command == "sway-include") return swayInclude(argc - 2, argv + 2);
    std::cerr << "usage: " << argv[0] << " install PICTURE TILED \"R G B\"\n"
              << "       " << argv[0] << " check SCREENSHOT PICTURE TILED \"R G B\" [X Y W H]\n"
              << "       " << argv[0] << " sway-include FILE...\n";
    return 2;
}
