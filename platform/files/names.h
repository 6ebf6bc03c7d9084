// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Names as the drive-letter world sees them: which host names can be shown,
// their lower-case display form, and case-insensitive comparison.

#include <string>
#include <string_view>

namespace kestrelle::names {

// Whether a host file name can appear in a drive-letter path and in the
// lists: valid UTF-8, no backslash, no control character (C0, DEL or C1),
// not empty. Hidden (dot) names are showable; the lists leave them out.
bool isShowable(std::string_view name);

// Whether a name is hidden: it starts with a dot.
bool isHidden(std::string_view name);

// The name in lower case (Unicode lower-casing for non-ASCII text).
std::string lowerCase(std::string_view utf8);

// The case-folded form used to compare names without regard to case.
std::string foldCase(std::string_view utf8);

// The text without the blanks (spaces and TABs) around it.
std::string_view trimmed(std::string_view text);

}  // namespace kestrelle::names
