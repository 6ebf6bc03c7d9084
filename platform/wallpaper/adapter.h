#pragma once
// Setting the wallpaper of the user's real desktop. One adapter per kind of
// desktop, chosen once at start from the session; each goes through that
// desktop's own documented mechanism, with argument lists only (no shell).

#include "platform/common/result.h"
#include "platform/host/host.h"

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
};

class CommandRunner;
class DBusCaller;

// The adapter for this session, judged from the host's settings
// (XDG_CURRENT_DESKTOP, XDG_SESSION_DESKTOP, DESKTOP_SESSION, SWAYSOCK,
// DISPLAY; see session.h). Commands run through QProcess, D-Bus calls go to
// the session bus.
std::unique_ptr<Adapter> chooseForSession(const Host& facts);

// The same, with the ways out to the desktop given explicitly (tests pass
// recording doubles).
struct SessionTools {
    std::shared_ptr<CommandRunner> runner;
    std::shared_ptr<DBusCaller> bus;
};
std::unique_ptr<Adapter> chooseForSession(const Host& facts, const SessionTools& tools);

// With no desktop at all (no display): nothing to draw on, and nothing to
// report; the wallpaper is only recorded.
class NoDesktopAdapter : public Adapter {
public:
    std::string name() const override { return "none"; }
    Status apply(const WallpaperRequest&) override { return Status::success(); }
};

}  // namespace kestrelle::wallpaper
