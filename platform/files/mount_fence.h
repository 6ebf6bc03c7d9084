// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The mounts a catalogue walk of a drive stays out of. Below the drive's
// folder the walk goes on into another disk mounted there (a file system on
// a block device: a second partition, a stick, a disk image), but never into
// a mount that is a drive of its own (it is walked under its own letter),
// nor into a file system that is not a disk: the kernel's pseudo file
// systems (proc, sysfs, devtmpfs, cgroup, debugfs, tracefs, ...), memory
// file systems (tmpfs), network and FUSE file systems, and squashfs images
// (snaps). Where the drive's own folder lies on such a file system, that one
// is the drive's and is walked.

#include "platform/common/mount_table.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kestrelle {

class DriveMap;

// Whether a mount holds a disk's files: a file system on a block device
// (not a squashfs image), or ZFS.
bool isDiskMount(const MountPoint& mount);

class MountFence {
public:
    // Keeps nothing out.
    MountFence() = default;
    // The fence of drive `letter` of `map`, from the system's mounts.
    MountFence(const std::vector<MountPoint>& mounts, const DriveMap& map, char letter);

    // Whether the walk stays out of a host folder: a mount point kept out.
    bool keepsOut(std::string_view hostFolder) const;
    // Whether a folder read with this device number lies on a file system
    // kept out (reached through a symbolic link, not at its mount point).
    bool keepsOutDevice(std::uint64_t device) const;
    bool empty() const { return folders_.empty(); }

private:
    std::unordered_set<std::string> folders_;  // mount points kept out, as mountKey gives them
    std::unordered_set<std::uint64_t> devices_;
};

}  // namespace kestrelle
