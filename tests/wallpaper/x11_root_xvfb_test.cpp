// SPDX-License-Identifier: GPL-3.0-or-later
// The plain X11 adapter against a real X server: a private Xvfb started by
// the test, the root window's pixels read back from the server.

#include "platform/wallpaper/placement.h"
#include "platform/wallpaper/root_picture.h"
#include "platform/wallpaper/x11_root_adapter.h"

#include "platform/picture/picture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Status
#undef Bool
#undef None

#include "tests/support/xvfb_server.h"

#include <QStringList>

namespace kestrelle::wallpaper {
namespace {

using testing::XvfbServer;

// Runs X11RootAdapter against a private Xvfb and checks what reaches the server: the root window's
// pixels, the two root properties that publish its pixmap, and whether that pixmap still exists.
// Tests write a bitmap into a temporary folder, apply it through the adapter, then read the result
// back over the fixture's own display connection. The 24-bit and 16-bit suites each share one
// server between their tests, so a test starts with the root an earlier one left. The
// changing-screen suite starts a server for each test, because resizing and monitor splits would
// otherwise carry over. The last test needs no server and covers error messages.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// The fixture for a server at the given depth.
template <int Depth>
class XvfbFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Returning here leaves server_ null and startFailed_ false, the pair that SetUp turns
        // into a skip. A server that is installed but does not start sets startFailed_ and becomes
        // a failure instead.
        if (QStandardPaths::findExecutable("Xvfb").isEmpty()) return;
        server_ = new XvfbServer;
        if (!server_->start(Depth, kWidth, kHeight)) {
            delete server_;
            server_ = nullptr;
            startFailed_ = true;
        }
    }
    // Deleting a null pointer does nothing, so this also holds when no server was started. Setting
    // the pointer back to null keeps a repeated run of the suite from using the old server.
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        // This check has to come first: after a failed start server_ is null as well, and the next
        // line would report the broken server as a mere skip.
        if (startFailed_) FAIL() << "Xvfb is installed but would not start";
        if (!server_) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(folder_.isValid());
    }

    // An odd-sized picture whose pixels all differ, written as the program
    // writes its wallpaper: a 24-bit bitmap file.
    std::string writePicture(const char* name, int width, int height, int seed) {
        QImage picture(width, height, QImage::Format_RGB888);
        for (int y = 0; y < height; ++y) {
            // Red steps by 7 and green by 11, both odd, so neither repeats within 256 columns or
            // rows. The seed shifts red and sets blue: with seed 1, pixel (2, 3) is (15, 33, 254).
            // Pictures with different seeds therefore differ in blue everywhere, and one cannot
            // pass for the other.
            for (int x = 0; x < width; ++x) picture.setPixel(x, y, qRgb((x * 7 + seed) % 256, (y * 11) % 256, 255 - seed));
        }
        const QString path = folder_.filePath(name);
        EXPECT_TRUE(picture.save(path, "BMP"));
        // The copy kept for comparison is RGB32, the format rootPixels returns, so that pixel()
        // gives values that can be compared directly, alpha included.
        pictures_[name] = picture.convertToFormat(QImage::Format_RGB32);
        return path.toStdString();
    }
    // The name must be one already given to writePicture in the same test; at() throws for any
    // other.
    const QImage& picture(const char* name) { return pictures_.at(name); }

    // The root window's pixels as the server shows them.
    static QImage rootPixels() {
        Display* d = server_->display();
        XImage* image = XGetImage(d, DefaultRootWindow(d), 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
        QImage pixels(kWidth, kHeight, QImage::Format_RGB32);
        if (!image) return {};
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                // The shifts fit the 24-bit layout only, with red in bits 16 to 23, green in 8 to
                // 15 and blue in 0 to 7. The 16-bit test has other masks, so it reads its XImage
                // itself.
                pixels.setPixel(x, y, qRgb(static_cast<int>((p & image->red_mask) >> 16),
                                           static_cast<int>((p & image->green_mask) >> 8),
                                           static_cast<int>(p & image->blue_mask)));
            }
        }
        XDestroyImage(image);
        return pixels;
    }

    // Gives the pixmap id stored in a root property, or 0 when the property is missing, has
    // another type or is empty. Zero is never a valid pixmap id, so callers can tell the cases
    // apart.
    static unsigned long rootProperty(const char* name) {
        Display* d = server_->display();
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        unsigned long value = 0;
        // The length is counted in 32-bit units, so 1 asks for exactly one id. When the stored
        // type is not the one requested, Xlib still returns Success but hands back no items, which
        // is why type and count are checked too.
        if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, name, False), 0, 1, False, XA_PIXMAP, &type,
                               &format, &count, &after, &data) == Success &&
            type == XA_PIXMAP && count == 1) {
            // Xlib delivers format 32 items as an array of long, even where long has 64 bits, so
            // the data is read as unsigned long and not as a 32-bit integer.
            value = *reinterpret_cast<unsigned long*>(data);
        }
        if (data) XFree(data);
        return value;
    }

    // Whether the pixmap still exists on the server.
    static bool pixmapExists(unsigned long pixmap) {
        // Xlib takes a plain function pointer as its error handler, so the lambda cannot capture
        // anything and reports through a static variable. It is cleared on each call, or one
        // missing pixmap would make every later answer false.
        static bool failed;
        failed = false;
        // The default handler ends the process on a protocol error, and asking about a freed
        // pixmap causes just such an error. The handler is shared by the whole process, so the
        // previous one is put back below.
        auto previous = XSetErrorHandler([](Display*, XErrorEvent*) {
            failed = true;
            return 0;
        });
        Window root = 0;
        int x = 0, y = 0;
        unsigned w = 0, h = 0, border = 0, depth = 0;
        XGetGeometry(server_->display(), pixmap, &root, &x, &y, &w, &h, &border, &depth);
        // Waits until the server has dealt with the request, so that an error arrives while the
        // replacement handler is still installed.
        XSync(server_->display(), False);
        XSetErrorHandler(previous);
        return !failed;
    }

    // Static members of a class template exist once for each depth, so the 24-bit and 16-bit
    // suites have separate servers and separate failure flags.
    static inline XvfbServer* server_ = nullptr;
    static inline bool startFailed_ = false;
    QTemporaryDir folder_;
    std::map<std::string, QImage> pictures_;
};

using XvfbRootWindow = XvfbFixture<24>;
using XvfbRootWindowAt16Bits = XvfbFixture<16>;

TEST_F(XvfbRootWindow, CentredPictureOnTheColour) {
    const std::string file = writePicture("centred.bmp", 37, 23, 1);
    X11RootAdapter adapter(server_->name());
    auto status = adapter.apply({file, false, qRgb(0x20, 0x40, 0x80)});
    ASSERT_TRUE(status.ok()) << status.error().message;

    const QImage root = rootPixels();
    ASSERT_EQ(root.size(), QSize(kWidth, kHeight));
    const QPoint corner((kWidth - 37) / 2, (kHeight - 23) / 2);  // 493, 372
    // The picture covers columns 493 to 529 and rows 372 to 394. Inside it, subtracting the corner
    // turns a screen position into a picture position: screen (500, 380) is picture pixel (7, 8).
    // All other pixels must be the plain colour.
    const QRect placed(corner, QSize(37, 23));
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const QRgb expected =
                placed.contains(x, y) ? picture("centred.bmp").pixel(QPoint(x, y) - corner) : qRgb(0x20, 0x40, 0x80);
            ASSERT_EQ(root.pixel(x, y), expected) << "at " << x << "," << y;
        }
    }
    // The same id has to be in both properties. A later apply relies on that to recognise the
    // pixmap as one it may free, as the tests below show.
    const unsigned long pixmap = rootProperty("_XROOTPMAP_ID");
    EXPECT_NE(pixmap, 0u);
    EXPECT_EQ(rootProperty("ESETROOT_PMAP_ID"), pixmap);
    // The connection that made it is closed; the pixmap lives on.
    EXPECT_TRUE(pixmapExists(pixmap));
}

TEST_F(XvfbRootWindow, TiledFromTheTopLeft) {
    const std::string file = writePicture("tiled.bmp", 37, 23, 2);
    X11RootAdapter adapter(server_->name());
    // The red background must not appear anywhere: tiles cover the whole screen, so one red pixel
    // would mean a gap.
    auto status = adapter.apply({file, true, qRgb(0xFF, 0, 0)});
    ASSERT_TRUE(status.ok()) << status.error().message;

    const QImage root = rootPixels();
    ASSERT_EQ(root.size(), QSize(kWidth, kHeight));
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // The remainders start the pattern at the top-left corner. Screen pixel (40, 25) shows
            // picture pixel (3, 2), and the last column, 1023, shows picture column 24, a tile cut
            // off by the screen's edge.
            ASSERT_EQ(root.pixel(x, y), picture("tiled.bmp").pixel(x % 37, y % 23)) << "at " << x << "," << y;
        }
    }
}

// A picture larger than Qt's own reader allows by default (128 MB) but
// well within the program's limits, as a camera's panorama makes.
TEST_F(XvfbRootWindow, ALargeBitmapWithinTheProgramsLimitsIsSet) {
    constexpr int kPictureWidth = 8000;
    constexpr int kPictureHeight = 6000;
    // At four bytes a pixel this is 8000 x 6000 x 4 = 192,000,000 bytes, above the reader's
    // default limit.
    QImage large(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    for (int y = 0; y < kPictureHeight; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(large.scanLine(y));
        // The three remainders have different periods, so a picture shifted by some pixels or rows
        // gives other colours at the points checked below.
        for (int x = 0; x < kPictureWidth; ++x) row[x] = qRgb(x % 251, y % 241, (x + y) % 239);
    }
    const std::string file = folder_.filePath("large.bmp").toStdString();
    ASSERT_TRUE(picture::writeBitmapFile(large, file).ok());

    X11RootAdapter adapter(server_->name());
    auto status = adapter.apply({file, false, qRgb(0, 0, 0)});
    ASSERT_TRUE(status.ok()) << status.error().message;

    // Centred: the screen shows the middle of the picture.
    const QImage root = rootPixels();
    ASSERT_EQ(root.size(), QSize(kWidth, kHeight));
    // The corner is (3488, 2616), the part of the picture cut off at the left and top. Screen
    // pixel (517, 383) is then picture pixel (4005, 2999), whose colour is (240, 107, 73).
    const QPoint corner((kPictureWidth - kWidth) / 2, (kPictureHeight - kHeight) / 2);
    // Two top corners, the bottom-right corner and a point near the middle are enough to show a
    // wrong offset or stride, without comparing every pixel.
    for (const QPoint at : {QPoint(0, 0), QPoint(kWidth - 1, 0), QPoint(517, 383), QPoint(kWidth - 1, kHeight - 1)})
        EXPECT_EQ(root.pixel(at), large.pixel(at + corner)) << "at " << at.x() << "," << at.y();
}

TEST_F(XvfbRootWindow, ASecondApplyFreesTheFirstPixmap) {
    X11RootAdapter adapter(server_->name());
    ASSERT_TRUE(adapter.apply({writePicture("first.bmp", 8, 8, 3), false, qRgb(1, 2, 3)}).ok());
    const unsigned long first = rootProperty("_XROOTPMAP_ID");
    // Confirms that the first pixmap was really there; without this, finding it gone after the
    // second apply would prove nothing.
    ASSERT_TRUE(pixmapExists(first));

    auto status = adapter.apply({writePicture("second.bmp", 9, 5, 4), false, qRgb(4, 5, 6)});
    ASSERT_TRUE(status.ok()) << status.error().message;
    const unsigned long second = rootProperty("_XROOTPMAP_ID");
    // The new pixmap must have an id of its own, and both properties must have moved on to it, so
    // that no reader is left with the id of the freed one.
    EXPECT_NE(second, first);
    EXPECT_EQ(rootProperty("ESETROOT_PMAP_ID"), second);
    EXPECT_FALSE(pixmapExists(first));
    EXPECT_TRUE(pixmapExists(second));
    const QImage root = rootPixels();
    EXPECT_EQ(root.pixel(0, 0), qRgb(4, 5, 6));
    // A 9 x 5 picture has its corner at (507, 381). The odd remainder is rounded down, so the
    // right and bottom margins are one pixel wider than the left and top ones.
    EXPECT_EQ(root.pixel((kWidth - 9) / 2, (kHeight - 5) / 2), picture("second.bmp").pixel(0, 0));
}

TEST_F(XvfbRootWindow, APixmapSetBySomeoneElseIsLeftAlone) {
    // Another program published a pixmap in _XROOTPMAP_ID only: it is not
    // ours to free, and freeing it would end that program.
    Display* d = server_->display();
    Pixmap foreign = XCreatePixmap(d, DefaultRootWindow(d), 4, 4, static_cast<unsigned>(DefaultDepth(d, 0)));
    // Xlib expects format 32 data as an array of long, so the id is copied into a long before its
    // address is passed on.
    const long id = static_cast<long>(foreign);
    XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, "_XROOTPMAP_ID", False), XA_PIXMAP, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&id), 1);
    // The server is shared by the suite, and an earlier test may have left this property behind.
    // It has to go, so that the foreign pixmap is published in one property only.
    XDeleteProperty(d, DefaultRootWindow(d), XInternAtom(d, "ESETROOT_PMAP_ID", False));
    // The adapter is given only the server's name, not this connection. Waiting here makes sure
    // the server has both property changes before the adapter looks at the root.
    XSync(d, False);

    X11RootAdapter adapter(server_->name());
    auto status = adapter.apply({writePicture("mine.bmp", 3, 3, 5), true, 0});
    ASSERT_TRUE(status.ok()) << status.error().message;
    EXPECT_TRUE(pixmapExists(foreign));
    EXPECT_NE(rootProperty("_XROOTPMAP_ID"), foreign);
    // The pixmap belongs to the test's connection, which stays open for the rest of the suite, so
    // the test frees it itself.
    XFreePixmap(d, foreign);
}

TEST_F(XvfbRootWindow, ADesktopWindowOverTheRootIsNotSupportedAndTheRootIsLeftAlone) {
    // A desktop program (here one named like xfdesktop) announces its window
    // as the desktop through the window manager's client list.
    X11RootAdapter adapter(server_->name());
    // A normal apply must succeed first. It shows that the later refusal comes from the desktop
    // window, and it gives a known pixmap id to compare with.
    ASSERT_TRUE(adapter.apply({writePicture("before.bmp", 4, 4, 7), true, 0}).ok());
    const unsigned long before = rootProperty("_XROOTPMAP_ID");

    Display* d = server_->display();
    const Window root = DefaultRootWindow(d);
    // The window is created but not mapped. What announces it is the window type, the class hint
    // and its entry in the root's client list, all set below.
    const Window desktop = XCreateSimpleWindow(d, root, 0, 0, kWidth, kHeight, 0, 0, 0);
    const long type = static_cast<long>(XInternAtom(d, "_NET_WM_WINDOW_TYPE_DESKTOP", False));
    XChangeProperty(d, desktop, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
    char name[] = "xfdesktop";
    char wmClass[] = "Xfdesktop";
    // The first string is the instance name and the second the class. The message checked below
    // uses the class, Xfdesktop with a capital X.
    XClassHint hint{name, wmClass};
    XSetClassHint(d, desktop, &hint);
    const long client = static_cast<long>(desktop);
    XChangeProperty(d, root, XInternAtom(d, "_NET_CLIENT_LIST", False), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&client), 1);
    XSync(d, False);

    const std::string file = writePicture("hidden.bmp", 4, 4, 8);
    auto status = adapter.apply({file, true, 0});
    // The cleanup comes before the assertions, because ASSERT returns at once on failure. A client
    // list left on the shared server would make later tests see a desktop window.
    XDeleteProperty(d, root, XInternAtom(d, "_NET_CLIENT_LIST", False));
    XDestroyWindow(d, desktop);
    XSync(d, False);
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.error().message.find("the desktop window of Xfdesktop covers the screen and this desktop is "
                                          "not supported"),
              std::string::npos)
        << status.error().message;
    // The message must also name the picture file, so that the user can still find the picture
    // that was not shown.
    EXPECT_NE(status.error().message.find(file), std::string::npos) << status.error().message;
    EXPECT_EQ(rootProperty("_XROOTPMAP_ID"), before);
}

TEST_F(XvfbRootWindowAt16Bits, ChannelsAreCutToTheVisualsMasks) {
    Display* d = server_->display();
    Visual* visual = DefaultVisual(d, 0);
    ASSERT_EQ(DefaultDepth(d, 0), 16);
    // The shifts in the expected value below are written for this 5-6-5 layout. Should the server
    // choose another, the test stops here with a clear cause and not at the first pixel.
    ASSERT_EQ(visual->red_mask, 0xF800u);
    ASSERT_EQ(visual->green_mask, 0x07E0u);
    ASSERT_EQ(visual->blue_mask, 0x001Fu);

    X11RootAdapter adapter(server_->name());
    auto status = adapter.apply({writePicture("deep.bmp", 37, 23, 6), true, 0});
    ASSERT_TRUE(status.ok()) << status.error().message;

    XImage* image = XGetImage(d, DefaultRootWindow(d), 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const QRgb rgb = picture("deep.bmp").pixel(x % 37, y % 23);
            // Each channel loses its low bits, with no rounding or dithering. Picture pixel (10,
            // 10) with seed 6 is (76, 110, 249), which is cut to 9, 27 and 31 and packed as
            // 0x4B7F.
            const auto expected = static_cast<unsigned long>(((qRed(rgb) >> 3) << 11) | ((qGreen(rgb) >> 2) << 5) |
                                                             (qBlue(rgb) >> 3));
            const unsigned long actual = XGetPixel(image, x, y);
            if (actual != expected) {
                // FAIL returns from the test, so the image has to be released before it.
                XDestroyImage(image);
                FAIL() << "at " << x << "," << y << ": " << std::hex << actual << " instead of " << expected;
            }
        }
    }
    XDestroyImage(image);
}

// A server of its own whose screen the test resizes and splits into
// monitors with xrandr, as a user's session changes: Xvfb's one output
// takes modes up to the size it started with.
class XvfbChangingScreen : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xrandr").isEmpty())
            GTEST_SKIP() << "Xvfb or xrandr is not installed";
        // This size is the upper limit for the modes used later. The widest layout, monitors of
        // 1024 and 1280 side by side, needs all 2304 columns.
        ASSERT_TRUE(server_.start(24, 2304, 1200)) << "Xvfb is installed but would not start";
        ASSERT_TRUE(folder_.isValid());
    }

    // xrandr on the test's server; false (with what it said) when it fails.
    ::testing::AssertionResult xrandr(const QStringList& arguments) {
        QProcess process;
        // The display is passed as an argument, so xrandr changes the test's server and not the
        // session the test runs in.
        process.start("xrandr", QStringList{"-display", QString::fromStdString(server_.name())} + arguments);
        // waitForFinished also returns false when the program cannot be started, so that case, a
        // timeout of 30 seconds and a non-zero exit all end up here.
        if (!process.waitForFinished(30000) || process.exitCode() != 0)
            return ::testing::AssertionFailure() << "xrandr " << arguments.join(' ').toStdString() << ": "
                                                 << process.readAllStandardError().toStdString();
        return ::testing::AssertionSuccess();
    }

    // The screen at width x height, its one output showing all of it.
    ::testing::AssertionResult screenSize(int width, int height) {
        const QString mode = QString("%1x%2").arg(width).arg(height);
        // A mode can be created only once on a server, so those already made are remembered and
        // merely selected when a test returns to them.
        if (!modes_.contains(mode)) {
            // Only the two visible sizes are filled in. The clock and the sync and total timings
            // stay 0, as a virtual output has no signal to time.
            if (auto made = xrandr({"--newmode", mode, "0", QString::number(width), "0", "0", "0",
                                    QString::number(height), "0", "0", "0"});
                !made) {
                return made;
            }
            if (auto added = xrandr({"--addmode", "screen", mode}); !added) return added;
            // Recorded only after both steps succeeded, so a half-made mode is not taken for a
            // usable one.
            modes_ << mode;
        }
        // The framebuffer is set to the size of the mode, so the root window shrinks or grows with
        // the output and has no area outside it.
        return xrandr({"--output", "screen", "--mode", mode, "--fb", mode});
    }

    std::string writePicture(const QImage& picture) {
        // The file name is fixed, so each call replaces the picture before it. A test must apply
        // one picture before it writes the next.
        const QString path = folder_.filePath("picture.bmp");
        EXPECT_TRUE(picture.save(path, "BMP"));
        return path.toStdString();
    }

    // The root window's pixels at its size now (the connection's screen
    // record keeps the size it was opened at).
    QImage rootPixels() const {
        Display* d = server_.display();
        Window root = 0;
        int x0 = 0, y0 = 0;
        unsigned w = 0, h = 0, border = 0, depth = 0;
        XGetGeometry(d, DefaultRootWindow(d), &root, &x0, &y0, &w, &h, &border, &depth);
        const int width = static_cast<int>(w);
        const int height = static_cast<int>(h);
        XImage* image = XGetImage(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (!image) return {};
        QImage pixels(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                pixels.setPixel(x, y, qRgb(static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                                           static_cast<int>(p & 0xFF)));
            }
        }
        XDestroyImage(image);
        return pixels;
    }


    static std::string firstDifference(const QImage& actual, const QImage& expected) {
        // The sizes are compared first, because the loop reads both pictures at the same positions
        // and would otherwise go outside the smaller one.
        if (actual.size() != expected.size()) return "a different size";
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                if ((actual.pixel(x, y) & 0xFFFFFF) != (expected.pixel(x, y) & 0xFFFFFF))
                    return "at " + std::to_string(x) + "," + std::to_string(y);
        // An empty string means equal. Tests compare it with "" so that a failure prints the first
        // differing position, scanning row by row; the mask leaves the alpha byte out.
        return {};
    }

    XvfbServer server_;
    QTemporaryDir folder_;
    QStringList modes_;
};

// An odd-sized picture whose pixels all differ.
QImage oddPicture(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) picture.setPixel(x, y, qRgb((x * 7) % 256, (y * 11) % 256, (x * y) % 256));
    return picture;
}

TEST_F(XvfbChangingScreen, EachScaledPlacementOnTwoMonitorsOfDifferentSizes) {
    ASSERT_TRUE(screenSize(2304, 1024));
    // The sizes are pixels/millimetres, then the offset. Xvfb has one output, so L takes it and R
    // is a monitor with none. The screen was made 2304 wide before this so that both fit.
    ASSERT_TRUE(xrandr({"--setmonitor", "L", "1024/270x768/200+0+0", "screen"}));
    ASSERT_TRUE(xrandr({"--setmonitor", "R", "1280/340x1024/270+1024+0", "none"}));
    const QImage picture = oddPicture(301, 187);
    const std::string file = writePicture(picture);
    // These rectangles repeat the two monitors set above and must be changed together with them. L
    // is 256 rows shorter than R, so a strip at the bottom left belongs to no monitor; it is
    // compared as well.
    const std::vector<QRect> monitors = {QRect(0, 0, 1024, 768), QRect(1024, 0, 1280, 1024)};
    X11RootAdapter adapter(server_.name());
    for (WallpaperScaling scaling :
         {WallpaperScaling::Fit, WallpaperScaling::Fill, WallpaperScaling::Stretch, WallpaperScaling::Span}) {
        SCOPED_TRACE(scalingName(scaling));
        WallpaperRequest request{file, false, qRgb(0x20, 0x40, 0x80)};
        request.scaling = scaling;
        const Status applied = adapter.apply(request);
        ASSERT_TRUE(applied.ok()) << applied.error().message;
        // The expected picture comes from composeRootPicture. The test therefore shows that the
        // adapter finds the monitors, passes on the scaling and colour and sends the pixels
        // intact; it does not check the scaling arithmetic independently.
        EXPECT_EQ(firstDifference(rootPixels(), composeRootPicture(picture, QSize(2304, 1024), monitors, false,
                                                                  qRgb(0x20, 0x40, 0x80), scaling)),
                  "");
    }
}

// The X server repeats the root's background from the top-left corner when
// the screen grows: a pixmap of whole tiles goes on tiling exactly.
TEST_F(XvfbChangingScreen, ATiledPictureStillTilesFromTheCornerWhenTheScreenGrows) {
    ASSERT_TRUE(screenSize(1024, 768));
    const QImage picture = oddPicture(37, 23);
    X11RootAdapter adapter(server_.name());
    const Status applied = adapter.apply({writePicture(picture), true, 0});
    ASSERT_TRUE(applied.ok()) << applied.error().message;

    // No second apply follows, so the new area shows only what the server repeats. 1024 is 27
    // tiles of 37 and 25 columns over: a pixmap cut at 1024 would restart at picture column 0
    // there, while correct tiling goes on with column 25.
    ASSERT_TRUE(screenSize(1280, 1024));
    EXPECT_EQ(firstDifference(rootPixels(), composeRootPicture(picture, QSize(1280, 1024), {}, true, 0)), "");
}

TEST_F(XvfbChangingScreen, APictureThatCannotBeScaledIsRefusedAndTheRootIsLeftAlone) {
    ASSERT_TRUE(screenSize(1024, 768));
    X11RootAdapter adapter(server_.name());
    ASSERT_TRUE(adapter.apply({writePicture(oddPicture(5, 5)), true, 0}).ok());
    // Taken after a successful apply, so that the root holds a known tiled picture and any partial
    // change by the refused one would be seen.
    const QImage before = rootPixels();

    // To fill 1024 x 768, a picture one pixel wide must grow 1024 times, to 1024 x 10,240,000
    // pixels. That is about 10,486 million, far above the limit of 268,435,456.
    WallpaperRequest request{writePicture(oddPicture(1, 10000)), false, 0};
    request.scaling = WallpaperScaling::Fill;
    const Status applied = adapter.apply(request);
    ASSERT_FALSE(applied.ok());
    EXPECT_NE(applied.error().message.find("more than a picture may have (256 Mi pixels)"), std::string::npos)
        << applied.error().message;
    EXPECT_EQ(firstDifference(rootPixels(), before), "");
}

TEST(X11RootAdapterErrors, SaysWhyNothingWasSet) {
    QTemporaryDir folder;
    const std::string notAPicture = folder.filePath("text.bmp").toStdString();
    {
        // The inner block closes the file, so its contents are on disk before the adapter opens
        // it.
        QFile f(QString::fromStdString(notAPicture));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a bitmap at all");
    }
    const std::string good = folder.filePath("good.bmp").toStdString();
    QImage(2, 2, QImage::Format_RGB888).save(QString::fromStdString(good), "BMP");

    struct Row {
        const char* label;
        std::string display;
        std::string file;
        std::string expectedInMessage;
    };
    // The first two rows name display :0, which may or may not exist where the test runs. They
    // expect the file's own error in either case, so the file has to be checked before the display
    // is opened. The last row uses a good picture so that only the display can fail.
    const std::vector<Row> rows = {
        {"missing file", ":0", folder.filePath("gone.bmp").toStdString(), "does not exist"},
        {"not a picture", ":0", notAPicture, "cannot be read as a picture"},
        {"no such display", ":7999", good, "The X display :7999 cannot be opened"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        X11RootAdapter adapter(row.display);
        auto status = adapter.apply({row.file, false, 0});
        ASSERT_FALSE(status.ok());
        EXPECT_NE(status.error().message.find(row.expectedInMessage), std::string::npos) << status.error().message;
    }
}

}  // namespace
}  // namespace kestrelle::wallpaper
