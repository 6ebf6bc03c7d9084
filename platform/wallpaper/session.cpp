#include "platform/wallpaper/session.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

namespace kestrelle::wallpaper {
namespace {

std::string lower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

std::optional<std::string> nonEmpty(const Host& facts, const std::string& name) {
    auto value = facts.setting(name);
    if (!value || value->empty()) return std::nullopt;
    return value;
}

// One entry of XDG_CURRENT_DESKTOP, or a session name ("gnome-xorg",
// "plasmawayland", "budgie-desktop", "/usr/share/xsessions/plasma").
std::optional<Desktop> fromName(std::string_view raw) {
    std::string name = lower(raw);
    if (auto slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
    if (name.starts_with("x-")) name.erase(0, 2);
    auto is = [&](std::string_view prefix) { return name.starts_with(prefix); };
    // Budgie and Unity draw their desktop from GNOME's background settings.
    if (is("gnome") || is("ubuntu") || is("budgie") || is("unity")) return Desktop::Gnome;
    if (is("cinnamon")) return Desktop::Cinnamon;
    if (is("mate")) return Desktop::Mate;
    if (is("kde") || is("plasma")) return Desktop::Plasma;
    if (is("xfce")) return Desktop::Xfce;
    if (is("lxqt")) return Desktop::Lxqt;
    if (is("sway")) return Desktop::Sway;
    return std::nullopt;
}

}  // namespace

Desktop detectDesktop(const Host& facts) {
    if (auto current = nonEmpty(facts, "XDG_CURRENT_DESKTOP")) {
        std::string_view list = *current;
        while (!list.empty()) {
            auto colon = list.find(':');
            if (auto desktop = fromName(list.substr(0, colon))) return *desktop;
            if (colon == std::string_view::npos) break;
            list.remove_prefix(colon + 1);
        }
    }
    for (const char* name : {"XDG_SESSION_DESKTOP", "DESKTOP_SESSION"}) {
        if (auto session = nonEmpty(facts, name)) {
            if (auto desktop = fromName(*session)) return *desktop;
        }
    }
    if (nonEmpty(facts, "SWAYSOCK")) return Desktop::Sway;
    if (nonEmpty(facts, "DISPLAY")) return Desktop::PlainX11;
    return Desktop::None;
}

std::string desktopName(Desktop desktop) {
    switch (desktop) {
    case Desktop::Gnome: return "GNOME";
    case Desktop::Cinnamon: return "Cinnamon";
    case Desktop::Mate: return "MATE";
    case Desktop::Plasma: return "KDE Plasma";
    case Desktop::Xfce: return "XFCE";
    case Desktop::Lxqt: return "LXQt";
    case Desktop::Sway: return "sway";
    case Desktop::PlainX11: return "plain X11";
    case Desktop::None: return "none";
    }
    return "none";
}

}  // namespace kestrelle::wallpaper
