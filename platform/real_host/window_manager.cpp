// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/real_host/window_manager.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace kestrelle::x11 {

namespace {
// XCB hands out replies allocated with malloc, which the caller must release with free, so the
// deleter is std::free and not delete.
template <class Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// Takes over a reply at the call that fetched it. A failed request gives a null reply and so an
// empty pointer, which callers test before reading.
template <class Reply>
ReplyPtr<Reply> owned(Reply* reply) {
    return ReplyPtr<Reply>(reply, &std::free);
}
}  // namespace

xcb_connection_t* qtConnection() {
    // There is no native interface to ask before the application object exists, nor an X11 one on
    // another platform; both cases end as nullptr.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

WindowManager::WindowManager(xcb_connection_t* connection) : c_(connection) {}

xcb_window_t WindowManager::root() const {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
    return it.rem ? it.data->root : XCB_NONE;
}

// The first use of a name waits for the server; later ones come from atoms_. A failed request is
// not stored, so the next call asks again.
xcb_atom_t WindowManager::atom(const char* name) {
    if (auto it = atoms_.find(name); it != atoms_.end()) return it->second;
    // The 0 (only_if_exists off) makes the server create an unknown name, so a missing atom here
    // means a failed request.
    auto cookie = xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    const auto reply = owned(xcb_intern_atom_reply(c_, cookie, nullptr));
    if (!reply) return XCB_NONE;
    atoms_.emplace(name, reply->atom);
    return reply->atom;
}

std::vector<std::uint32_t> WindowManager::property32(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    auto cookie = xcb_get_property(c_, 0, window, property, type, 0, 64);
    const auto reply = owned(xcb_get_property_reply(c_, cookie, nullptr));
    std::vector<std::uint32_t> values;
    // An unset property comes back with format 0, and one of another type with no value, so both
    // give an empty list.
    if (!reply || reply->format != 32) return values;
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 16 bytes are 4 items.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    values.assign(data, data + count);
    return values;
}

// The list is read at each call, so the answer follows a window manager that starts or is replaced
// while the program runs.
bool WindowManager::supports(const char* feature) {
    const xcb_atom_t wanted = atom(feature);
    const auto list = property32(root(), atom("_NET_SUPPORTED"), XCB_ATOM_ATOM);
    return std::find(list.begin(), list.end(), wanted) != list.end();
}

bool WindowManager::ownedByUs(xcb_window_t window) const {
    const xcb_setup_t* setup = xcb_get_setup(c_);
    // Clearing the bits a client may choose leaves its base. With base 0x04000000 and mask
    // 0x001fffff, window 0x04000007 gives 0x04000000 and is ours; 0x02400003 gives 0x02400000 and
    // is not.
    return window != XCB_NONE && (window & ~setup->resource_id_mask) == setup->resource_id_base;
}

xcb_window_t WindowManager::clipboardOwner() {
    auto cookie = xcb_get_selection_owner(c_, atom("CLIPBOARD"));
    const auto reply = owned(xcb_get_selection_owner_reply(c_, cookie, nullptr));
    return reply ? reply->owner : XCB_NONE;
}

xcb_window_t WindowManager::activeWindow() {
    const auto net = property32(root(), atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    // A property that is set but holds 0 is an answer too: it returns XCB_NONE without falling
    // back to the input focus.
    if (!net.empty()) return net[0];
    const auto reply = owned(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    return reply ? reply->focus : XCB_NONE;
}

bool WindowManager::anotherApplications(xcb_window_t active) const {
    // These values lie outside our id range, so without this test ownedByUs() would make them
    // count as another application.
    if (active == XCB_NONE || active == XCB_INPUT_FOCUS_POINTER_ROOT || active == root()) return false;
    return !ownedByUs(active);
}

std::optional<QMargins> WindowManager::requestFrameExtents(xcb_window_t window) {
    const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS");
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("_NET_REQUEST_FRAME_EXTENTS");
    // Window managers select these two masks on the root, which is how the message reaches them.
    xcb_send_event(c_, 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c_);
    // The answer arrives as a property, so it is polled every 2 ms; the calling thread is held for
    // about 150 ms when none comes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
    while (std::chrono::steady_clock::now() < deadline) {
        const auto v = property32(window, extents, XCB_ATOM_CARDINAL);
        if (v.size() == 4) {
            // The property's order is left, right, top, bottom, while QMargins takes left, top,
            // right, bottom: {1, 1, 24, 5} becomes QMargins(1, 24, 1, 5).
            return QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]),
                            static_cast<int>(v[3]));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return std::nullopt;
}

Status WindowManager::setFrameParts(xcb_window_t window, const WindowDecorations& d) {
    // Qt asks for a title bar without buttons by leaving the decorations to
    // the window manager, which then draws its usual buttons; the Motif
    // hints below name every part.
    enum : std::uint32_t {
        // Functions and decorations are separate bit sets, and the same number differs between
        // them: 8 is minimize in the first, the title in the second.
        kFunctions = 1, kDecorations = 2,
        kFuncResize = 2, kFuncMove = 4, kFuncMinimize = 8, kFuncMaximize = 16, kFuncClose = 32,
        kDecorBorder = 2, kDecorResize = 4, kDecorTitle = 8, kDecorMenu = 16, kDecorMinimize = 32, kDecorMaximize = 64,
    };
    // Moving, border and title are granted to every window. With only systemMenu set, the result
    // is {3, 36, 26, 0, 0}.
    std::uint32_t hints[5] = {kFunctions | kDecorations, kFuncMove, kDecorBorder | kDecorTitle, 0, 0};
    if (d.resizable) {
        hints[1] |= kFuncResize;
        hints[2] |= kDecorResize;
    }
    if (d.systemMenu) {
        hints[1] |= kFuncClose;
        hints[2] |= kDecorMenu;
    }
    if (d.minimizeBox) {
        hints[1] |= kFuncMinimize;
        hints[2] |= kDecorMinimize;
    }
    if (d.maximizeBox) {
        hints[1] |= kFuncMaximize;
        hints[2] |= kDecorMaximize;
    }
    const xcb_atom_t motif = atom("_MOTIF_WM_HINTS");
    if (motif == XCB_NONE) return makeError("the X server gives no atom for _MOTIF_WM_HINTS");
    // The checked request waits for the server's verdict; a null error means the property was
    // accepted.
    const auto refused =
        owned(xcb_request_check(c_, xcb_change_property_checked(c_, XCB_PROP_MODE_REPLACE, window, motif, motif, 32, 5,
                                                                hints)));
    if (refused)
        return makeError("the X server refused the window's frame hints (error " +
                         std::to_string(refused->error_code) + ")");
    return {};
}

ActiveWindowWatch::ActiveWindowWatch(WindowManager& wm) : wm_(wm), netActive_(wm.atom("_NET_ACTIVE_WINDOW")) {
    // The root's PropertyNotify events, added to what Qt already asks.
    xcb_connection_t* c = wm.connection();
    const xcb_window_t root = wm.root();
    const auto reply = owned(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr));
    // Setting the mask replaces this client's whole selection on the root, so the present bits are
    // read first; without them Qt would lose its own root events.
    const std::uint32_t mask = (reply ? reply->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    QCoreApplication::instance()->installNativeEventFilter(this);
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, &context_, [this] { changed(); });
}

ActiveWindowWatch::~ActiveWindowWatch() {
    // The application object may already be gone when the watch ends.
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

// Asks the server only before the first read; from then on changed() keeps active_ current.
xcb_window_t ActiveWindowWatch::active() {
    if (stale_) read();
    return active_;
}

bool ActiveWindowWatch::otherApplicationSinceAsked() {
    if (stale_) read();
    // The flag covers a visit that ended before this call, and is reported once. While another
    // application stays active, the second test keeps the answer true at each call.
    const bool was = otherSinceAsked_ || wm_.anotherApplications(active_);
    otherSinceAsked_ = false;
    return was;
}

// Leaves otherSinceAsked_ alone, so a first look that finds another application active is not
// recorded as a leave; changed() does that.
void ActiveWindowWatch::read() {
    active_ = wm_.activeWindow();
    stale_ = false;
}

bool ActiveWindowWatch::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client with SendEvent: 0x9c and 0x1c are both
    // PropertyNotify (28).
    switch (event->response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY:
        if (reinterpret_cast<const xcb_property_notify_event_t*>(event)->atom == netActive_) changed();
        break;
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT: changed(); break;
    default: break;
    }
    // False lets Qt go on to handle the event itself.
    return false;
}

void ActiveWindowWatch::changed() {
    // Read before telling, so that a callback asking active() or otherApplicationSinceAsked() gets
    // the new state. It is told even when the window turns out to be the same.
    read();
    if (wm_.anotherApplications(active_)) otherSinceAsked_ = true;
    if (tell_) tell_();
}

}  // namespace kestrelle::x11
