// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// GetVersion and GetWinFlags.
//
// The version is 3.10 unless the setting KESTRELLE_WINVER names another one
// as "major.minor" ("3.0", "3.95", "10.0"; a bare "4" is 4.0). The text after
// the dot is read as the decimal fraction it looks like: "3.1" and "3.10" are
// both minor 10, "3.5" is minor 50, "3.95" minor 95. A malformed setting, or a
// part above 255, gives 3.10.

#include <cstdint>

namespace kestrelle {

inline constexpr std::uint32_t WF_PMODE = 0x0001;     // protected mode
inline constexpr std::uint32_t WF_CPU386 = 0x0004;    // an 80386 or later
inline constexpr std::uint32_t WF_ENHANCED = 0x0020;  // 386 enhanced mode
inline constexpr std::uint32_t WF_80x87 = 0x0400;     // a floating-point unit

struct WindowsVersion {
    int major = 3;
    int minor = 10;
    friend bool operator==(const WindowsVersion&, const WindowsVersion&) = default;
};

// The version KESTRELLE_WINVER describes, or 3.10.
WindowsVersion windowsVersion();

// Low word: major version in the low byte, minor in the high byte. High
// word: the DOS version under it, 5.0 (major in the high byte).
std::uint32_t GetVersion();

// WF_PMODE | WF_CPU386 | WF_ENHANCED, and WF_80x87 when the host's processor
// has a floating-point unit.
std::uint32_t GetWinFlags();

}  // namespace kestrelle
