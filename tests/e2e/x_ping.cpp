// SPDX-License-Identifier: GPL-3.0-or-later
// x_ping WINDOW [MILLISECONDS]: pings the client that owns WINDOW as a
// window manager does (_NET_WM_PING, EWMH) and waits for its answer, by
// default for 30 s. Exit 0 when it answered, 1 when it did not in time,
// 2 on a usage error or without an X server.
//
// A client answers while it handles its events, in the order the server
// sent them, so the answer tells a test that the program has handled every
// event the server sent it before the ping: a change of the active window
// that the test made, for example, before the test changes it again.

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using Reply = std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    Reply reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                                      nullptr),
                &std::free);
    return reply ? reply->atom : XCB_NONE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s WINDOW [MILLISECONDS]\n", argv[0]);
        return 2;
    }
    char* end = nullptr;
    const unsigned long window = std::strtoul(argv[1], &end, 0);
    if (*end != '\0' || window == 0) {
        std::fprintf(stderr, "%s: not a window: %s\n", argv[0], argv[1]);
        return 2;
    }
    const long milliseconds = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 30000;

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(c, "_NET_WM_PING");

    // The answer goes to the root window, for whoever listens there.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);

    // A mark of this ping's own in the time field, so that the window
    // manager's pings and their answers are not taken for it.
    const auto mark = static_cast<std::uint32_t>(
        std::chrono::steady_clock::now().time_since_epoch().count() & 0x7fffffff) | 1u;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window);
    message.type = protocols;
    message.data.data32[0] = ping;
    message.data.data32[1] = mark;
    message.data.data32[2] = static_cast<xcb_window_t>(window);
    xcb_send_event(c, 0, static_cast<xcb_window_t>(window), XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < deadline) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const bool answer = (event->response_type & 0x7f) == XCB_CLIENT_MESSAGE && [&] {
                const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
                return m->type == protocols && m->data.data32[0] == ping && m->data.data32[1] == mark &&
                       m->data.data32[2] == window;
            }();
            std::free(event);
            if (answer) {
                xcb_disconnect(c);
                return 0;
            }
        }
        if (xcb_connection_has_error(c)) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(std::max<long long>(1, left.count())));
    }
    std::fprintf(stderr, "%s: window 0x%lx did not answer within %ld ms\n", argv[0], window, milliseconds);
    xcb_disconnect(c);
    return 1;
}
