// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The classic Boolean: a 16-bit integer, True is -1 and False 0; any value
// but 0 is true.

#include <cstdint>

namespace kestrelle {

using Boolean = std::int16_t;
inline constexpr Boolean True = -1;
inline constexpr Boolean False = 0;

}  // namespace kestrelle
