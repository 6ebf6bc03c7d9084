// SPDX-License-Identifier: GPL-3.0-or-later
// Which adapter a session gets, from the session's settings.

#include "platform/wallpaper/adapter.h"
#include "platform/wallpaper/session.h"
#include "tests/support/recording_host.h"
#include "tests/wallpaper/recording_tools.h"

#include <gtest/gtest.h>

namespace kestrelle::wallpaper {
namespace {

TEST(Session, DesktopAndAdapterFromTheSettings) {
    struct Row {
        const char* label;
        std::map<std::string, std::string> settings;
        // The id names the row of the desktop table and `adapter` is the name the chosen adapter
        // gives itself. They are checked apart because one row can serve several desktops: labwc
        // and river both have the id "layer-shell" but keep their own names.
        std::string_view desktop;  // the row's id
        const char* adapter;
    };
    const std::string x = "DISPLAY";
    // The rows also fix the order of the evidence. Entries of XDG_CURRENT_DESKTOP are split at
    // colons and matched without regard to case; in "foo::KDE" the unknown and the empty entry are
    // passed over and KDE decides. XDG_SESSION_DESKTOP comes next, then DESKTOP_SESSION, of which
    // a path's last part counts. A known current desktop also beats SWAYSOCK. With no known name
    // or socket, WAYLAND_DISPLAY is weighed before DISPLAY, since Xwayland sets DISPLAY in a
    // Wayland session too.
    const std::vector<Row> rows = {
        {"Ubuntu's GNOME", {{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}, {x, ":0"}}, "gnome", "GNOME"},
        {"Budgie", {{"XDG_CURRENT_DESKTOP", "Budgie:GNOME"}, {x, ":0"}}, "gnome", "GNOME"},
        {"Unity", {{"XDG_CURRENT_DESKTOP", "Unity"}, {x, ":0"}}, "gnome", "GNOME"},
        {"KDE", {{"XDG_CURRENT_DESKTOP", "KDE"}, {x, ":0"}}, "plasma", "KDE Plasma"},
        {"Cinnamon", {{"XDG_CURRENT_DESKTOP", "X-Cinnamon"}, {x, ":0"}}, "cinnamon", "Cinnamon"},
        {"MATE", {{"XDG_CURRENT_DESKTOP", "MATE"}, {x, ":0"}}, "mate", "MATE"},
        {"XFCE", {{"XDG_CURRENT_DESKTOP", "XFCE"}, {x, ":0"}}, "xfce", "XFCE"},
        {"LXQt", {{"XDG_CURRENT_DESKTOP", "LXQt"}, {x, ":0"}}, "lxqt", "LXQt"},
        {"lower-case entry", {{"XDG_CURRENT_DESKTOP", "xfce"}}, "xfce", "XFCE"},
        {"unknown entries before a known one", {{"XDG_CURRENT_DESKTOP", "foo::KDE"}}, "plasma", "KDE Plasma"},
        {"the current desktop wins over the session",
         {{"XDG_CURRENT_DESKTOP", "MATE"}, {"XDG_SESSION_DESKTOP", "gnome"}, {"SWAYSOCK", "/run/s"}},
         "mate", "MATE"},
        {"XDG_SESSION_DESKTOP when the current desktop is unknown",
         {{"XDG_CURRENT_DESKTOP", "i3"}, {"XDG_SESSION_DESKTOP", "gnome-xorg"}, {x, ":0"}}, "gnome", "GNOME"},
        {"XDG_SESSION_DESKTOP before DESKTOP_SESSION",
         {{"XDG_SESSION_DESKTOP", "cinnamon"}, {"DESKTOP_SESSION", "mate"}}, "cinnamon", "Cinnamon"},
        {"DESKTOP_SESSION as a session file's path",
         {{"DESKTOP_SESSION", "/usr/share/xsessions/plasma"}, {x, ":0"}}, "plasma", "KDE Plasma"},
        {"sway by its socket", {{"SWAYSOCK", "/run/user/1000/sway-ipc.sock"}, {"WAYLAND_DISPLAY", "wayland-1"}},
         "sway", "sway"},
        {"sway named", {{"XDG_CURRENT_DESKTOP", "sway"}}, "sway", "sway"},
        {"a window manager only", {{"XDG_CURRENT_DESKTOP", "openbox"}, {x, ":0"}}, "plain-x11", "plain X11"},
        {"DISPLAY only", {{x, ":1"}}, "plain-x11", "plain X11"},
        {"empty settings count as unset", {{"XDG_CURRENT_DESKTOP", ""}, {"SWAYSOCK", ""}, {x, ""}}, "none",
         "none"},
        {"Wayland without X and an unknown compositor", {{"WAYLAND_DISPLAY", "wayland-0"}}, "wayland",
         "not supported"},
        {"an unknown compositor with Xwayland is not X11",
         {{"XDG_CURRENT_DESKTOP", "Weston"}, {"WAYLAND_DISPLAY", "wayland-0"}, {x, ":0"}}, "wayland",
         "not supported"},
        {"Hyprland with Xwayland", {{"XDG_CURRENT_DESKTOP", "Hyprland"}, {"WAYLAND_DISPLAY", "wayland-1"}, {x, ":1"}},
         "hyprland", "Hyprland"},
        {"Hyprland by its instance", {{"HYPRLAND_INSTANCE_SIGNATURE", "abc"}, {"WAYLAND_DISPLAY", "wayland-1"}},
         "hyprland", "Hyprland"},
        {"labwc", {{"XDG_CURRENT_DESKTOP", "labwc:wlroots"}, {"WAYLAND_DISPLAY", "wayland-0"}, {x, ":0"}},
         "layer-shell", "labwc"},
        {"river by its session", {{"XDG_SESSION_DESKTOP", "river"}, {"WAYLAND_DISPLAY", "wayland-0"}},
         "layer-shell", "river"},
        {"GNOME on Wayland keeps its adapter", {{"XDG_CURRENT_DESKTOP", "GNOME"}, {"WAYLAND_DISPLAY", "wayland-0"}},
         "gnome", "GNOME"},
        {"nothing", {}, "none", "none"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // A new host for each row keeps the settings of one row from reaching the next.
        kestrelle::testing::RecordingHost facts;
        facts.settings = row.settings;
        EXPECT_EQ(detectSession(facts).desktop->id, row.desktop);
        // The doubles stand in for the command runner and the bus, so choosing an adapter here
        // cannot touch the desktop the tests run on.
        auto adapter = chooseForSession(facts, {std::make_shared<testing::RecordingRunner>(),
                                                std::make_shared<testing::RecordingBus>(), {}});
        // Even the rows "none" and "wayland" get an adapter, so callers have an object to ask and
        // hear the failure from apply. The check comes first because the next line dereferences
        // the pointer.
        ASSERT_NE(adapter, nullptr);
        EXPECT_EQ(adapter->name(), row.adapter);
    }
}

// Each row is found by each of its names and by its socket alone, so no row
// earlier in the table takes what a later one is there to detect.
TEST(Session, EveryRowIsDetectedByItsOwnNamesAndSocket) {
    // The loop takes each row by reference because the checks below compare addresses. That works
    // only while desktops() hands out the same table on each call, and a copied row would never
    // match.
    for (const Desktop& row : desktops()) {
        for (std::string_view name : row.names) {
            SCOPED_TRACE(std::string(row.id) + " by " + std::string(name));
            kestrelle::testing::RecordingHost facts;
            // DISPLAY is set as well, so a name that is not recognised falls through to another
            // row, as openbox does above, and the address check fails.
            facts.settings = {{"XDG_CURRENT_DESKTOP", std::string(name)}, {"DISPLAY", ":0"}};
            EXPECT_EQ(detectSession(facts).desktop, &row);
        }
        // Rows without a socket setting are skipped. For the others the socket setting stands
        // alone, with no desktop name and no display, and its value "x" is no real path: being set
        // and not empty is enough.
        if (!row.socket.empty()) {
            SCOPED_TRACE(std::string(row.id) + " by " + std::string(row.socket));
            kestrelle::testing::RecordingHost facts;
            facts.settings = {{std::string(row.socket), "x"}};
            EXPECT_EQ(detectSession(facts).desktop, &row);
        }
        // A new row must bring its adapter with it; the id is printed to show which row lacks one.
        EXPECT_NE(row.adapter, nullptr) << row.id;
    }
    // This row is what a session with no settings at all ends up with, so it has to stay last,
    // behind the rows that look for something.
    EXPECT_EQ(desktops().back().id, "none");
}

TEST(Session, ADesktopWithoutAnAdapterIsAFailureThatSaysWhereThePictureIs) {
    struct Row {
        const char* label;
        std::map<std::string, std::string> settings;
        // This is only the beginning of the expected message; the text after it is free to change,
        // apart from the picture's path, which is checked separately.
        std::string says;
    };
    // A compositor that gives its name is called by it, as written in the setting. Without a name
    // the message speaks of "this Wayland compositor". Weston has DISPLAY set too and still must
    // not be treated as plain X11.
    const std::vector<Row> rows = {
        {"an unknown Wayland compositor, named",
         {{"XDG_CURRENT_DESKTOP", "Weston"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}},
         "Kestrelle cannot set the wallpaper on Weston: this desktop is not supported"},
        {"an unnamed Wayland compositor", {{"WAYLAND_DISPLAY", "wayland-0"}},
         "Kestrelle cannot set the wallpaper on this Wayland compositor: this desktop is not supported"},
        {"no display at all", {}, "There is no desktop to set the wallpaper on"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        kestrelle::testing::RecordingHost facts;
        facts.settings = row.settings;
        // The doubles are kept in variables here, unlike in the first test, so that their recorded
        // calls can be read after apply.
        auto runner = std::make_shared<testing::RecordingRunner>();
        auto bus = std::make_shared<testing::RecordingBus>();
        auto adapter = chooseForSession(facts, {runner, bus, {}});
        // The test does not create this file. The path matters because the message must repeat it,
        // so that the user can find the picture and set it by hand.
        auto status = adapter->apply({"/home/u/.local/share/kestrelle/windows/RIZOZIRE.BMP", true, 0});
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error().message.rfind(row.says, 0), 0u) << status.error().message;
        EXPECT_NE(status.error().message.find("/home/u/.local/share/kestrelle/windows/RIZOZIRE.BMP"),
                  std::string::npos);
        // The refusal has to come before any command is run or any bus call is made, so a desktop
        // without support is left as it was.
        EXPECT_TRUE(runner->calls.empty());
        EXPECT_TRUE(bus->calls.empty());
    }
}

}  // namespace
}  // namespace kestrelle::wallpaper
