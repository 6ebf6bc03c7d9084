// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files/mount_fence.h"

#include "platform/files/drive_map.h"

#include <algorithm>
#include <map>
#include <system_error>

namespace kestrelle {
namespace fs = std::filesystem;

namespace {

// A folder as one text, without a trailing slash ("/" stays "/").
std::string folderKey(const fs::path& folder) {
    std::string key = folder.lexically_normal().string();
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    return key;
}

// Whether `path` lies strictly below `folder` (both keys).
bool below(const std::string& path, const std::string& folder) {
    if (folder == "/") return path.size() > 1 && path.front() == '/';
    return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

fs::path resolved(const fs::path& folder) {
    std::error_code ec;
    fs::path out = fs::canonical(folder, ec);
    return ec ? folder.lexically_normal() : out;
}

}  // namespace

bool isDiskMount(const MountPoint& mount) {
    if (mount.fileSystem == "zfs") return true;
    return mount.source.starts_with("/dev/") && mount.fileSystem != "squashfs";
}

MountFence::MountFence(const std::vector<MountPoint>& mounts, const DriveMap& map, char letter) {
    const Drive* drive = map.find(letter);
    if (!drive) return;
    const std::string root = folderKey(resolved(drive->folder));
    std::unordered_set<std::string> otherDrives;
    for (const Drive& other : map.drives())
        if (other.letter != drive->letter) otherDrives.insert(folderKey(resolved(other.folder)));

    // The mount seen at each folder is the last one mounted there.
    std::map<std::string, const MountPoint*> visible;
    for (const MountPoint& mount : mounts) visible[folderKey(mount.folder)] = &mount;
    // The drive's own file system: the mount its folder lies in.
    std::uint64_t own = 0;
    std::size_t ownLength = 0;
    for (const auto& [folder, mount] : visible) {
        if ((folder == root || below(root, folder)) && folder.size() >= ownLength) {
            own = mount->device;
            ownLength = folder.size();
        }
    }
    for (const auto& [folder, mount] : visible) {
        if (!below(folder, root)) continue;
        const bool disk = isDiskMount(*mount);
        if (disk && !otherDrives.count(folder)) continue;
        folders_.insert(folder);
        // A disk's device may be the drive's own (a folder of it bound
        // there): only the others' are told by their device.
        if (!disk && mount->device != own) devices_.insert(mount->device);
    }
}

bool MountFence::keepsOut(std::string_view hostFolder) const {
    if (folders_.empty()) return false;
    while (hostFolder.size() > 1 && hostFolder.back() == '/') hostFolder.remove_suffix(1);
    return folders_.count(std::string(hostFolder)) > 0;
}

bool MountFence::keepsOutDevice(std::uint64_t device) const { return devices_.count(device) > 0; }

}  // namespace kestrelle
