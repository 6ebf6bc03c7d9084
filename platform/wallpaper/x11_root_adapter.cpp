// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wallpaper/x11_root_adapter.h"

#include "platform/picture/picture.h"
#include "platform/wallpaper/placement.h"
#include "platform/wallpaper/root_picture.h"
#include "platform/wallpaper/screen_picture.h"
#include "platform/wallpaper/text_forms.h"
#include "platform/wallpaper/x11_screen.h"

#include <QImage>
#include <QSysInfo>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

// Xlib last: its Status, Bool and None macros clash with Qt's headers and
// with this project's Status.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Status
#undef Bool
#undef None

namespace kestrelle::wallpaper {
namespace {

constexpr unsigned long kNoPixmap = 0;

// Xlib reports protocol errors through one process-wide handler. While an
// adapter runs, the handler notes the errors of its own connection; any
// other connection's errors go on to the handler that was there before.
struct ErrorTrap {
    static inline Display* display = nullptr;
    static inline int (*previous)(Display*, XErrorEvent*) = nullptr;
    static inline std::vector<XErrorEvent> errors;

    static int note(Display* d, XErrorEvent* event) {
        if (d == display) {
            errors.push_back(*event);
            return 0;
        }
        return previous ? previous(d, event) : 0;
    }

    explicit ErrorTrap(Display* d) {
        display = d;
        errors.clear();
        previous = XSetErrorHandler(&ErrorTrap::note);
    }
    ~ErrorTrap() {
        XSetErrorHandler(previous);
        display = nullptr;
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;
};

std::string describeXError(Display* display, const XErrorEvent& event) {
    char text[256] = {};
    XGetErrorText(display, event.error_code, text, sizeof text);
    return std::string(text) + " (request " + std::to_string(event.request_code) + ")";
}

unsigned long pixmapProperty(Display* display, Window root, Atom property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    unsigned long pixmap = kNoPixmap;
    if (XGetWindowProperty(display, root, property, 0, 1, False, XA_PIXMAP, &type, &format, &count, &after,
                           &data) == Success &&
        type == XA_PIXMAP && format == 32 && count == 1 && data) {
        // Format-32 properties arrive as an array of long.
        long value = 0;
        std::memcpy(&value, data, sizeof value);
        pixmap = static_cast<unsigned long>(value);
    }
    if (data) XFree(data);
    return pixmap;
}

// One colour channel of 0..255 placed under a visual's mask.
unsigned long channelBits(int value, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = std::countr_zero(mask);
    int bits = std::popcount(mask >> shift);
    auto scaled = static_cast<unsigned long>(value);
    if (bits < 8) scaled >>= (8 - bits);
    else if (bits > 8) scaled = scaled * ((1UL << bits) - 1) / 255;
    return (scaled << shift) & mask;
}

// The screen picture as an XImage in the root window's format. Xlib frees
// the pixel buffer with free() in XDestroyImage.
Result<XImage*> toXImage(Display* display, Visual* visual, int depth, const QImage& picture) {
    if (visual->c_class != TrueColor && visual->c_class != DirectColor) {
        return makeError("The X screen's root visual has no direct colours (class " +
                         std::to_string(visual->c_class) + ")");
    }
    const auto width = static_cast<unsigned>(picture.width());
    const auto height = static_cast<unsigned>(picture.height());
    XImage* image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr, width,
                                 height, 32, 0);
    if (!image) return makeError("Xlib could not describe a " + std::to_string(width) + "x" +
                                 std::to_string(height) + " picture at depth " + std::to_string(depth));
    const auto bytes = static_cast<std::size_t>(image->bytes_per_line) * height;
    image->data = static_cast<char*>(std::malloc(bytes));
    if (!image->data) {
        XDestroyImage(image);
        return makeError("No memory for the " + std::to_string(width) + "x" + std::to_string(height) +
                         " root picture");
    }

    const bool hostOrder32 = image->bits_per_pixel == 32 && visual->red_mask == 0xFF0000 &&
                             visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
    if (hostOrder32) {
        // QImage's RGB32 is 0xffRRGGBB in the host's byte order, which is
        // this format; Xlib swaps bytes on the way if the server differs.
        image->byte_order = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? LSBFirst : MSBFirst;
        for (unsigned y = 0; y < height; ++y) {
            std::memcpy(image->data + static_cast<std::size_t>(image->bytes_per_line) * y,
                        picture.constScanLine(static_cast<int>(y)), std::size_t{width} * 4);
        }
        return image;
    }
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb rgb = line[x];
            XPutPixel(image, x, y,
                      channelBits(qRed(rgb), visual->red_mask) | channelBits(qGreen(rgb), visual->green_mask) |
                          channelBits(qBlue(rgb), visual->blue_mask));
        }
    }
    return image;
}

// The screen size rounded up to whole tiles of the picture.
QSize wholeTiles(QSize screen, QSize tile) {
    if (tile.isEmpty()) return screen;
    return QSize((screen.width() + tile.width() - 1) / tile.width() * tile.width(),
                 (screen.height() + tile.height() - 1) / tile.height() * tile.height());
}

class Connection {
public:
    explicit Connection(Display* display) : display_(display) {}
    ~Connection() {
        if (display_) XCloseDisplay(display_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Display* get() const { return display_; }

private:
    Display* display_;
};

}  // namespace

X11RootAdapter::X11RootAdapter(std::string display) : display_(std::move(display)) {}

Status X11RootAdapter::apply(const WallpaperRequest& request) {
    auto file = readableFile(request.file);
    if (!file) return file.error();
    // Read by the program's own picture engine, under the limits every
    // picture it shows has (Qt's reader would stop at its own 128 MB).
    auto loaded = picture::loadFile(*file, picture::Readers::WithQt);
    if (!loaded || loaded->image().isNull()) {
        return makeError("The wallpaper file " + file->string() + " cannot be read as a picture: " +
                         (loaded ? std::string("it holds no raster image") : loaded.error().message));
    }
    const QImage picture = loaded->image();

    Connection connection(XOpenDisplay(display_.empty() ? nullptr : display_.c_str()));
    Display* display = connection.get();
    if (!display) {
        return makeError("The X display " + (display_.empty() ? std::string("(default)") : display_) +
                         " cannot be opened");
    }
    ErrorTrap trap(display);

    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    const int depth = DefaultDepth(display, screen);
    const ScreenLayout layout = readLayout(display);
    const QSize size = layout.size;
    if (!layout.desktopWindow.empty()) {
        // A desktop program (a file manager's desktop, a desktop shell)
        // covers the root window: a root picture would never be seen.
        return makeUnsupported("Kestrelle cannot set the wallpaper here: the desktop window of " + layout.desktopWindow +
                         " covers the screen and this desktop is not supported, so its wallpaper was not "
                         "changed. The picture is saved as " + file->string() +
                         "; choose that file in the desktop's own settings.");
    }

    std::vector<QRect> monitors;
    for (const auto& monitor : layout.monitors) monitors.push_back(monitor.rect);
    const bool tiled = request.tiled && request.scaling == WallpaperScaling::None;
    if (auto scalable = checkScaledSize(picture.size(), scaledArea(layout, request.scaling), request.scaling);
        !scalable) {
        return scalable.error();
    }
    // The X server repeats the root's background from its top-left corner
    // when the screen grows: a tiled pixmap of whole tiles goes on tiling
    // exactly, whatever size the screen takes later.
    const QSize pixmapSize = tiled ? wholeTiles(size, picture.size()) : size;
    const QImage composed =
        composeRootPicture(picture, pixmapSize, monitors, tiled, request.color, request.scaling);
    if (composed.isNull()) return makeError("No memory for the root picture");
    auto image = toXImage(display, DefaultVisual(display, screen), depth, composed);
    if (!image) return image.error();

    const Pixmap pixmap = XCreatePixmap(display, root, static_cast<unsigned>(pixmapSize.width()),
                                        static_cast<unsigned>(pixmapSize.height()), static_cast<unsigned>(depth));
    GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XPutImage(display, pixmap, gc, *image, 0, 0, 0, 0, static_cast<unsigned>(pixmapSize.width()),
              static_cast<unsigned>(pixmapSize.height()));
    XFreeGC(display, gc);
    XDestroyImage(*image);
    XSync(display, False);
    if (!trap.errors.empty()) {
        return makeError("The X server refused the root picture: " + describeXError(display, trap.errors.front()));
    }

    const Atom rootId = XInternAtom(display, "_XROOTPMAP_ID", False);
    const Atom setrootId = XInternAtom(display, "ESETROOT_PMAP_ID", False);

    XGrabServer(display);
    // The previous setter kept its pixmap alive with RetainPermanent; when
    // both properties name it, it is that setter's and may be freed with its
    // connection's resources. A pixmap already gone gives BadValue, which
    // does not matter.
    const unsigned long oldRoot = pixmapProperty(display, root, rootId);
    const unsigned long oldSetroot = pixmapProperty(display, root, setrootId);
    if (oldRoot != kNoPixmap && oldRoot == oldSetroot) XKillClient(display, oldRoot);
    XSync(display, False);
    trap.errors.clear();

    const long published = static_cast<long>(pixmap);
    XChangeProperty(display, root, rootId, XA_PIXMAP, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&published), 1);
    XChangeProperty(display, root, setrootId, XA_PIXMAP, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&published), 1);
    XSetWindowBackgroundPixmap(display, root, pixmap);
    XClearWindow(display, root);
    XUngrabServer(display);
    XSync(display, False);
    if (!trap.errors.empty()) {
        return makeError("The X server refused the root background: " +
                         describeXError(display, trap.errors.front()));
    }
    // Read back: the root window must now name this pixmap.
    if (pixmapProperty(display, root, rootId) != pixmap || pixmapProperty(display, root, setrootId) != pixmap) {
        return makeError("The X server does not show the new root picture: another program replaced it at once");
    }
    XSetCloseDownMode(display, RetainPermanent);
    XSync(display, False);
    return Status::success();
}

}  // namespace kestrelle::wallpaper
