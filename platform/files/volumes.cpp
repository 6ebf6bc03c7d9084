// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files/volumes.h"

#include <algorithm>
#include <set>
#include <string>

namespace kestrelle {
namespace fs = std::filesystem;

namespace {

// Whether `path` lies strictly below `folder` ("/media/usb" below "/media").
bool below(const fs::path& path, std::string_view folder) {
    // Normalising works on the text alone: "." and ".." are resolved without touching the disk,
    // and links are not followed.
    const std::string text = path.lexically_normal().string();
    // The '/' after the folder keeps "/mediaset" from counting as below "/media", and the size
    // test leaves out "/media/" itself.
    return text.size() > folder.size() + 1 && text.compare(0, folder.size(), folder) == 0 &&
           text[folder.size()] == '/';
}

bool at(const fs::path& path, std::string_view folder) {
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text == folder;
}

constexpr std::string_view kSystemFolders[] = {"/boot", "/dev", "/efi",  "/gnu", "/home", "/nix", "/opt", "/proc",
                                               "/root", "/run", "/snap", "/sys", "/tmp",  "/usr", "/var"};

}  // namespace

bool isUserVolume(const MountedVolume& volume, std::string_view user) {
    const fs::path& root = volume.root;
    if (root.empty() || root.is_relative() || at(root, "/")) return false;
    if (below(root, "/media") || below(root, "/mnt")) return true;
    // Must come before the system folders, because "/run" is among them and would refuse these
    // mounts too. Without a user name no volume here is accepted.
    if (below(root, "/run/media")) return !user.empty() && below(root, "/run/media/" + std::string(user));
    for (std::string_view system : kSystemFolders)
        if (at(root, system) || below(root, system)) return false;
    return volume.device.starts_with("/dev/") && volume.fileSystem != "squashfs";
}

std::vector<MountedVolume> userVolumes(std::vector<MountedVolume> mounted, std::string_view user) {
    std::vector<MountedVolume> out;
    std::set<std::string> seen;
    for (auto& volume : mounted) {
        if (!isUserVolume(volume, user)) continue;
        // The key ignores spelling, so "/data" and "/data/" are one mount point, and the first one
        // listed is kept.
        std::string key = volume.root.lexically_normal().string();
        while (key.size() > 1 && key.back() == '/') key.pop_back();
        if (!seen.insert(key).second) continue;
        // The element is moved from here, so its root has to be read into the key beforehand.
        out.push_back(std::move(volume));
    }
    return out;
}

}  // namespace kestrelle
