// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files/name_masks.h"

#include "platform/files/names.h"

#include <QList>
#include <QString>

#include <algorithm>

namespace kestrelle {

namespace {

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
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == Char('*')) ++m;
    return m == mask.size();
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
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
                asciiEndings_.push_back(names::foldCase(mask.substr(1)));  // "*.bmp": names ending so
            else asciiMasks_.push_back(names::foldCase(mask));
        }
        if (end == std::string_view::npos) break;
        patterns.remove_prefix(end + 1);
    }
}

bool NameMasks::matches(std::string_view name) const {
    if (!any_ || all_) return true;
    if (isAscii(name)) {
        // A mask that is not ASCII cannot match an ASCII name, except where
        // case folding maps it there; those go the long way. The lists'
        // names are in lower case already and are not copied.
        // Endings ("*.bmp") are compared in place, letter by letter.
        const auto lowered = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        for (const auto& ending : asciiEndings_) {
            if (name.size() < ending.size()) continue;
            const std::string_view tail = name.substr(name.size() - ending.size());
            if (std::equal(tail.begin(), tail.end(), ending.begin(), [&](char a, char b) { return lowered(a) == b; }))
                return true;
        }
        if (asciiMasks_.empty() && asciiOnly_) return false;
        const bool lower = std::none_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
        std::string copy;
        if (!lower) {
            copy.assign(name);
            for (char& c : copy) c = lowered(c);
        }
        const std::string_view folded = lower ? name : std::string_view(copy);
        for (const auto& mask : asciiMasks_)
            if (wildcardMatch(folded, std::string_view(mask))) return true;
        if (asciiOnly_) return false;
    }
    const std::u32string folded = codePoints(name);
    for (const auto& mask : masks_)
        if (wildcardMatch(folded, mask)) return true;
    return false;
}

}  // namespace kestrelle
