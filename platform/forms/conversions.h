// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The run time's conversion of text to a number (Val): the leading number of
// the text, blanks ignored wherever they stand, stopping at the first
// character that cannot continue a number; 0 when there is none.

#include <string_view>

namespace kestrelle::forms {

double Val(std::string_view text);

}  // namespace kestrelle::forms
