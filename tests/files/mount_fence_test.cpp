// SPDX-License-Identifier: GPL-3.0-or-later
// The mount table as the kernel writes it, and the mounts a walk of a drive
// stays out of.
#include "platform/files/drive_map.h"
#include "platform/files/mount_fence.h"
#include "platform/common/mount_table.h"

#include <gtest/gtest.h>

#include <sys/sysmacros.h>

namespace kestrelle {
namespace {

// Lines as /proc/self/mountinfo gives them: optional fields before the
// dash or none, the kernel's octal escapes in a mount point, a line cut short.
TEST(MountTable, ParsesTheKernelsLines) {
    const char* text =
        "26 32 0:24 / /proc rw,relatime shared:13 - proc proc rw\n"
        "32 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard\n"
        "73 72 7:0 / /media/alice/USB\\040STICK rw,relatime shared:1 master:2 - vfat /dev/sdb1 rw\n"
        "90 32 0:50 / /mnt/share rw - nfs4 server:/export rw,vers=4.2\n"
        "91 32 0:51 / /broken rw\n"
        "\n";
    const std::vector<MountPoint> mounts = parseMountInfo(text);
    ASSERT_EQ(mounts.size(), 4u);
    EXPECT_EQ(mounts[0].folder, "/proc");
    EXPECT_EQ(mounts[0].fileSystem, "proc");
    EXPECT_EQ(mounts[0].device, makedev(0, 24));
    EXPECT_EQ(mounts[1].source, "/dev/vda");
    EXPECT_EQ(mounts[2].folder, "/media/alice/USB STICK");
    EXPECT_EQ(mounts[2].fileSystem, "vfat");
    EXPECT_EQ(mounts[2].device, makedev(7, 0));
    EXPECT_EQ(mounts[3].source, "server:/export");
    // This machine's own table has the proc file system it is read from in
    // it (its root need not be a mount point of its own: a chroot's is not).
    bool proc = false;
    for (const MountPoint& mount : readMountTable())
        proc = proc || (mount.folder == "/proc" && mount.fileSystem == "proc");
    EXPECT_TRUE(proc);
}

// A walk of z: ("/") with c: the home folder and d: a stick: what it stays out
// of, by mount point and, for what is not a disk, by device.
TEST(MountFence, KeepsOutWhatIsNotADiskAndTheDrivesOfTheirOwn) {
    const std::vector<MountPoint> mounts = {
        {"/", "ext4", "/dev/vda1", makedev(254, 1)},
        {"/proc", "proc", "proc", makedev(0, 22)},
        {"/sys", "sysfs", "sysfs", makedev(0, 21)},
        {"/sys/kernel/tracing", "tracefs", "tracefs", makedev(0, 12)},
        {"/dev", "devtmpfs", "devtmpfs", makedev(0, 5)},
        {"/sys/fs/cgroup", "cgroup2", "cgroup2", makedev(0, 26)},
        {"/sys/kernel/debug", "debugfs", "debugfs", makedev(0, 7)},
        {"/run", "tmpfs", "tmpfs", makedev(0, 25)},
        {"/boot", "ext4", "/dev/vda2", makedev(254, 2)},
        {"/home", "ext4", "/dev/vda3", makedev(254, 3)},
        {"/media/alice/STICK", "vfat", "/dev/sdb1", makedev(8, 17)},
        {"/mnt/share", "nfs4", "server:/export", makedev(0, 50)},
        {"/home/alice/remote", "fuse.sshfs", "alice@host:", makedev(0, 51)},
        {"/snap/core/1", "squashfs", "/dev/loop3", makedev(7, 3)},
        {"/srv/pool", "zfs", "pool/pictures", makedev(0, 60)},
        {"/srv/bound", "ext4", "/dev/vda1", makedev(254, 1)},  // a folder of / bound there
        {"/media/alice/STICK", "ext4", "/dev/sdc1", makedev(8, 33)},  // mounted over the first
    };
    const DriveMap map({{'c', "/home/alice", "alice"}, {'d', "/media/alice/STICK", "STICK", true}, {'z', "/", {}}});
    const MountFence z(mounts, map, 'z');
    struct Row {
        const char* folder;
        bool keptOut;
    };
    const Row rows[] = {
        {"/proc", true},          {"/sys", true},          {"/dev", true},
        {"/sys/fs/cgroup", true}, {"/run", true},          {"/mnt/share", true},
        {"/home/alice/remote", true}, {"/snap/core/1", true}, {"/media/alice/STICK", true},
        {"/boot", false},         {"/home", false},        {"/srv/pool", false},
        {"/srv/bound", false},    {"/home/alice", false},  {"/usr", false},
        {"/proc/", true},
    };
    for (const Row& row : rows) EXPECT_EQ(z.keepsOut(row.folder), row.keptOut) << row.folder;
    EXPECT_TRUE(z.keepsOutDevice(makedev(0, 22))) << "proc reached through a link";
    EXPECT_TRUE(z.keepsOutDevice(makedev(0, 25)));
    EXPECT_FALSE(z.keepsOutDevice(makedev(254, 1))) << "the drive's own disk";
    EXPECT_FALSE(z.keepsOutDevice(makedev(8, 33))) << "another drive's disk is kept out by its folder alone";

    // The stick's own walk is its whole file system; c:'s keeps out only the
    // network file system in it.
    EXPECT_TRUE(MountFence(mounts, map, 'd').empty());
    const MountFence c(mounts, map, 'c');
    EXPECT_TRUE(c.keepsOut("/home/alice/remote"));
    EXPECT_FALSE(c.keepsOut("/proc")) << "not below the drive";
    // A drive whose own folder lies on a memory file system walks it.
    const DriveMap onRun({{'r', "/run/pictures", {}}});
    EXPECT_FALSE(MountFence(mounts, onRun, 'r').keepsOutDevice(makedev(0, 25)));
}

}  // namespace
}  // namespace kestrelle
