// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The masks of a file pattern, ready to match names against: masks separated
// by ';', '*' for any run of characters and '?' for exactly one, without
// regard to case; blanks around a mask are ignored. "*.*" matches every
// name, dot or not; a pattern with no mask at all matches every name.
// Building one folds the masks once; matching does not allocate for an ASCII
// name. An object may be used from any thread.

#include <string>
#include <string_view>
#include <vector>

namespace kestrelle {

class NameMasks {
public:
    explicit NameMasks(std::string_view patterns);

    bool matches(std::string_view name) const;

private:
    std::vector<std::u32string> masks_;      // case-folded code points of every mask
    std::vector<std::string> asciiMasks_;   // the ASCII masks with wildcards inside, in lower case
    std::vector<std::string> asciiEndings_;  // the ASCII masks "*" + literal tail: that tail, in lower case
    bool any_ = false;
    bool all_ = false;
    bool asciiOnly_ = true;
};

}  // namespace kestrelle
