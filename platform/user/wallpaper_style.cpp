// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/user/wallpaper_style.h"

#include "platform/kernel/profile.h"

#include <algorithm>
#include <cctype>

namespace kestrelle {
namespace {

// Translates between the text of WIN.INI's WallpaperStyle entry and a WallpaperScaling. Both
// directions search the one table kStyles, so a row added there is read and written alike. Reading
// runs from the profile through trimmed to the table, and text that matches no row ends as None.
constexpr const char* kSection = "Desktop";
constexpr const char* kKey = "WallpaperStyle";

struct Style {
    const char* value;
    WallpaperScaling scaling;
};
constexpr Style kStyles[] = {
    {"0", WallpaperScaling::None},   {"2", WallpaperScaling::Stretch}, {"6", WallpaperScaling::Fit},
    {"10", WallpaperScaling::Fill}, {"22", WallpaperScaling::Span},
};

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<WallpaperScaling> wallpaperStyleScaling(std::string_view value) {
    const std::string_view digits = trimmed(value);
    for (const Style& style : kStyles) {
        // The text is compared, not a number: " 10 " gives Fill once trimmed, while "010" matches
        // no row.
        if (digits == style.value) return style.scaling;
    }
    return std::nullopt;
}

std::string wallpaperStyleValue(WallpaperScaling scaling) {
    const auto* style =
        std::find_if(std::begin(kStyles), std::end(kStyles), [&](const Style& s) { return s.scaling == scaling; });
    return style == std::end(kStyles) ? "0" : style->value;
}

WallpaperScaling desktopWallpaperScaling() {
    return wallpaperStyleScaling(profileString(kSection, kKey, "")).value_or(WallpaperScaling::None);
}

// An entry holding "a" equals the first default but then differs from "b"; only a missing entry
// equals both.
bool hasWallpaperStyle() {
    // Two defaults no value can equal both of.
    return profileString(kSection, kKey, "a") != "a" || profileString(kSection, kKey, "b") != "b";
}

}  // namespace kestrelle
