// SPDX-License-Identifier: GPL-3.0-or-later
// The tool the desktop conformance scripts drive:
//
//   install PICTURE PLACEMENT "R G B" [--hold]
//       does what "Change Kestrelle" does after writing the bitmap: the
//       picture is copied as RIZOZIRE.BMP into the Windows directory, WIN.INI
//       gets the colour and the placement, and SystemParametersInfo sets the
//       wallpaper on the session's desktop (the real host, as the program
//       uses it). PLACEMENT is 0 or 1 (TileWallPaper alone, WIN.INI without
//       WallpaperStyle, as the classic program leaves it) or one of centre,
//       tile, fit, fill, stretch, span (WallpaperStyle written too). Exit 0
//       on success; 1 with the reason the user would read. With --hold the
//       tool stays, as the program stays open, on the X display, until it is
//       ended; it prints "installed" once the wallpaper is set.
//   check SCREENSHOT PICTURE PLACEMENT "R G B" [X Y W H] [OPTIONS]
//       compares a screenshot with what the desktop should show: the
//       reference composition of the picture in that placement on the
//       colour, over the whole screen or the given rectangle. Exit 0 when
//       every pixel is right; 1 with the first wrong pixels and their count.
//       OPTIONS:
//         --monitors WxH+X+Y,...   the monitors of the screen (default: one,
//                                  the whole screenshot)
//         --any-phase              tiles may start anywhere, not only at the
//                                  corner, as long as they cover the area
//       A centred picture may lie half a pixel either way when the monitor
//       and the picture differ in parity (desktops round it each their own
//       way). A scaled picture is compared away from the edges of its flat
//       areas, where the desktops' filters differ from Qt's, within 32 of
//       each colour channel.
//   sway-include FILE...
//       prints the include file the sway adapter writes for these pictures,
//       each shown centred on every output, for sway's own parser to read.

#include "platform/files/dos_path.h"
#include "platform/forms/runtime.h"
#include "platform/real_host/real_host.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/windows_directory.h"
#include "platform/user/system_parameters.h"
#include "platform/user/wallpaper_style.h"
#include "platform/wallpaper/root_picture.h"
#include "platform/wallpaper/sway_adapter.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using kestrelle::WallpaperScaling;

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

struct Placement {
    bool tiled = false;
    WallpaperScaling scaling = WallpaperScaling::None;
    bool classicOnly = false;  // "0" or "1": no WallpaperStyle in WIN.INI
};

std::optional<Placement> parsePlacement(const std::string& text) {
    if (text == "0" || text == "1") return Placement{text == "1", WallpaperScaling::None, true};
    if (text == "centre") return Placement{false, WallpaperScaling::None, false};
    if (text == "tile") return Placement{true, WallpaperScaling::None, false};
    if (text == "fit") return Placement{false, WallpaperScaling::Fit, false};
    if (text == "fill") return Placement{false, WallpaperScaling::Fill, false};
    if (text == "stretch") return Placement{false, WallpaperScaling::Stretch, false};
    if (text == "span") return Placement{false, WallpaperScaling::Span, false};
    return std::nullopt;
}

QRgb parseColour(const std::string& text) {
    std::istringstream in(text);
    int r = 0, g = 0, b = 0;
    in >> r >> g >> b;
    return qRgb(r, g, b);
}

int install(const std::string& picture, const Placement& placement, const std::string& colour, bool hold) {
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
    kestrelle::WriteProfileString("Desktop", "TileWallPaper", placement.tiled ? "1" : "0");
    if (placement.classicOnly) {
        (void)kestrelle::removeProfileString("Desktop", "WallpaperStyle");
    } else {
        kestrelle::WriteProfileString("Desktop", "WallpaperStyle", kestrelle::wallpaperStyleValue(placement.scaling));
    }
    const kestrelle::Status done = kestrelle::systemParametersInfo(kestrelle::SPI_SETDESKWALLPAPER, 0, bitmap,
                                                                   kestrelle::SPIF_UPDATEINIFILE);
    if (!done || tool->shown) {
        std::cerr << "SystemParametersInfo failed" << (done ? "" : ": " + done.error().message) << "\n";
        return 1;
    }
    std::cout << "installed " << target.string() << std::endl;
    return hold ? QApplication::exec() : 0;
}

// "WxH+X+Y,WxH+X+Y".
std::vector<QRect> parseMonitors(const QString& text) {
    std::vector<QRect> monitors;
    static const QRegularExpression one(QStringLiteral("^(\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)$"));
    for (const QString& part : text.split(',', Qt::SkipEmptyParts)) {
        const auto match = one.match(part);
        if (!match.hasMatch()) return {};
        monitors.emplace_back(match.captured(3).toInt(), match.captured(4).toInt(), match.captured(1).toInt(),
                              match.captured(2).toInt());
    }
    return monitors;
}

// Whether the reference is one flat colour within `radius` of the pixel:
// away from the edges of its areas and of the screen (where a scaled
// picture's edge meets what lies outside it), where every scaler agrees.
bool flatAround(const QImage& reference, int x, int y, int radius) {
    if (!QRect(radius, radius, reference.width() - 2 * radius, reference.height() - 2 * radius).contains(x, y))
        return false;
    const QRgb centre = reference.pixel(x, y);
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            if (reference.pixel(x + dx, y + dy) != centre) return false;
        }
    }
    return true;
}

bool close(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

struct Comparison {
    long wrong = 0;
    std::vector<std::string> first;
};

Comparison compare(const QImage& shot, const QImage& reference, QRect area, const std::vector<QRect>& monitors,
                   bool scaled, int radius) {
    Comparison result;
    auto seen = [&](int x, int y) {
        return std::any_of(monitors.begin(), monitors.end(), [&](const QRect& m) { return m.contains(x, y); });
    };
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!seen(x, y)) continue;
            const QRgb got = shot.pixel(x, y) & 0xFFFFFF;
            const QRgb expected = reference.pixel(x, y) & 0xFFFFFF;
            if (got == expected) continue;
            if (scaled && (!flatAround(reference, x, y, radius) || close(got, expected, 32))) continue;
            if (result.first.size() < 5) {
                char line[96];
                std::snprintf(line, sizeof line, "at %d,%d: #%06X instead of #%06X", x, y, got, expected);
                result.first.push_back(line);
            }
            ++result.wrong;
        }
    }
    return result;
}

int floorHalf(int d) { return d >= 0 ? d / 2 : -((-d + 1) / 2); }
int wrapped(int value, int period) { return ((value % period) + period) % period; }

// A centred reference with each monitor's corner rounded down, or up where
// the monitor and the picture differ in parity.
QImage centredReference(const QImage& picture, QSize screen, const std::vector<QRect>& monitors, QRgb colour,
                        bool upX, bool upY) {
    QImage reference(screen, QImage::Format_RGB32);
    reference.fill(colour);
    for (const QRect& monitor : monitors) {
        const int dx = monitor.width() - picture.width();
        const int dy = monitor.height() - picture.height();
        const QPoint corner(monitor.x() + floorHalf(dx) + (upX && (dx & 1) ? 1 : 0),
                            monitor.y() + floorHalf(dy) + (upY && (dy & 1) ? 1 : 0));
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QPoint at = corner + QPoint(x, y);
                if (monitor.contains(at)) reference.setPixel(at, picture.pixel(x, y));
            }
        }
    }
    return reference;
}

// Tiles starting wherever the area's top-left corner says: the phase whose
// first rows and columns match the screenshot there; null when none does.
QImage tiledFromAnyPhase(const QImage& shot, const QImage& picture, QRect area) {
    const int tw = picture.width();
    const int th = picture.height();
    const int probe = 12;
    for (int oy = 0; oy < th; ++oy) {
        for (int ox = 0; ox < tw; ++ox) {
            bool matches = true;
            for (int j = 0; j < probe && matches && j < area.height(); ++j)
                for (int i = 0; i < probe && matches && i < area.width(); ++i)
                    matches = (shot.pixel(area.left() + i, area.top() + j) & 0xFFFFFF) ==
                              (picture.pixel(wrapped(ox + i, tw), wrapped(oy + j, th)) & 0xFFFFFF);
            if (!matches) continue;
            QImage reference(shot.size(), QImage::Format_RGB32);
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    reference.setPixel(x, y, picture.pixel(wrapped(x - area.left() + ox, tw),
                                                           wrapped(y - area.top() + oy, th)));
            return reference;
        }
    }
    return {};
}

int check(const std::string& shotFile, const std::string& pictureFile, const Placement& placement,
          const std::string& colour, QRect area, const std::vector<QRect>& givenMonitors, bool anyPhase) {
    const QImage shot = QImage(QString::fromStdString(shotFile)).convertToFormat(QImage::Format_RGB32);
    const QImage picture = QImage(QString::fromStdString(pictureFile)).convertToFormat(QImage::Format_RGB32);
    if (shot.isNull() || picture.isNull()) {
        std::cerr << "cannot read " << (shot.isNull() ? shotFile : pictureFile) << "\n";
        return 2;
    }
    if (area.isNull()) area = shot.rect();
    area &= shot.rect();
    const QRgb background = parseColour(colour);
    std::vector<QRect> monitors = givenMonitors;
    if (monitors.empty()) monitors.push_back(shot.rect());

    std::vector<QImage> references;
    const bool scaled = placement.scaling != WallpaperScaling::None;
    if (scaled) {
        references.push_back(kestrelle::wallpaper::composeRootPicture(picture, shot.size(), monitors, false, background,
                                                                      placement.scaling));
    } else if (placement.tiled) {
        if (anyPhase) {
            references.push_back(tiledFromAnyPhase(shot, picture, area));
        } else {
            // From the screen's corner across the monitors, or from each
            // monitor's own corner: both are tiles from the top left.
            references.push_back(kestrelle::wallpaper::composeRootPicture(picture, shot.size(), {}, true, background));
            if (monitors.size() > 1) {
                QImage each(shot.size(), QImage::Format_RGB32);
                each.fill(background);
                for (const QRect& monitor : monitors) {
                    const QImage tiles = kestrelle::wallpaper::composeRootPicture(picture, monitor.size(), {}, true,
                                                                                  background);
                    for (int y = 0; y < monitor.height(); ++y)
                        for (int x = 0; x < monitor.width(); ++x)
                            each.setPixel(monitor.topLeft() + QPoint(x, y), tiles.pixel(x, y));
                }
                references.push_back(each);
            }
        }
    } else {
        for (bool upX : {false, true})
            for (bool upY : {false, true})
                references.push_back(centredReference(picture, shot.size(), monitors, background, upX, upY));
    }
    // Edges a filter blurs: as wide as the picture is enlarged, and two
    // pixels more for the rounding of the scaled size and place.
    int radius = 2;
    for (const QRect& monitor : monitors)
        radius = std::max(radius, 2 + (monitor.width() + picture.width() - 1) / picture.width());
    Comparison best;
    best.wrong = -1;
    for (const QImage& reference : references) {
        if (reference.isNull()) continue;
        Comparison result = compare(shot, reference, area, monitors, scaled, radius);
        if (result.wrong == 0) return 0;
        if (best.wrong < 0 || result.wrong < best.wrong) best = result;
    }
    for (const auto& line : best.first) std::cerr << line << "\n";
    if (best.wrong < 0) std::cerr << "no tiles of the picture start at the area's corner\n";
    std::cerr << best.wrong << " of " << static_cast<long>(area.width()) * area.height() << " pixels differ in "
              << shotFile << "\n";
    return 1;
}

int swayInclude(const std::vector<std::string>& files) {
    std::vector<kestrelle::wallpaper::SwayBackground> backgrounds;
    for (const auto& file : files) backgrounds.push_back({"*", file, "center", "#000000"});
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
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool hold = std::find(args.begin(), args.end(), "--hold") != args.end();
    // The tool's own windows (none) need no display; the wallpaper goes to
    // the session that DISPLAY, WAYLAND_DISPLAY and the rest name. Held, it
    // is on the X display, to see the screen change as the program does.
    qputenv("QT_QPA_PLATFORM", hold ? "xcb" : "offscreen");
    // As the program does without a session bus: Qt's X platform would
    // otherwise have libdbus start one of its own, left behind.
    if (hold && qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    QApplication app(argc, argv);
    const std::string command = args.empty() ? "" : args[0];
    if (command == "install" && args.size() >= 4) {
        const auto placement = parsePlacement(args[2]);
        if (placement) return install(args[1], *placement, args[3], hold);
    }
    if (command == "check" && args.size() >= 5) {
        const auto placement = parsePlacement(args[3]);
        QRect area;
        std::vector<QRect> monitors;
        bool anyPhase = false;
        bool good = placement.has_value();
        for (std::size_t i = 5; good && i < args.size(); ++i) {
            if (args[i] == "--monitors" && i + 1 < args.size()) {
                monitors = parseMonitors(QString::fromStdString(args[++i]));
                good = !monitors.empty();
            } else if (args[i] == "--any-phase") {
                anyPhase = true;
            } else if (i + 3 < args.size()) {
                area = QRect(std::atoi(args[i].c_str()), std::atoi(args[i + 1].c_str()), std::atoi(args[i + 2].c_str()),
                             std::atoi(args[i + 3].c_str()));
                i += 3;
            } else {
                good = false;
            }
        }
        if (good) return check(args[1], args[2], *placement, args[4], area, monitors, anyPhase);
    }
    if (command == "sway-include") return swayInclude(std::vector<std::string>(args.begin() + 1, args.end()));
    std::cerr << "usage: " << argv[0] << " install PICTURE PLACEMENT \"R G B\" [--hold]\n"
              << "       " << argv[0]
              << " check SCREENSHOT PICTURE PLACEMENT \"R G B\" [X Y W H] [--monitors WxH+X+Y,...] [--any-phase]\n"
              << "       " << argv[0] << " sway-include FILE...\n"
              << "PLACEMENT: 0, 1, centre, tile, fit, fill, stretch or span\n";
    return 2;
}
