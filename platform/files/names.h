// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Names as the drive-letter world sees them: which host names can be shown
// as they are, the form the others are shown in, their lower-case display
// form, and case-insensitive comparison.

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

}  // namespace kestrelle::names
