// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wallpaper/session.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

namespace kestrelle::wallpaper {
namespace {

// Maps the session's settings to one Desktop value and a name to show. detectSession tries the
// settings in turn and returns at the first that decides; desktop names go through fromName, which
// drops folders, upper case and an "x-" prefix before it compares beginnings. Sockets and displays
// are consulted only when no setting holds a known name.
std::string lower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

std::optional<std::string> nonEmpty(const Host& facts, std::string_view name) {
    auto value = facts.setting(std::string(name));
    if (!value || value->empty()) return std::nullopt;
    return value;
}

// A session name without a session file's folder ("/usr/share/xsessions/plasma").
std::string_view baseName(std::string_view name) {
    if (auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    return name;
}

// The row that one entry of XDG_CURRENT_DESKTOP, or a session name
// ("gnome-xorg", "plasmawayland", "budgie-desktop",
// "/usr/share/xsessions/plasma"), names.
const Desktop* fromName(std::string_view raw) {
    std::string name = lower(baseName(raw));
    if (name.starts_with("x-")) name.erase(0, 2);
    for (const Desktop& row : desktops()) {
        for (std::string_view prefix : row.names) {
            if (name.starts_with(prefix)) return &row;
        }
    }
    return nullptr;
}

Session named(const Desktop& row, std::string_view raw) {
    return {&row, row.sessionNamesIt && !raw.empty() ? std::string(baseName(raw)) : std::string(row.displayName)};
}

}  // namespace

Session detectSession(const Host& facts) {
    const auto current = nonEmpty(facts, "XDG_CURRENT_DESKTOP");
    std::string firstEntry;
    if (current) {
        std::string_view list = *current;
        firstEntry = std::string(list.substr(0, list.find(':')));
        while (!list.empty()) {
            auto colon = list.find(':');
            const auto entry = list.substr(0, colon);
            if (const Desktop* row = fromName(entry)) return named(*row, entry);
            if (colon == std::string_view::npos) break;
            list.remove_prefix(colon + 1);
        }
    }
    for (const char* name : {"XDG_SESSION_DESKTOP", "DESKTOP_SESSION"}) {
        if (auto session = nonEmpty(facts, name)) {
            if (const Desktop* row = fromName(*session)) return named(*row, *session);
        }
    }
    // Found by a socket, a row that takes the session's name takes the
    // first desktop the session names ("Weston").
    for (const Desktop& row : desktops()) {
        if (!row.socket.empty() && nonEmpty(facts, row.socket)) return named(row, firstEntry);
    }
    return named(desktops().back(), {});
}

}  // namespace kestrelle::wallpaper
