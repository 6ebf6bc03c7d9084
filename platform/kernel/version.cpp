// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/kernel/version.h"

#include "platform/host/host.h"

#include <charconv>
#include <optional>
#include <string_view>

namespace kestrelle {
namespace {

// Answers which Windows and DOS version and which processor features a program is told about.
// windowsVersion reads the setting on each call and falls back to kDefaultVersion when
// parseVersion rejects it; GetVersion packs that result with kDosVersion into one number.
// GetWinFlags asks the host about the floating-point bit alone.
constexpr WindowsVersion kDefaultVersion{3, 10};
constexpr std::uint32_t kDosVersion = 0x0500;  // DOS 5.0: major in the high byte

std::optional<int> byteNumber(std::string_view text) {
    if (text.empty() || text.size() > 3) return std::nullopt;
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, so the end check refuses "1a"; a
    // minus sign does parse, hence the test below 0.
    if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > 255)
        return std::nullopt;
    return value;
}

std::optional<WindowsVersion> parseVersion(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    const auto dot = text.find('.');
    const auto major = byteNumber(text.substr(0, dot));
    if (!major) return std::nullopt;
    if (dot == std::string_view::npos) return WindowsVersion{*major, 0};
    // The minor number is read as the decimal fraction it looks like: "3.1"
    // is Windows 3.1, whose minor number is 10, as "3.10" says.
    const std::string_view minorText = text.substr(dot + 1);
    const auto minor = byteNumber(minorText);
    if (!minor) return std::nullopt;
    // A lone digit counts tenths: "3.5" gives 50, while "3.05" gives 5.
    return WindowsVersion{*major, minorText.size() == 1 ? *minor * 10 : *minor};
}

}  // namespace

WindowsVersion windowsVersion() {
    if (const auto setting = host().setting("KESTRELLE_WINVER"))
        if (const auto parsed = parseVersion(*setting)) return *parsed;
    return kDefaultVersion;
}

std::uint32_t GetVersion() {
    const WindowsVersion v = windowsVersion();
    // 3.10 gives 3 | 10 << 8 = 0x0A03, and with the DOS version above it 0x05000A03 is returned.
    const auto low = static_cast<std::uint32_t>(v.major) | (static_cast<std::uint32_t>(v.minor) << 8);
    return (kDosVersion << 16) | low;
}

std::uint32_t GetWinFlags() {
    std::uint32_t flags = WF_PMODE | WF_CPU386 | WF_ENHANCED;
    if (host().hasFloatingPointUnit()) flags |= WF_80x87;
    return flags;
}

}  // namespace kestrelle
