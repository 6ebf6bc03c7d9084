// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The masks of a file pattern, ready to match names against: masks separated
// by ';', '*' for any run of characters and '?' for exactly one, without
// regard to case; blanks around a mask are ignored. "*.*" matches every
// name, dot or not; a pattern with no mask at all matches every name.
// Building one folds the masks once; matching does not allocate for an ASCII
// name. An object may be used from any thread.
//
// Most patterns are a few extensions ("*.bmp;*.ico"): those masks are kept
// as the few last bytes they ask for, and a name is matched against them
// with one look at its tail, whatever it holds before.

#include "platform/files/names.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelle {

class NameMasks {
public:
    explicit NameMasks(std::string_view patterns);

    bool matches(std::string_view name) const;
    // Whether a name that is ASCII matches; a name that is not ASCII is
    // taken as matching (its shown form, which may differ, decides later).
    // Inline: a walk asks it of every file it reads.
    bool matchesOrIsNotAscii(std::string_view name) const {
        if (!any_ || all_ || (mayHaveShortEnding(name) && hasShortEnding(name)) || !names::isAscii(name)) return true;
        return !onlyShortEndings_ && asciiMatchesAnother(name);
    }

private:
    // A mask "*" + an ASCII tail of at most eight bytes: that tail in lower
    // case as one number.
    struct ShortEnding {
        std::size_t size;
        std::uint64_t tail;
    };
    void addEnding(std::string ending);
    // Whether the name's last byte is the last byte of a short ending.
    bool mayHaveShortEnding(std::string_view name) const {
        if (name.empty()) return false;
        const auto last = static_cast<unsigned char>(name.back());
        return (lastBytes_[last / 64] >> (last % 64) & 1) != 0;
    }
    // Whether the name's last bytes, in lower case, are one of those tails.
    bool hasShortEnding(std::string_view name) const;
    // Whether an ASCII name matches a mask other than a short ending, or
    // by its case-folded form.
    bool asciiMatchesAnother(std::string_view name) const;
    // Whether an ASCII name matches a mask other than a short ending.
    bool asciiMatchesOthers(std::string_view name) const;
    // Whether the name's case-folded code points match a mask.
    bool matchesFolded(std::string_view name) const;

    std::vector<std::u32string> masks_;      // case-folded code points of every mask
    std::vector<std::string> asciiMasks_;   // the ASCII masks with wildcards inside, in lower case
    std::vector<ShortEnding> shortEndings_;  // shortest first
    // The last bytes of those endings, in either case, one bit each: most
    // names that end in none of them are told by that byte alone.
    std::uint64_t lastBytes_[4] = {};
    std::vector<std::string> asciiEndings_;  // the longer ASCII masks "*" + literal tail: that tail, in lower case
    bool any_ = false;
    bool all_ = false;
    bool asciiOnly_ = true;
    bool onlyShortEndings_ = true;  // every mask is a short ending
};

}  // namespace kestrelle
