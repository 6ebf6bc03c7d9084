// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which of the system's mounted volumes become drives: the ones a user keeps
// pictures on, as a file manager shows them.
//
// - Anything mounted below /media or /mnt, or below /run/media/$USER (where
//   the desktop mounts removable media and the administrator extra disks).
// - Elsewhere, a disk of its own (a device under /dev, not a squashfs
//   image) mounted outside the system's folders: a second disk at /data.
// - Never the root folder (z: already shows it), nor anything below /boot,
//   /dev, /efi, /gnu, /home (the home folder is c:), /nix, /opt, /proc,
//   /root, /run, /snap, /sys, /tmp, /usr or /var, nor another user's
//   /run/media folder.
// The same mount point listed twice counts once.

#include "platform/host/host.h"

#include <string_view>
#include <vector>

namespace kestrelle {

bool isUserVolume(const MountedVolume& volume, std::string_view user);

// The user's volumes of `mounted`, in the order given.
std::vector<MountedVolume> userVolumes(std::vector<MountedVolume> mounted, std::string_view user);

}  // namespace kestrelle
