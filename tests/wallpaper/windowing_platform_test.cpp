// SPDX-License-Identifier: GPL-3.0-or-later
// The windowing platform chosen for the program's own windows, and the
// session bus kept from being started behind the user's back.

#include "app/windowing_platform.h"

#include <gtest/gtest.h>

namespace kestrelle {
namespace {

// Passes chooseWindowing a table of sessions, each given as environment variables plus two answers
// found beforehand: whether the X display can be reached and whether a session bus was found. A
// row expects either a platform name or nullopt, which means no platform is chosen. The test
// itself opens no display and no bus; both answers go in as plain data.
TEST(WindowingPlatform, ChoiceFromTheSession) {
    struct Row {
        const char* label;
        std::map<std::string, std::string> environment;
        bool displayReachable;
        bool busFound;
        std::optional<std::string> platform;
        // True in just those rows where DISPLAY is set and no bus was found. It does not depend on
        // a platform being chosen: the row with display :9 expects nullopt and still true.
        bool keepBus;
    };
    const std::map<std::string, std::string> wayland = {
        {"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/bus"}};
    // Lays the given entries over a copy of the Wayland session, replacing a key already there, so
    // the shared base stays unchanged from row to row.
    auto with = [&](std::map<std::string, std::string> more) {
        auto all = wayland;
        for (auto& [k, v] : more) all[k] = v;
        return all;
    };
    const std::vector<Row> rows = {
        {"Wayland with Xwayland: xcb", wayland, true, true, "xcb", false},
        {"Wayland, DISPLAY set but no X server answers", wayland, false, true, "wayland", false},
        {"Wayland without Xwayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, false, false, "wayland", false},
        {"KESTRELLE_QPA forces native Wayland", with({{"KESTRELLE_QPA", "wayland"}}), true, true, "wayland", false},
        {"Qt's own setting wins", with({{"KESTRELLE_QPA", "wayland"}, {"QT_QPA_PLATFORM", "offscreen"}}), true, true,
         std::nullopt, false},
        {"plain X11", {{"DISPLAY", ":0"}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/b"}}, true, true, "xcb", false},
        {"X11 without any bus: none is started", {{"DISPLAY", ":0"}}, true, false, "xcb", true},
        {"X11, bus in the runtime folder or autolaunched already", {{"DISPLAY", ":0"}}, true, true, "xcb", false},
        {"an X display that does not answer is left to the start", {{"DISPLAY", ":9"}}, false, false, std::nullopt,
         true},
        {"no display: libdbus would not autolaunch", {}, false, false, std::nullopt, false},
        {"empty variables count as unset", {{"QT_QPA_PLATFORM", ""}, {"WAYLAND_DISPLAY", "w"}, {"DISPLAY", ":0"}},
         true, false, "xcb", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const auto choice = chooseWindowing({row.environment, row.displayReachable, row.busFound});
        EXPECT_EQ(choice.platform, row.platform);
        EXPECT_EQ(choice.keepDBusFromAutolaunching, row.keepBus);
    }
}

}  // namespace
}  // namespace kestrelle
