// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An INI file held as its lines, for reading and editing without disturbing
// anything else in it. Pure: parse() takes the file's bytes, serialise()
// gives them back, byte for byte when nothing was changed.
//
// A section header is "[name]" (blanks around it allowed, anything after the
// ']' ignored); a key line is "key=value" inside a section, with blanks around
// the key and the value ignored. Lines before the first section, comments
// (';'), blank lines and anything else are kept as they are. Section and key
// names compare without regard to case; the first matching section, and in it
// the first matching key, is the one read and written. Lines end with CRLF,
// LF or a lone CR as found; a line added takes the file's first line ending
// (CRLF in a file that has none yet).

#include "platform/common/result.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelle {

class IniFile {
public:
    static IniFile parse(std::string_view bytes);
    std::string serialise() const;

    // The value of a key, blanks around it removed; nullopt when the section
    // or the key is missing.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;

    // Whether an entry can be written without changing the file's structure:
    // a non-empty section with no ']', a non-empty key with no '=' and not
    // starting with '[' or ';', and no CR, LF or NUL anywhere. Values with a
    // line break are refused, never stripped, so that what is read back is
    // what was written.
    static Status checkEntry(std::string_view section, std::string_view key, std::string_view value);

    // Sets a key (checkEntry first; an invalid entry is refused and nothing
    // changes). An existing key line keeps its place and its key text; only
    // the value after '=' changes. A new key goes after the last key line of
    // its section (so before the blank lines and comments that end it), a new
    // section at the end of the file after a blank line.
    Status setValue(std::string_view section, std::string_view key, std::string_view value);
    // Removes a key's line (the first matching key of the first matching
    // section); the rest of the file, the section header included, stays.
    // Nothing changes when the key is missing.
    void removeValue(std::string_view section, std::string_view key);
    // Removes a section that holds nothing but blank lines: its header and
    // those lines, and at the end of the file the blank line before it (the
    // one setValue puts before a new section), so that a section added and
    // emptied again leaves the file as it was. A section with a key, a
    // comment or anything else in it stays.
    void removeSectionIfEmpty(std::string_view section);

private:
    struct Line {
        std::string text;  // without its line ending
        std::string eol;   // "\r\n", "\n", "\r", or "" for a last line without one
    };
    std::string newline() const;
    std::optional<std::size_t> findSection(std::string_view section) const;

    std::vector<Line> lines_;
};

}  // namespace kestrelle
