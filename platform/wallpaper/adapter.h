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
};

// The adapter for this session, judged from the host's settings
// (XDG_CURRENT_DESKTOP, XDG_SESSION_DESKTOP, DESKTOP_SESSION, SWAYSOCK,
// WAYLAND_DISPLAY, DISPLAY).
std::unique_ptr<Adapter> chooseForSession(const Host& facts);

}  // namespace kestrelle::wallpaper
