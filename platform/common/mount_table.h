// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The system's mount table as the kernel gives it (/proc/self/mountinfo,
// proc(5)): every mount, pseudo file systems included, each with the folder
// it is mounted on, its file system type, its source and the device number
// its files carry (st_dev). Qt's storage information leaves out the pseudo
// file systems, which are what a walk of a whole disk has to stay out of.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelle {

struct MountPoint {
    std::filesystem::path folder;  // where it is mounted
    std::string fileSystem;        // "ext4", "proc", "tmpfs", "fuse.sshfs"
    std::string source;            // "/dev/sdb1", "proc", "server:/share"
    std::uint64_t device = 0;      // the st_dev of its files
};

// The mounts of a mountinfo text, in its order; lines that do not parse are
// left out.
std::vector<MountPoint> parseMountInfo(std::string_view text);

// The mounts of this process's mount namespace now; empty when the table
// cannot be read.
std::vector<MountPoint> readMountTable();

}  // namespace kestrelle
