// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/common/mount_table.h"

#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>

#include <sys/sysmacros.h>

namespace kestrelle {

namespace {

// A field with the kernel's octal escapes (\040 a blank, \011 a TAB, \012 a
// line break, \134 a backslash) undone.
std::string unescaped(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            int value = 0;
            bool octal = digits.size() == 3;
            for (char c : digits) {
                if (c < '0' || c > '7') octal = false;
                value = value * 8 + (c - '0');
            }
            if (octal && value < 256) {
                out += static_cast<char>(value);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && line[at] == ' ') ++at;
        const std::size_t end = line.find(' ', at);
        const std::size_t stop = end == std::string_view::npos ? line.size() : end;
        if (stop > at) out.push_back(line.substr(at, stop - at));
        at = stop;
    }
    return out;
}

std::optional<unsigned> number(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// One line: ID, parent ID, major:minor, root, mount point, options, optional
// fields up to "-", then the file system type, the source and its options.
std::optional<MountPoint> parseLine(std::string_view line) {
    const auto f = fields(line);
    if (f.size() < 7) return std::nullopt;
    std::size_t dash = 6;
    while (dash < f.size() && f[dash] != "-") ++dash;
    if (dash + 2 >= f.size()) return std::nullopt;
    const auto colon = f[2].find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto major = number(f[2].substr(0, colon));
    const auto minor = number(f[2].substr(colon + 1));
    if (!major || !minor) return std::nullopt;
    MountPoint mount;
    mount.folder = unescaped(f[4]);
    mount.fileSystem = unescaped(f[dash + 1]);
    mount.source = unescaped(f[dash + 2]);
    mount.device = static_cast<std::uint64_t>(::makedev(*major, *minor));
    return mount;
}

}  // namespace

std::vector<MountPoint> parseMountInfo(std::string_view text) {
    std::vector<MountPoint> out;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (auto mount = parseLine(line)) out.push_back(std::move(*mount));
    }
    return out;
}

std::vector<MountPoint> readMountTable() {
    std::ifstream in("/proc/self/mountinfo", std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return parseMountInfo(text.str());
}

}  // namespace kestrelle
