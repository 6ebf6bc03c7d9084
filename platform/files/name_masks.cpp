// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files/name_masks.h"

#include "platform/files/names.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <bit>
#include <cstring>

namespace kestrelle {

namespace {

// Matches file names against a pattern that the constructor splits once into folded masks. ASCII
// masks are also sorted into plain endings and general wildcard masks, which matches() tries byte
// by byte for an ASCII name. Other names, and ASCII names left undecided by a pattern with a
// non-ASCII mask, are folded to code points and compared with the full mask list.
std::u32string codePoints(std::string_view utf8) {
    const QString text =
        QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toCaseFolded();
    const QList<uint> ucs4 = text.toUcs4();
    std::u32string out;
    out.reserve(static_cast<std::size_t>(ucs4.size()));
    for (uint cp : ucs4) out.push_back(static_cast<char32_t>(cp));
    return out;
}

// '*' and '?' wildcard match, backtracking only to the last '*'.
template <class Text>
bool wildcardMatch(const Text& name, const Text& mask) {
    using Char = typename Text::value_type;
    std::size_t n = 0, m = 0;
    std::size_t starMask = Text::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == Char('?') || mask[m] == name[n])) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == Char('*')) {
            starMask = m++;
            starName = n;
        } else if (starMask != Text::npos) {
            // A mismatch after a '*' lets that star take one more character and retries the rest
            // of the mask. With "*ab" on "aab", the star first takes nothing and 'b' fails against
            // the second 'a'; it then takes one 'a' and "ab" fits.
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == Char('*')) ++m;
    return m == mask.size();
}

using names::isAscii;

char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// An ASCII tail of at most eight bytes is kept and compared as one number.
constexpr std::size_t kShortEnding = 8;

// The last `size` bytes of a text (at most eight, and no more than it
// holds) in lower case, as one number: the bytes as a copy of them into a
// zeroed word lays them out.
std::uint64_t tailKey(std::string_view text, std::size_t size) {
    std::uint64_t key = 0;
    if constexpr (std::endian::native == std::endian::little) {
        if (text.size() >= 8) {
            // The last eight bytes at once, shifted down to the last `size`.
            std::memcpy(&key, text.data() + text.size() - 8, 8);
            return names::lowerAsciiWord(size == 8 ? key : key >> (8 * (8 - size)));
        }
    }
    unsigned char bytes[8] = {};
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(text[text.size() - size + i]);
    std::memcpy(&key, bytes, 8);
    return names::lowerAsciiWord(key);
}

}  // namespace

NameMasks::NameMasks(std::string_view patterns) {
    while (true) {
        const auto end = patterns.find(';');
        const std::string_view mask = names::trimmed(patterns.substr(0, end));
        if (!mask.empty()) {
            any_ = true;
            if (mask == "*.*") all_ = true;
            masks_.push_back(codePoints(mask));
            if (!isAscii(mask)) asciiOnly_ = false;
            else if (mask[0] == '*' && mask.find_first_of("*?", 1) == std::string_view::npos)
                addEnding(names::foldCase(mask.substr(1)));  // "*.bmp": names ending so
            else asciiMasks_.push_back(names::foldCase(mask));
        }
        if (end == std::string_view::npos) break;
        patterns.remove_prefix(end + 1);
    }
    onlyShortEndings_ = asciiOnly_ && asciiMasks_.empty() && asciiEndings_.empty();
}

void NameMasks::addEnding(std::string ending) {
    if (ending.empty() || ending.size() > kShortEnding) {
        asciiEndings_.push_back(std::move(ending));
        return;
    }
    for (const unsigned char last : {static_cast<unsigned char>(ending.back()),
                                     static_cast<unsigned char>(ending.back() >= 'a' && ending.back() <= 'z'
                                                                    ? ending.back() - 'a' + 'A'
                                                                    : ending.back())})
        lastBytes_[last / 64] |= std::uint64_t{1} << (last % 64);
    const ShortEnding added{ending.size(), tailKey(ending, ending.size())};
    shortEndings_.insert(std::upper_bound(shortEndings_.begin(), shortEndings_.end(), added,
                                          [](const ShortEnding& a, const ShortEnding& b) { return a.size < b.size; }),
                         added);
}

bool NameMasks::hasShortEnding(std::string_view name) const {
    if (!mayHaveShortEnding(name)) return false;
    // The name's tail is made once for each length of ending.
    std::size_t size = 0;
    std::uint64_t tail = 0;
    for (const ShortEnding& ending : shortEndings_) {
        if (ending.size != size) {
            if (name.size() < ending.size) return false;  // and every one after it is longer still
            size = ending.size;
            tail = tailKey(name, size);
        }
        if (tail == ending.tail) return true;
    }
    return false;
}

bool NameMasks::asciiMatchesOthers(std::string_view name) const {
    // The lists' names are in lower case already and are not copied.
    // Endings are compared in place, letter by letter.
    for (const auto& ending : asciiEndings_) {
        if (name.size() < ending.size()) continue;
        const std::string_view tail = name.substr(name.size() - ending.size());
        if (std::equal(tail.begin(), tail.end(), ending.begin(), [&](char a, char b) { return lowered(a) == b; }))
            return true;
    }
    if (asciiMasks_.empty()) return false;
    const bool lower = std::none_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    std::string copy;
    if (!lower) {
        copy.assign(name);
        for (char& c : copy) c = lowered(c);
    }
    const std::string_view folded = lower ? name : std::string_view(copy);
    for (const auto& mask : asciiMasks_)
        if (wildcardMatch(folded, std::string_view(mask))) return true;
    return false;
}

bool NameMasks::matchesFolded(std::string_view name) const {
    const std::u32string folded = codePoints(name);
    for (const auto& mask : masks_)
        if (wildcardMatch(folded, mask)) return true;
    return false;
}

bool NameMasks::matches(std::string_view name) const {
    // A name whose last bytes are an ASCII ending matches whatever comes
    // before them: an ASCII byte is never part of a longer UTF-8 sequence,
    // so the name's folded form ends the same way.
    if (!any_ || all_ || hasShortEnding(name)) return true;
    if (isAscii(name)) {
        if (!onlyShortEndings_ && asciiMatchesOthers(name)) return true;
        // A mask that is not ASCII cannot match an ASCII name, except where
        // case folding maps it there; those go the long way.
        if (asciiOnly_) return false;
    }
    return matchesFolded(name);
}

bool NameMasks::asciiMatchesAnother(std::string_view name) const {
    return asciiMatchesOthers(name) || (!asciiOnly_ && matchesFolded(name));
}

}  // namespace kestrelle
