// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Patterns of file masks in the file lists' syntax: masks separated by ';',
// the blanks around a mask ignored (matchesPattern in listing.h).

#include <string>
#include <string_view>

namespace kestrelle::masks {

// The pattern's masks without their blanks and without empty ones, joined
// by ';'; empty when the pattern holds no mask.
std::string normalised(std::string_view pattern);

// The pattern followed by the masks of `extra`; the pattern unchanged when
// `extra` holds no mask.
std::string widened(std::string_view pattern, std::string_view extra);

}  // namespace kestrelle::masks
