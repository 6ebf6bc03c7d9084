// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/windowing_platform.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrelle {
namespace {

// Settles which Qt platform the program runs on and whether D-Bus may autolaunch a bus.
// prepareWindowingPlatform() gathers the environment, the options and what it finds of the X
// display and the session bus; chooseWindowing() decides from these facts alone, and the result
// goes back into the environment. This must happen before the application object is built, because
// Qt reads QT_QPA_PLATFORM then. Once the platform is up, the startup function removes that
// variable if it was set here. An empty variable counts as unset.
bool isSet(const WindowingFacts& facts, const char* name) {
    auto it = facts.environment.find(name);
    return it != facts.environment.end() && !it->second.empty();
}

std::string machineId() {
    for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream in(file);
        std::string id;
        if (in >> id && !id.empty()) return id;
    }
    return {};
}

// Whether a program of this user already autolaunched a bus for this X
// display: dbus-launch owns the selection _DBUS_SESSION_BUS_SELECTION_<user>_<machine id>.
bool autolaunchedBusOwns(xcb_connection_t* c) {
    const passwd* user = ::getpwuid(::getuid());
    const std::string id = machineId();
    if (!user || id.empty()) return false;
    const std::string name = std::string("_DBUS_SESSION_BUS_SELECTION_") + user->pw_name + "_" + id;
    // The 1 asks only for an atom that already exists. If no client has ever used the name,
    // nothing can own the selection, and the query leaves no new atom on the server.
    auto cookie = xcb_intern_atom(c, 1, static_cast<std::uint16_t>(name.size()), name.c_str());
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(xcb_intern_atom_reply(c, cookie, nullptr),
                                                                        &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE) return false;
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr), &std::free);
    return owner && owner->owner != XCB_NONE;
}

bool runtimeBusExists(const WindowingFacts& facts) {
    auto it = facts.environment.find("XDG_RUNTIME_DIR");
    if (it == facts.environment.end() || it->second.empty()) return false;
    struct stat info {};
    const std::string socket = it->second + "/bus";
    // A file of that name is not enough: it must be a socket and belong to this user.
    return ::stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == ::getuid();
}

// Carries one fact from prepareWindowingPlatform() to the startup function, which takes no
// arguments: that the variable came from here. One the user set stays in place for child
// processes.
bool& platformWasSet() {
    static bool set = false;
    return set;
}

// Once the application's platform is up: the variable this program set goes
// again, so that programs it starts make their own choice, and native
// Wayland is noted.
void afterPlatformStarted() {
    if (platformWasSet()) qunsetenv("QT_QPA_PLATFORM");
    if (!programPlacesWindows()) std::fprintf(stderr, "kestrelle: %s\n", nativeWaylandNote().c_str());
}
Q_COREAPP_STARTUP_FUNCTION(afterPlatformStarted)

}  // namespace

WindowingChoice chooseWindowing(const WindowingFacts& facts) {
    WindowingChoice choice;
    // at() throws for a missing name, so this is called only after isSet() has found it.
    auto get = [&](const char* name) { return facts.environment.at(name); };
    if (isSet(facts, "QT_QPA_PLATFORM")) {
        // Qt's own setting wins.
    } else if (isSet(facts, "KESTRELLE_QPA")) {
        choice.platform = get("KESTRELLE_QPA");
    } else if (isSet(facts, "DISPLAY") && facts.displayReachable) {
        choice.platform = "xcb";
    } else if (isSet(facts, "WAYLAND_DISPLAY")) {
        // No X server to go through: native Wayland, with what it lacks.
        choice.platform = "wayland";
    }
    // With DISPLAY set, no bus address and no bus found, a D-Bus client would launch a bus of its
    // own. If any bus was found, autolaunching stays possible, so that clients can reach it.
    choice.keepDBusFromAutolaunching =
        !isSet(facts, "DBUS_SESSION_BUS_ADDRESS") && isSet(facts, "DISPLAY") && !facts.sessionBusFound;
    return choice;
}

bool programPlacesWindows() { return !QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

std::string nativeWaylandNote() {
    return "The windows run as native Wayland windows: the main window and the viewer share one, and Float and "
           "Sink do nothing. Unset KESTRELLE_QPA and QT_QPA_PLATFORM to run them through Xwayland.";
}

void prepareWindowingPlatform(const std::string& platformOption, const std::string& displayOption) {
    WindowingFacts facts;
    for (const char* name : {"QT_QPA_PLATFORM", "KESTRELLE_QPA", "WAYLAND_DISPLAY", "DISPLAY",
                             "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"}) {
        if (const char* value = std::getenv(name)) facts.environment[name] = value;
    }
    // Options replace the environment's values before anything is probed, so the display tested
    // below is the one asked for. A platform option counts as Qt's own setting, which leaves the
    // choice empty.
    if (!platformOption.empty()) facts.environment["QT_QPA_PLATFORM"] = platformOption;
    if (!displayOption.empty()) facts.environment["DISPLAY"] = displayOption;
    facts.sessionBusFound = runtimeBusExists(facts);
    if (isSet(facts, "DISPLAY")) {
        xcb_connection_t* c = xcb_connect(facts.environment["DISPLAY"].c_str(), nullptr);
        if (c && !xcb_connection_has_error(c)) {
            facts.displayReachable = true;
            // The X selection is asked only when the runtime folder has no bus.
            if (!facts.sessionBusFound) facts.sessionBusFound = autolaunchedBusOwns(c);
        }
        if (c) xcb_disconnect(c);
    }
    const WindowingChoice choice = chooseWindowing(facts);
    if (choice.platform) {
        qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(*choice.platform));
        platformWasSet() = true;
    }
    // An address that is set keeps D-Bus from autolaunching, and this one leads to no bus, so
    // connecting fails instead.
    if (choice.keepDBusFromAutolaunching) qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

}  // namespace kestrelle
