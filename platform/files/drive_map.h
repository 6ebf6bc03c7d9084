// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The drive letters the program sees, each mapped onto a host folder, and the
// translation between drive-letter paths and host paths.
//
// Default map: c: is the user's home folder (HOME, or the password
// database's when HOME is unset; labelled with the user name; no c: when
// neither is known); the mounted volumes the host reports (removable media
// and extra disks) follow as d:, e:, ... in the order of their mount
// folders' names, each labelled with the volume's own label as written, or
// with its mount folder's name when it has none; z: is "/" (no label). The
// volumes are read again whenever the drive list opens (refreshVolumes): a
// volume keeps its letter while it stays mounted, a new one takes the first
// free letter from d:. The setting KESTRELLE_DRIVES ("c=/tmp/x;d=/tmp/y")
// replaces the whole map, volumes included. A Windows directory
// (platform/files/windows_folder.h) that lies outside every drive gets a
// drive of its own, the first free letter of w, x, y, then v, u, ... down
// to a.
//
// Nothing outside a drive's folder is reachable through a drive-letter path:
// ".." stops at the drive's root, and a symbolic link is followed only when
// its target lies inside the same drive.

#include "platform/common/result.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelle {

class Host;
struct DirectoryListing;

struct Drive {
    char letter = 0;               // 'a'..'z', lower case
    std::filesystem::path folder;  // the host folder the drive maps onto
    std::string label;             // empty when the drive has no label
    bool volume = false;           // one of the host's mounted volumes
    bool ready = true;             // false: the volume does not answer, or is gone
};

struct MountedVolume;

class DriveMap {
public:
    DriveMap() = default;
    // Drives are kept in letter order; a later drive with a letter already
    // taken is dropped.
    explicit DriveMap(std::vector<Drive> drives);

    // The map the host's settings and volumes describe (see above).
    static DriveMap fromHost(const Host& host);

    // Parses KESTRELLE_DRIVES: entries "letter=absolute folder" separated by
    // ';'. Malformed entries (no '=', not a single letter, a relative folder,
    // a letter given again: the first stays) are skipped, and each is
    // described in *problems by the entry as given and why it is left out.
    // Drives from the setting are labelled with their folder's name.
    static std::vector<Drive> parseSetting(std::string_view text,
                                           std::vector<std::string>* problems = nullptr);
    // The problems of the host's KESTRELLE_DRIVES, as parseSetting describes
    // them; none when it is not set. The map is made of the other entries:
    // the program says these once when it starts.
    static std::vector<std::string> settingProblems(const Host& host);

    const std::vector<Drive>& drives() const { return drives_; }
    // The drive with this letter (either case), or nullptr.
    const Drive* find(char letter) const;

    // The drive as the drive list shows it: "c: [alice]", "d: [USB STICK]",
    // "z:"; empty for a letter with no drive. Labels are shown as written.
    std::string driveText(char letter) const;
    // The texts of every drive, in letter order.
    std::vector<std::string> driveTexts() const;

    // Success when the drive exists, its volume answers and its folder is a
    // readable folder; otherwise an error saying the drive is not ready.
    Status checkReady(char letter) const;

    // Brings the volume drives in line with the volumes mounted now: a
    // volume still mounted keeps its letter (its label and readiness are
    // read again), a new one takes the first free letter from d: (new ones
    // in name order), one that is gone is dropped, except the drive `keep`
    // (the one the drive list shows), which stays, not ready. Nothing
    // changes in a map made from KESTRELLE_DRIVES. True when a drive came,
    // went or changed.
    bool refreshVolumes(const std::vector<MountedVolume>& mounted, std::optional<char> keep = std::nullopt);

    // The host path of a drive-letter path. Each name is looked up exactly
    // first, then without regard to case and as the lists show the names of
    // the folder (in lower case, U+FFFD for what cannot be shown: the first
    // in byte order of the names that show alike). The last name may be missing (a file about to be written); a
    // missing folder on the way is an error, as is an unknown or not-ready
    // drive and a link that leads out of the drive.
    Result<std::filesystem::path> toHost(std::string_view dosPath) const;
    // The same for a name about to be replaced rather than read or written
    // through: a symbolic link at the last name is that link itself, wherever
    // it leads (the folders on the way are followed as toHost follows them).
    Result<std::filesystem::path> toHostEntry(std::string_view dosPath) const;

    // Whether a host path lies inside a drive's folder (links and ".."
    // resolved as far as the path exists).
    bool holds(const std::filesystem::path& hostPath) const;

    // The drive-letter form of a host path: the drive whose folder holds it
    // most closely (c: before z: for a file in the home folder), then the
    // names as they are on disk, in the form they show in (names::shownName).
    // nullopt when no drive holds it.
    std::optional<std::string> toDos(const std::filesystem::path& hostPath) const;

    // Makes a folder reachable: when it lies inside a drive already, that
    // drive's letter; otherwise it gets a drive of its own on the first free
    // letter of w, x, y, v, u, ... a (labelled with the folder's name).
    // nullopt when every letter is taken.
    std::optional<char> reach(const std::filesystem::path& folder);

    // Each drive's current folder, as the folder list opens it when the drive
    // is chosen: its root until set. The map built from the host starts with
    // the working folder as the current folder of its drive.
    std::string currentFolder(char letter) const;
    // Records a folder as its drive's current folder (normalised; a path
    // without a drive letter, or on no drive, is ignored).
    void setCurrentFolder(std::string_view dosFolder);

private:
    void sortDrives();
    Result<std::filesystem::path> translate(std::string_view dosPath, bool followLastLink) const;

    std::vector<Drive> drives_;
    bool followsVolumes_ = false;
    std::map<char, std::string> currentFolders_;
};

// A name as shown (case-folded) and as it is on disk.
struct NameOnDisk {
    std::string folded;
    std::string onDisk;
    bool operator<(const NameOnDisk& other) const {
        return folded != other.folded ? folded < other.folded : onDisk < other.onDisk;
    }
};

// Tells the translation the names of a host folder, from a read of it made
// for another reason, so that finding a name there without regard to case
// needs no read of its own while the folder stays as it was (`listing`'s
// identity and modification time). `names`: sorted, some or all of the
// folder's names (a name not among them is looked for on disk again).
void knowFolderNames(const std::filesystem::path& hostFolder, const DirectoryListing& listing,
                     std::vector<NameOnDisk> names);

// The process-wide map, built from host() on first use. Used from the
// user-interface thread.
DriveMap& driveMap();
// Throws the process-wide map away; the next driveMap() builds it again from
// the host (tests call it after changing settings).
void resetDriveMap();

// Where the current drive and folder start: the drive-letter form of the
// host's working folder, or the root of c: when it lies outside every drive
// (the first drive's root when there is no c:).
std::string startFolder();

}  // namespace kestrelle
