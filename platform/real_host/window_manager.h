// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The X server and its window manager as the real host speaks to them, over
// the connection Qt's xcb platform opened: atoms, window properties, the
// window manager's protocols (EWMH, the Motif frame hints), the clipboard's
// owner and the active window. For the user-interface thread.

#include "platform/host/host.h"

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QObject>

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestrelle::x11 {

// The connection Qt's xcb platform opened; nullptr where the program is not
// on X (another platform, or no application yet).
xcb_connection_t* qtConnection();

class WindowManager {
public:
    explicit WindowManager(xcb_connection_t* connection);

    xcb_connection_t* connection() const { return c_; }
    // The first screen's root window.
    xcb_window_t root() const;
    // An atom by name, interned once: atoms live as long as the server, and
    // some are asked for on every tick of the activation timer.
    xcb_atom_t atom(const char* name);
    // A property of 32-bit items (CARDINAL, WINDOW, ATOM); empty when it is not set.
    std::vector<std::uint32_t> property32(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
    // Whether the window manager names this feature in _NET_SUPPORTED.
    bool supports(const char* feature);
    // Whether a window was made by this connection: the server gives each
    // client its own range of resource ids.
    bool ownedByUs(xcb_window_t window) const;
    // The owner of the CLIPBOARD selection, XCB_NONE when nobody holds it.
    xcb_window_t clipboardOwner();
    // The active window as the server knows it: _NET_ACTIVE_WINDOW where a
    // window manager keeps it, else the input focus.
    xcb_window_t activeWindow();
    // Whether that active window is another application's: not one of the
    // program's, and not the moment when nobody's is (no window, the root,
    // or the focus following the pointer, as when a menu or a box closes).
    bool anotherApplications(xcb_window_t active) const;
    // Asks the window manager which frame it will put around a window that
    // is not mapped yet (_NET_REQUEST_FRAME_EXTENTS), waiting briefly for
    // the answer; nullopt when it does not answer. Only for a window manager
    // that supports() the request.
    std::optional<QMargins> requestFrameExtents(xcb_window_t window);
    // Names every frame part of a window in its _MOTIF_WM_HINTS; an error
    // when the server refuses the property.
    Status setFrameParts(xcb_window_t window, const WindowDecorations& parts);

private:
    xcb_connection_t* c_;
    std::unordered_map<std::string, xcb_atom_t> atoms_;
};

// Keeps the active window current from the X server's events: a change of
// _NET_ACTIVE_WINDOW on the root window, or a change of the input focus on
// one of the program's windows (without a window manager). The server is
// asked as each such event is handled, not when the activation check next
// asks: by then the user may be back, and a window of another application
// that was active in between is remembered until the check has asked.
class ActiveWindowWatch : public QAbstractNativeEventFilter {
public:
    explicit ActiveWindowWatch(WindowManager& wm);
    ~ActiveWindowWatch() override;
    ActiveWindowWatch(const ActiveWindowWatch&) = delete;
    ActiveWindowWatch& operator=(const ActiveWindowWatch&) = delete;

    xcb_window_t active();
    // Whether another application's window is active, or has been since the
    // last time this was asked.
    bool otherApplicationSinceAsked();
    // Called whenever the active window may have changed.
    void tell(std::function<void()> changed) { tell_ = std::move(changed); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

private:
    void read();
    // Only a change counts as a leave: another application's window that
    // was active before the program's first showed is not one.
    void changed();
    WindowManager& wm_;
    xcb_atom_t netActive_;
    xcb_window_t active_ = XCB_NONE;
    bool stale_ = true;
    bool otherSinceAsked_ = false;
    std::function<void()> tell_;
    QObject context_;  // the connections end with the watch
};

}  // namespace kestrelle::x11
