// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Names as the drive-letter world sees them: which host names can be shown
// as they are, the form the others are shown in, their lower-case display
// form, and case-insensitive comparison.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kestrelle::names {

// Whether a host file name can appear as it is in a drive-letter path and in
// the lists: valid UTF-8, no backslash, no control character (C0, DEL or
// C1), not empty. Hidden (dot) names are showable; the lists leave them out.
bool isShowable(std::string_view name);

// The name as the lists show it and drive-letter paths carry it: a showable
// name as it is; in any other, each byte that is not part of valid UTF-8
// (a Latin-1 name from an old disk), each control character and each
// backslash becomes U+FFFD, as a message shows such a name. The drive map
// finds the name on disk again from this form (DriveMap::toHost).
std::string shownName(std::string_view name);

// Whether a name is hidden: it starts with a dot.
bool isHidden(std::string_view name);

// The name in lower case (Unicode lower-casing for non-ASCII text).
std::string lowerCase(std::string_view utf8);

// The case-folded form used to compare names without regard to case.
std::string foldCase(std::string_view utf8);

// The text without the blanks (spaces and TABs) around it.
std::string_view trimmed(std::string_view text);

// Eight bytes at once, for the tests below and for names compared by their
// last few bytes: the ASCII capitals among them in lower case, every other
// byte as it is.
inline std::uint64_t lowerAsciiWord(std::uint64_t bytes) {
    constexpr std::uint64_t ones = 0x0101010101010101ull, high = 0x8080808080808080ull;
    // With each byte's top bit cleared, adding to it never carries into the
    // next byte, and its top bit then tells how it compares.
    const std::uint64_t low = bytes & ~high;
    const std::uint64_t fromA = low + (0x80 - 'A') * ones;     // top bit set: at least 'A'
    const std::uint64_t pastZ = low + (0x80 - 'Z' - 1) * ones;  // top bit set: above 'Z'
    const std::uint64_t capitals = fromA & ~pastZ & ~bytes & high;
    return bytes | (capitals >> 2);  // 0x80 >> 2 is the bit that makes 'A' 'a'
}

// The bytes of a text eight at a time, until `stop` says so: whether it
// never did. A text of eight bytes or more ends with its last eight (which
// may overlap the word before); a shorter one is one word padded with zeros.
template <typename Stop>
bool noWord(std::string_view text, Stop stop) {
    std::uint64_t word = 0;
    if (text.size() < 8) {
        if (!text.empty()) std::memcpy(&word, text.data(), text.size());
        return !stop(word);
    }
    for (std::size_t at = 0; at + 8 < text.size(); at += 8) {
        std::memcpy(&word, text.data() + at, 8);
        if (stop(word)) return false;
    }
    std::memcpy(&word, text.data() + text.size() - 8, 8);
    return !stop(word);
}

inline constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Whether every byte of the text is ASCII (names are read by the hundred
// thousand: inline).
inline bool isAscii(std::string_view text) {
    return noWord(text, [](std::uint64_t word) { return (word & kHighBits) != 0; });
}
// Whether the text is ASCII without a capital letter: its own lower case.
inline bool isLowerAscii(std::string_view text) {
    return noWord(text, [](std::uint64_t word) { return (word & kHighBits) != 0 || lowerAsciiWord(word) != word; });
}

}  // namespace kestrelle::names
