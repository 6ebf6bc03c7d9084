// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files/dos_path.h"

#include "platform/files/names.h"

namespace kestrelle::dos {
namespace {

// Splits drive-letter paths into names and builds them back up, working on text alone. driveLetter
// decides whether a text has a drive at all, and the functions that return a rooted path give an
// empty result when it finds none. components does the splitting; normalise, parent and ancestors
// put its names back after root, which supplies the first backslash. Nothing here keeps state
// between calls, and ".." passes through as an ordinary name.
bool isSeparator(char c) { return c == '\\' || c == '/'; }

char lowerLetter(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::optional<char> driveLetter(std::string_view path) {
    if (path.size() < 2 || !isLetter(path[0]) || path[1] != ':') return std::nullopt;
    return lowerLetter(path[0]);
}

std::optional<char> parseDriveText(std::string_view driveText) {
    const auto first = driveText.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::nullopt;
    return driveLetter(driveText.substr(first));
}

std::string root(char letter) { return std::string{lowerLetter(letter), ':', '\\'}; }

std::string rootOf(std::string_view path) {
    const auto letter = driveLetter(path);
    return letter ? root(*letter) : std::string();
}

bool isRoot(std::string_view path) {
    if (!driveLetter(path)) return false;
    // driveLetter has already proved that two characters exist, so substr(2) cannot throw; for
    // "c:" nothing is left to check and the answer is true.
    for (char c : path.substr(2))
        if (!isSeparator(c)) return false;
    return true;
}

std::vector<std::string> components(std::string_view path) {
    std::vector<std::string> out;
    std::string_view rest = driveLetter(path) ? path.substr(2) : path;
    while (!rest.empty()) {
        std::size_t end = 0;
        while (end < rest.size() && !isSeparator(rest[end])) ++end;
        const std::string_view name = rest.substr(0, end);
        if (!name.empty() && name != ".") out.emplace_back(name);
        // Drops the name together with the separator after it, so each round makes progress;
        // doubled separators just give an empty name, which is skipped above.
        rest.remove_prefix(end < rest.size() ? end + 1 : end);
    }
    return out;
}

namespace {
// Already in the usual form: the lists pass their paths back and forth in it,
// and most paths need no work.
bool isNormal(std::string_view path) {
    if (path.size() < 3 || !(path[0] >= 'a' && path[0] <= 'z') || path[1] != ':' || path[2] != '\\') return false;
    if (path.size() == 3) return true;
    if (path.back() == '\\') return false;
    std::size_t start = 3;
    // Runs one step past the end so that the last name is checked too: in "c:\a\." the "." is only
    // seen at i == 6, the size.
    for (std::size_t i = 3; i <= path.size(); ++i) {
        if (i < path.size() && path[i] == '/') return false;
        if (i == path.size() || path[i] == '\\') {
            const std::string_view name = path.substr(start, i - start);
            if (name.empty() || name == ".") return false;
            start = i + 1;
        }
    }
    return true;
}
}  // namespace

std::string normalise(std::string_view path) {
    if (isNormal(path)) return std::string(path);
    const auto letter = driveLetter(path);
    if (!letter) return {};
    // The root is added whatever followed the colon, so "C:pics" becomes "c:\pics".
    std::string out = root(*letter);
    bool first = true;
    for (const auto& name : components(path)) {
        if (!first) out += '\\';
        out += name;
        first = false;
    }
    return out;
}

std::string join(std::string_view folder, std::string_view name) {
    while (!folder.empty() && isSeparator(folder.back())) folder.remove_suffix(1);
    while (!name.empty() && isSeparator(name.front())) name.remove_prefix(1);
    // A root has lost its backslash by now ("c:\" is "c:") and gets it back below; an empty name
    // therefore leaves a trailing backslash.
    std::string out(folder);
    out += '\\';
    out += name;
    return out;
}

std::string parent(std::string_view path) {
    const auto letter = driveLetter(path);
    if (!letter) return {};
    auto names = components(path);
    // A root has no names, and pop_back on an empty vector is undefined.
    if (!names.empty()) names.pop_back();
    std::string out = root(*letter);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i) out += '\\';
        out += names[i];
    }
    return out;
}

std::vector<std::string> ancestors(std::string_view path) {
    const auto letter = driveLetter(path);
    if (!letter) return {};
    std::vector<std::string> out{root(*letter)};
    // Each entry extends the one before it; join returns a new string, so the view of out.back()
    // is finished with before push_back can move the elements.
    for (const auto& name : components(path)) out.push_back(join(out.back(), name));
    return out;
}

std::string fileName(std::string_view path) {
    auto names = components(path);
    return names.empty() ? std::string() : names.back();
}

std::string displayCase(std::string_view path) { return names::lowerCase(path); }

bool isDisplayCase(std::string_view path) { return names::isLowerAscii(path); }

}  // namespace kestrelle::dos
