// SPDX-License-Identifier: GPL-3.0-or-later
// Times the preview from outside the program, as a user meets it.
//
//   preview_probe click X Y WINDOW PX,PY=RRGGBB... [TIMEOUT_MS]
//       Puts the pointer at X, Y (screen), presses and releases the left
//       button through the XTEST extension, then reads the given pixels of
//       WINDOW every half millisecond until each has its colour. Prints the
//       milliseconds from the press to the first reading where all match.
//   preview_probe decode FILE [TIMES]
//       Reads and decodes FILE with the program's picture engine, TIMES times
//       (1 by default), letting each picture go before the next, and prints
//       the milliseconds each took: the floor the click is held against.
//
// Xlib comes after the picture engine's header: its macros break Qt's.

#include "platform/picture/picture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Watched {
    int x = 0, y = 0;
    unsigned long colour = 0;
};

bool parseWatched(const char* text, Watched& out) {
    unsigned int colour = 0;
    if (std::sscanf(text, "%d,%d=%6x", &out.x, &out.y, &colour) != 3) return false;
    out.colour = colour;
    return true;
}

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// The colour of one pixel of the window, or ~0 when it cannot be read.
unsigned long pixelAt(Display* display, Window window, int x, int y) {
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return ~0ul;
    const unsigned long value = XGetPixel(image, 0, 0) & 0xFFFFFFul;
    XDestroyImage(image);
    return value;
}

int click(int argc, char** argv) {
    if (argc < 6) return 2;
    const int x = std::atoi(argv[2]);
    const int y = std::atoi(argv[3]);
    const Window window = std::strtoul(argv[4], nullptr, 0);
    std::vector<Watched> watched;
    double timeoutMs = 5000;
    for (int i = 5; i < argc; ++i) {
        Watched w;
        if (parseWatched(argv[i], w)) watched.push_back(w);
        else timeoutMs = std::atof(argv[i]);
    }
    if (watched.empty()) return 2;

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "preview_probe: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "preview_probe: the X server has no XTEST\n");
        return 1;
    }
    // The pointer goes there first and the program sees it arrive, so the
    // time measured is the click's alone.
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    const Clock::time_point start = Clock::now();
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    for (;;) {
        bool all = true;
        for (const Watched& w : watched) all = all && pixelAt(display, window, w.x, w.y) == w.colour;
        const double elapsed = millisecondsSince(start);
        if (all) {
            std::printf("%.2f\n", elapsed);
            break;
        }
        if (elapsed > timeoutMs) {
            std::fprintf(stderr, "preview_probe: the pixels did not show within %.0f ms\n", timeoutMs);
            XCloseDisplay(display);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    XCloseDisplay(display);
    return 0;
}

int decode(int argc, char** argv) {
    if (argc != 3 && argc != 4) return 2;
    const int times = argc == 4 ? std::atoi(argv[3]) : 1;
    for (int i = 0; i < times; ++i) {
        const Clock::time_point start = Clock::now();
        auto loaded = kestrelle::picture::loadFile(argv[2]);
        const double elapsed = millisecondsSince(start);
        if (!loaded) {
            std::fprintf(stderr, "preview_probe: %s\n", loaded.error().message.c_str());
            return 1;
        }
        std::printf("%.2f\n", elapsed);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    int status = 2;
    if (command == "click") status = click(argc, argv);
    else if (command == "decode") status = decode(argc, argv);
    if (status == 2)
        std::fprintf(stderr, "usage: preview_probe click X Y WINDOW PX,PY=RRGGBB... [TIMEOUT_MS]\n"
                             "       preview_probe decode FILE [TIMES]\n");
    return status;
}
