// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wallpaper/x11_screen.h"

#include <memory>

// Xlib last: its Status, Bool and None macros clash with Qt's headers and
// with this project's Status.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#undef Status
#undef Bool
#undef None

namespace kestrelle::wallpaper {
namespace {

// A property of 32-bit items (format-32 properties arrive as arrays of long).
std::vector<unsigned long> longProperty(Display* display, Window window, const char* name, Atom type) {
    std::vector<unsigned long> values;
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // With True the atom is only looked up. If no client has ever interned the name, no window can
    // carry the property, and the list stays empty.
    const Atom property = XInternAtom(display, name, True);
    if (property == 0) return values;
    // At most 1024 items are read from the start of the property; a longer one yields its first
    // 1024. A missing property comes back with type 0 and one of another type with its own type,
    // so both fail the checks below and give an empty list.
    if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        actual == type && format == 32 && data) {
        const auto* items = reinterpret_cast<const long*>(data);
        // Each item fills a whole long, eight bytes on 64-bit Linux despite the format's name, so
        // stepping by 32 bits would misread the list.
        for (unsigned long i = 0; i < count; ++i) values.push_back(static_cast<unsigned long>(items[i]));
    }
    // Xlib may allocate a buffer even when the type does not match, so it is freed outside the
    // check.
    if (data) XFree(data);
    return values;
}

std::string atomName(Display* display, Atom atom) {
    // Atom 0 names nothing, and asking the server for it would raise a BadAtom error.
    if (atom == 0) return {};
    char* name = XGetAtomName(display, atom);
    std::string text = name ? name : "";
    if (name) XFree(name);
    return text;
}

std::vector<Monitor> randrMonitors(Display* display, Window root) {
    std::vector<Monitor> monitors;
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    // XRRGetMonitors came with RandR 1.5: 1.4 returns an empty list here, while 1.5 and 2.0 go on.
    if (!XRRQueryExtension(display, &eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor) ||
        major < 1 || (major == 1 && minor < 5)) {
        return monitors;
    }
    // The Current form returns what the server already knows, without probing the outputs again.
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    int count = 0;
    // True asks for active monitors only. On failure count is not positive, so the loop is
    // skipped.
    XRRMonitorInfo* info = XRRGetMonitors(display, root, True, &count);
    for (int i = 0; i < count; ++i) {
        Monitor monitor{QRect(info[i].x, info[i].y, info[i].width, info[i].height), atomName(display, info[i].name)};
        // The output's own name, which desktops key their settings by; a
        // monitor made with xrandr --setmonitor may have a name of its own.
        if (resources && info[i].noutput > 0) {
            // A monitor spanning several outputs takes the name of the first. Without an output or
            // its info, the RandR monitor name set above stays.
            if (XRROutputInfo* output = XRRGetOutputInfo(display, resources, info[i].outputs[0])) {
                monitor.name.assign(output->name, static_cast<std::size_t>(output->nameLen));
                XRRFreeOutputInfo(output);
            }
        }
        monitors.push_back(monitor);
    }
    if (info) XRRFreeMonitors(info);
    if (resources) XRRFreeScreenResources(resources);
    return monitors;
}

// The largest width and height among the modes of the connected outputs.
QSize largestMode(Display* display, Window root) {
    int eventBase = 0;
    int errorBase = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase)) return {};
    // Unlike XRRGetScreenResourcesCurrent, this makes the server probe the hardware, which can
    // take noticeably longer.
    XRRScreenResources* resources = XRRGetScreenResources(display, root);
    if (!resources) return {};
    // A default QSize is -1 x -1, so the result is invalid when no connected output has a mode.
    QSize largest;
    for (int o = 0; o < resources->noutput; ++o) {
        XRROutputInfo* output = XRRGetOutputInfo(display, resources, resources->outputs[o]);
        if (!output) continue;
        if (output->connection == RR_Connected) {
            for (int m = 0; m < output->nmode; ++m) {
                // An output lists its modes by id only; the sizes are in the screen's shared mode
                // table.
                for (int i = 0; i < resources->nmode; ++i) {
                    const XRRModeInfo& mode = resources->modes[i];
                    if (mode.id != output->modes[m]) continue;
                    // Width and height grow separately: 2560x1080 and 1920x1200 give 2560x1200,
                    // which need not be a real mode.
                    largest = largest.expandedTo(QSize(static_cast<int>(mode.width), static_cast<int>(mode.height)));
                }
            }
        }
        XRRFreeOutputInfo(output);
    }
    XRRFreeScreenResources(resources);
    return largest;
}

// The class of a window of type _NET_WM_WINDOW_TYPE_DESKTOP among the
// window manager's clients, or empty.
std::string desktopWindow(Display* display, Window root) {
    const Atom desktopType = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DESKTOP", True);
    if (desktopType == 0) return {};
    // Without a window manager that publishes this list, nothing is found and the result is empty.
    for (unsigned long window : longProperty(display, root, "_NET_CLIENT_LIST", XA_WINDOW)) {
        for (unsigned long type : longProperty(display, window, "_NET_WM_WINDOW_TYPE", XA_ATOM)) {
            if (type != desktopType) continue;
            XClassHint hint{};
            // This fallback must not be empty: X11RootAdapter::apply takes an empty name to mean
            // that no desktop window covers the root.
            std::string name = "a desktop window";
            if (XGetClassHint(display, window, &hint)) {
                if (hint.res_class) name = hint.res_class;
                XFree(hint.res_name);
                XFree(hint.res_class);
            }
            return name;
        }
    }
    return {};
}

}  // namespace

ScreenLayout readLayout(Display* display) {
    ScreenLayout layout;
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    layout.size = QSize(DisplayWidth(display, screen), DisplayHeight(display, screen));
    layout.monitors = randrMonitors(display, root);
    const auto desktops = longProperty(display, root, "_NET_NUMBER_OF_DESKTOPS", XA_CARDINAL);
    // Only 1 to 64 is accepted; a missing property, 0 or 65 leaves the default of ScreenLayout.
    if (!desktops.empty() && desktops.front() >= 1 && desktops.front() <= 64) {
        layout.workspaces = static_cast<int>(desktops.front());
    }
    layout.desktopWindow = desktopWindow(display, root);
    layout.largestMode = largestMode(display, root);
    return layout;
}

Result<ScreenLayout> readX11Layout(const std::string& name) {
    // An empty name becomes null, which makes Xlib use DISPLAY. The pointer closes the connection
    // on return, after the layout has been read.
    std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(name.empty() ? nullptr : name.c_str()),
                                                        &XCloseDisplay);
    if (!display) {
        return makeError("The X display " + (name.empty() ? std::string("(default)") : name) + " cannot be opened");
    }
    return readLayout(display.get());
}

}  // namespace kestrelle::wallpaper
