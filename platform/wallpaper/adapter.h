// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Setting the wallpaper of the user's real desktop. One adapter per kind of
// desktop, chosen once at start from the session; each goes through that
// desktop's own documented mechanism, with argument lists only (no shell),
// and reads back what the desktop holds where the desktop lets it: a
// difference is a failure, never a silent success.

#include "platform/common/result.h"
#include "platform/host/host.h"
#include "platform/wallpaper/screen_layout.h"

#include <filesystem>
#include <memory>
#include <string>

namespace kestrelle::wallpaper {

class Adapter {
public:
    virtual ~Adapter() = default;
    // A short name for messages and logs ("GNOME", "plain X11", "none").
    virtual std::string name() const = 0;
    virtual Status apply(const WallpaperRequest& request) = 0;
    // Whether the desktop itself shows the wallpaper again after the user
    // logs in anew; where it does not, the program's login entry must.
    virtual bool remembersWallpaper() const { return true; }
    // Whether what the desktop shows for the request was composed for the
    // screen as it is, and must be composed again when the screen changes
    // (a monitor grows, is added or goes); where the desktop places the
    // picture itself, or is given a canvas for any size, it keeps it right.
    virtual bool composedForTheScreen(const WallpaperRequest& request) const {
        (void)request;
        return false;
    }
};

class CommandRunner;
class DBusCaller;

// The adapter for this session: the one of the table's row (desktops.h)
// that the host's settings name (session.h). Commands run through QProcess, D-Bus calls go to the session
// bus, the screen is read from the X display.
std::unique_ptr<Adapter> chooseForSession(const Host& facts);

// The same, with the ways out to the desktop given explicitly (tests pass
// recording doubles).
struct SessionTools {
    std::shared_ptr<CommandRunner> runner;
    std::shared_ptr<DBusCaller> bus;
    ScreenProbe screen;  // empty: the X display of DISPLAY
};
std::unique_ptr<Adapter> chooseForSession(const Host& facts, const SessionTools& tools);

// The user's configuration folder: XDG_CONFIG_HOME, else HOME/.config; empty
// when neither is set.
std::filesystem::path configFolder(const Host& facts);

// What a desktop whose own component is not running (its desktop window, the
// program that draws the wallpaper) answers once its settings keep the new
// wallpaper: the desktop shows it when that component starts.
// desktop: "XFCE"; component: "xfdesktop".
Error desktopNotRunning(const std::string& desktop, const std::string& component, const std::filesystem::path& file);

// A desktop without an adapter: nothing is changed there, and the user is
// told so, with the place of the picture to set by hand.
class UnsupportedDesktopAdapter : public Adapter {
public:
    explicit UnsupportedDesktopAdapter(std::string desktop) : desktop_(std::move(desktop)) {}
    std::string name() const override { return "not supported"; }
    Status apply(const WallpaperRequest& request) override;

private:
    std::string desktop_;
};

// No display at all: nothing to draw on.
class NoDesktopAdapter : public Adapter {
public:
    std::string name() const override { return "none"; }
    Status apply(const WallpaperRequest& request) override;
};

}  // namespace kestrelle::wallpaper
