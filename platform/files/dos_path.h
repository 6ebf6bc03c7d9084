// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Drive-letter paths as the program sees them: "c:\", "c:\pics",
// "c:\pics\sky.bmp". The separator is the backslash (a forward slash is
// accepted on input); a folder path ends with a backslash only when it is the
// root of a drive. These helpers work on the text alone and never touch the
// disk; drive_map.h translates to host paths.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelle::dos {

// The drive letter a path starts with ("C:\pics" -> 'c'), in lower case;
// nullopt when the text does not start with a letter and a colon.
std::optional<char> driveLetter(std::string_view path);

// The letter of a drive text as the drive list shows it: "d: [usb]" -> 'd',
// "C:" -> 'c'. nullopt when the text does not start with a letter and a colon.
std::optional<char> parseDriveText(std::string_view driveText);

// The root of a drive: 'c' -> "c:\".
std::string root(char letter);

// The root of the drive a path lies on ("c:\pics\sky.bmp" -> "c:\"); empty
// when the path has no drive letter.
std::string rootOf(std::string_view path);

// Whether the path is the root of a drive ("c:", "c:\", "C:/").
bool isRoot(std::string_view path);

// The names after the root, in order: "c:\pics\2024\" -> {"pics", "2024"}.
// Empty and "." components are dropped; ".." is kept (the drive map resolves it).
std::vector<std::string> components(std::string_view path);

// The usual text of a path: lower-case drive letter, single backslashes, no
// trailing backslash except at a root, no "." components. Case of the names
// is kept. Empty when the path has no drive letter.
std::string normalise(std::string_view path);

// A folder and a name inside it joined by exactly one backslash:
// ("c:\", "pics") -> "c:\pics", ("c:\pics", "sky.bmp") -> "c:\pics\sky.bmp".
std::string join(std::string_view folder, std::string_view name);

// The folder that holds a path: "c:\pics\sky.bmp" -> "c:\pics",
// "c:\pics" -> "c:\"; the parent of a root is the root itself.
std::string parent(std::string_view path);

// The folders from the root down to the path itself, as the folder list
// shows them: "c:\pics\2024" -> {"c:\", "c:\pics", "c:\pics\2024"}.
// Empty when the path has no drive letter.
std::vector<std::string> ancestors(std::string_view path);

// The last name of a path ("c:\pics\sky.bmp" -> "sky.bmp"); empty for a root.
std::string fileName(std::string_view path);

// The path as the lists show it: all in lower case.
std::string displayCase(std::string_view path);
// Whether a path is in that case already (ASCII with no capital letter;
// another path is taken as not).
bool isDisplayCase(std::string_view path);

}  // namespace kestrelle::dos
