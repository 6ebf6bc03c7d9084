// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/kernel/ini_file.h"

#include "platform/files/names.h"

namespace kestrelle {
namespace {

// Keeps the text as a list of lines, each with its own ending, and answers lookups and edits by
// scanning that list anew on every call, with no index to keep in step. sectionName and keyLine
// classify a line; a line that neither accepts is carried along untouched. findSection gives the
// index of a header, and value, setValue and removeValue walk from the line after it to the next
// header. Edits change lines_ in place, and serialise joins whatever stands there.
constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kBom = "\xEF\xBB\xBF";

using names::trimmed;

bool sameName(std::string_view a, std::string_view b) {
    return names::foldCase(trimmed(a)) == names::foldCase(trimmed(b));
}

std::string_view withoutBom(std::string_view text) {
    // substr cuts off at the end of a text shorter than the mark, so an empty line is fine here.
    if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
    return text;
}

// The name of a section header line, or nullopt.
std::optional<std::string_view> sectionName(std::string_view line) {
    // The mark is skipped for the comparison but stays in the stored line. Without this a header
    // on the first line of a file with a mark would not begin with '[' and its section would not
    // be found.
    const std::string_view t = trimmed(withoutBom(line));
    if (t.empty() || t.front() != '[') return std::nullopt;
    const auto close = t.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // "[]" gives an empty name, not nullopt, so it still ends the section above it.
    return trimmed(t.substr(1, close - 1));
}

// The views point into the line passed to keyLine, so they must not be used once that line is
// changed or erased.
struct KeyLine {
    std::string_view key;
    std::string_view value;
    std::size_t valueStart;  // offset in the line where the value's text begins
};

std::optional<KeyLine> keyLine(std::string_view line) {
    const std::string_view t = trimmed(line);
    if (t.empty() || t.front() == ';' || t.front() == '[') return std::nullopt;
    // The first '=' divides the line: "a=b=c" is key "a" with value "b=c".
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string_view key = trimmed(line.substr(0, eq));
    if (key.empty()) return std::nullopt;
    // For "Key =  old" eq is 4 and valueStart moves from 5 to 7, so setValue can keep "Key =  "
    // and replace the rest.
    std::size_t valueStart = eq + 1;
    while (valueStart < line.size() && kBlanks.find(line[valueStart]) != std::string_view::npos) ++valueStart;
    return KeyLine{key, trimmed(line.substr(eq + 1)), valueStart};
}

bool isBlank(std::string_view line) { return trimmed(line).empty(); }

}  // namespace

IniFile IniFile::parse(std::string_view bytes) {
    // A line ends at CR LF, LF or a CR alone (as the editors of old disks
    // wrote them); each line keeps its own ending.
    IniFile file;
    while (!bytes.empty()) {
        const auto end = bytes.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            file.lines_.push_back({std::string(bytes), {}});
            break;
        }
        // The bound is tested before the next byte is read, since a CR may be the last byte.
        // "a\r\n\nb" becomes "a" with CR LF, an empty line with LF, and "b" with no ending.
        const std::size_t eolLength = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1;
        file.lines_.push_back({std::string(bytes.substr(0, end)), std::string(bytes.substr(end, eolLength))});
        bytes.remove_prefix(end + eolLength);
    }
    return file;
}

std::string IniFile::serialise() const {
    std::string out;
    for (const auto& line : lines_) {
        out += line.text;
        out += line.eol;
    }
    return out;
}

std::string IniFile::newline() const {
    for (const auto& line : lines_)
        if (!line.eol.empty()) return line.eol;
    return "\r\n";
}

std::optional<std::size_t> IniFile::findSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (auto name = sectionName(lines_[i].text); name && sameName(*name, section)) return i;
    return std::nullopt;
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
    const auto start = findSection(section);
    if (!start) return std::nullopt;
    for (std::size_t i = *start + 1; i < lines_.size(); ++i) {
        if (sectionName(lines_[i].text)) break;
        // A key with nothing after '=' returns an empty string, which differs from the nullopt of
        // a missing key.
        if (auto entry = keyLine(lines_[i].text); entry && sameName(entry->key, key))
            return std::string(entry->value);
    }
    return std::nullopt;
}

void IniFile::removeValue(std::string_view section, std::string_view key) {
    const auto start = findSection(section);
    if (!start) return;
    for (std::size_t i = *start + 1; i < lines_.size(); ++i) {
        if (sectionName(lines_[i].text)) return;
        if (auto entry = keyLine(lines_[i].text); entry && sameName(entry->key, key)) {
            // The erase leaves entry's views dangling, so the loop must not go on. A second line
            // with the same key stays and is the one value() finds next.
            lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

void IniFile::removeSectionIfEmpty(std::string_view section) {
    const auto start = findSection(section);
    if (!start) return;
    std::size_t end = *start + 1;
    // Blank lines up to the next header count as part of the section and go with it.
    for (; end < lines_.size() && !sectionName(lines_[end].text); ++end) {
        if (!isBlank(lines_[end].text)) return;
    }
    std::size_t first = *start;
    // With the lines "a=1", "", "[S]", start is 2 and end is 3, the end of the file, so first
    // drops to 1 and "a=1" is left. When another section follows, the blank line stays to separate
    // it from what comes before.
    if (end == lines_.size() && first > 0 && isBlank(lines_[first - 1].text)) --first;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(first), lines_.begin() + static_cast<std::ptrdiff_t>(end));
}

Status IniFile::checkEntry(std::string_view section, std::string_view key, std::string_view value) {
    auto hasBreak = [](std::string_view text) {
        // The length is given because a plain literal would end at its NUL, and the NUL would drop
        // out of the search.
        return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
    };
    section = trimmed(section);
    key = trimmed(key);
    if (section.empty()) return makeError("the section name is empty");
    if (hasBreak(section) || section.find(']') != std::string_view::npos)
        return makeError("the section name \"" + std::string(section) + "\" holds a line break or ']'");
    if (key.empty()) return makeError("the key name is empty");
    // A key "a=b" with value "c" would read back as key "a" with value "b=c", and a leading '[' or
    // ';' would keep keyLine from seeing a key at all. front() relies on the empty check above.
    if (hasBreak(key) || key.find('=') != std::string_view::npos || key.front() == '[' || key.front() == ';')
        return makeError("the name \"" + std::string(key) + "\" cannot be written as a key");
    if (hasBreak(value)) return makeError("the value for \"" + std::string(key) + "\" holds a line break");
    return Status::success();
}

Status IniFile::setValue(std::string_view section, std::string_view key, std::string_view value) {
    if (Status ok = checkEntry(section, key, value); !ok) return ok;
    section = trimmed(section);
    key = trimmed(key);
    value = trimmed(value);
    const std::string nl = newline();
    const std::string newLine = std::string(key) + "=" + std::string(value);

    const auto start = findSection(section);
    if (!start) {
        if (!lines_.empty()) {
            // Without an ending here the new header would run on from the last line's text. "a=1"
            // becomes "a=1", a blank line, "[S]" and "k=v", each with an ending; an empty file
            // gets no blank line first.
            if (lines_.back().eol.empty()) lines_.back().eol = nl;
            if (!isBlank(lines_.back().text)) lines_.push_back({{}, nl});
        }
        lines_.push_back({"[" + std::string(section) + "]", nl});
        lines_.push_back({newLine, nl});
        return Status::success();
    }

    // Starts at the header, so a section without keys gets its first one right below it. Each key
    // line passed moves it on, while comments and blanks do not.
    std::size_t insertAfter = *start;
    for (std::size_t i = *start + 1; i < lines_.size(); ++i) {
        if (sectionName(lines_[i].text)) break;
        const auto entry = keyLine(lines_[i].text);
        if (!entry) continue;
        if (sameName(entry->key, key)) {
            std::string& text = lines_[i].text;
            // Blanks after the old value go with it; the line's ending is held apart and stays.
            text = text.substr(0, entry->valueStart) + std::string(value);
            return Status::success();
        }
        insertAfter = i;
    }
    // This reference must be finished with before the insert below, which may move the lines.
    Line& before = lines_[insertAfter];
    std::string eol = nl;
    if (before.eol.empty()) {
        // The file ends here without a line ending; it still does afterwards.
        before.eol = nl;
        eol.clear();
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAfter) + 1, Line{newLine, eol});
    return Status::success();
}

}  // namespace kestrelle
