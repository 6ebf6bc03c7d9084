// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/picture/limits.h"

#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

namespace kestrelle::picture {

namespace {

// The largest value stands for "no figure", so std::min drops it as soon as a real figure turns
// up.
constexpr std::uint64_t kUnknown = std::numeric_limits<std::uint64_t>::max();

std::optional<std::uint64_t> readNumber(const std::string& file) {
    std::ifstream in(file);
    std::string text;
    // A cgroup v2 file holds the word "max" where no limit is set. That counts as no number, like
    // a missing file or text std::stoull rejects.
    if (!(in >> text) || text == "max") return std::nullopt;
    try {
        return std::stoull(text);
    } catch (...) {
        return std::nullopt;
    }
}

// "Key:   123 kB" lines of /proc files, in bytes.
std::optional<std::uint64_t> procField(const char* file, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // The key is matched at the start of the line and includes its colon, so "VmData:" cannot
        // match a longer field name.
        if (line.compare(0, key.size(), key) != 0) continue;
        std::istringstream fields(line.substr(key.size()));
        std::uint64_t value = 0;
        std::string unit;
        if (!(fields >> value)) return std::nullopt;
        fields >> unit;
        // A line of "123 kB" gives 123 * 1024 = 125952.
        return unit == "kB" ? value * 1024 : value;
    }
    return std::nullopt;
}

// Room under the control group's memory limit (cgroup v2, else v1).
std::uint64_t cgroupRoom() {
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    std::uint64_t room = kUnknown;
    while (std::getline(in, line)) {
        // Each line reads id:controllers:path. The v2 hierarchy leaves the controllers empty, as
        // in "0::/user.slice", which selects the branch below.
        const auto first = line.find(':');
        const auto second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        std::optional<std::uint64_t> limit, usage;
        if (controllers.empty()) {
            limit = readNumber("/sys/fs/cgroup" + path + "/memory.max");
            usage = readNumber("/sys/fs/cgroup" + path + "/memory.current");
        } else if (controllers.find("memory") != std::string::npos) {
            // Inside a container the group's own folder is often the root.
            for (const std::string& folder : {"/sys/fs/cgroup/memory" + path, std::string("/sys/fs/cgroup/memory")}) {
                limit = readNumber(folder + "/memory.limit_in_bytes");
                usage = readNumber(folder + "/memory.usage_in_bytes");
                if (limit) break;
            }
        }
        // Usage can stand above the limit, and the unsigned difference would then wrap to a huge
        // room, so it becomes 0. Where several lines give figures, the smallest room wins.
        if (limit && usage) room = std::min(room, *limit > *usage ? *limit - *usage : 0);
    }
    return room;
}

// Room under a resource limit, given what the process uses of it now.
std::uint64_t rlimitRoom(int resource, const char* statusField) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kUnknown;
    // If the usage cannot be read, it counts as 0 and the full limit is taken as room.
    const std::uint64_t used = procField("/proc/self/status", statusField).value_or(0);
    return limit.rlim_cur > used ? limit.rlim_cur - used : 0;
}

}  // namespace

std::uint64_t availableMemory() {
    std::uint64_t room = procField("/proc/meminfo", "MemAvailable:").value_or(kUnknown);
    room = std::min(room, cgroupRoom());
    room = std::min(room, rlimitRoom(RLIMIT_AS, "VmSize:"));
    room = std::min(room, rlimitRoom(RLIMIT_DATA, "VmData:"));
    return room;
}

Limits Limits::forThisMachine() {
    Limits limits;
    const std::uint64_t room = availableMemory();
    // With 1.5 GiB of room an image may take 512 MiB; from 3 GiB up kMaxImageBytes decides. With
    // no figure at all the default stays.
    if (room != kUnknown) limits.maxImageBytes = std::min(kMaxImageBytes, room / 3);
    return limits;
}

}  // namespace kestrelle::picture
