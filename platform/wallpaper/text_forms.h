// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a file and a colour are written for each desktop's settings: a colour
// as "#RRGGBB", a file as an escaped file:// URI, and the quoting of the
// settings languages that carry them (GVariant text, JavaScript).

#include "platform/common/result.h"

#include <QRgb>

#include <filesystem>
#include <optional>
#include <string>

namespace kestrelle::wallpaper {

// "#RRGGBB" in upper-case hexadecimal; alpha is ignored.
std::string hexColor(QRgb color);

// The absolute form of the file as an escaped file:// URI (spaces, quotes,
// non-ASCII letters percent-encoded as UTF-8).
std::string fileUri(const std::filesystem::path& file);

// A GVariant text-format string literal in single quotes, as gsettings
// parses its value argument.
std::string gvariantString(const std::string& text);

// The value of a GVariant printed in text form, as `gsettings get` prints
// it: a string literal in single or double quotes is unquoted and its
// escapes resolved; any other value (true, 42) is returned trimmed. Nothing
// for a malformed literal.
std::optional<std::string> parseGVariantText(const std::string& text);

// The text without blanks and line ends at either end.
std::string trimmedText(const std::string& text);

// A JavaScript string literal in double quotes: backslashes, quotes, line
// breaks and other control characters escaped, so the text cannot end the
// literal early.
std::string javaScriptString(const std::string& utf8);

// The file's absolute path, or an error when it is not a readable file:
// every adapter hands the desktop a file that exists.
Result<std::filesystem::path> readableFile(const std::filesystem::path& file);

}  // namespace kestrelle::wallpaper
