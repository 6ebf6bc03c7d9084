// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the drive, folder and file lists show: the subfolders of a folder and
// its files, as names in lower case sorted by byte order (code-point order of
// their UTF-8); a name that cannot be shown as it is (not UTF-8, a control
// character, a backslash) shows with U+FFFD in their place
// (names::shownName). Hidden (dot) names and links that lead out of the drive
// are left out. A name that shows as another does is shown once. An empty folder
// gives an empty list; a folder that cannot be opened, or a drive that is not
// ready, gives an error.
//
// A folder is read from the disk in one pass (the host's directory read),
// which gives both its subfolders and its files; while a FolderReadScope is
// open, every list that reads the same folder gets that one read. The folder
// the program starts in can be read ahead (StartFolderAhead); a walk of a
// drive reads its folders ahead itself (folder_walk_ahead.h) and hands each
// read to the lists that show it.
//
// What the reads remember between calls (the masks of the pattern asked for
// last, where folders read before lie on the host, the start folder's read
// ahead) is kept under locks of its own, so reads may run on several threads
// at once; the open scopes are the user-interface thread's
// (folder_read_scope.h), and a read on another thread while one is open is
// for a thread the user-interface thread waits for
// (platform/forms/folder_reading.h).

#include "platform/common/result.h"
#include "platform/files/folder_contents.h"

#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <string_view>
#include <vector>

namespace kestrelle {

class DriveMap;

// Reads a drive-letter folder ("c:\pics"), through driveMap() or a given
// map; within an open FolderReadScope a folder read before is not read again.
Result<FolderRead> readFolder(std::string_view dosFolder);
Result<FolderRead> readFolder(const DriveMap& map, std::string_view dosFolder);
// The same, always from the disk (a refresh); an open scope keeps the new read.
Result<FolderRead> rereadFolder(const DriveMap& map, std::string_view dosFolder);
// Reads the folder the program starts in (startFolder) on a thread of its
// own, and makes it into what the lists show there, while the caller goes on
// (the program opens its display meanwhile, which is mostly waiting for the
// X server). While the object lives, the first read of that folder through
// this layer takes it, waiting for it if it is not done; a read of any other
// folder, or a fresh read of that one, first drops it, so it never stands in
// for a later read.
//
// The object owns its thread, which reads through the host set when the
// object was made: the host must outlive the object, whose end waits for a
// read still under way (a dropped one too) and keeps nothing of it. Made on
// the user-interface thread, once the host is set; nothing is read when the
// start folder's drive is known not to answer or its folder cannot be found
// (the lists' own read then says why).
class StartFolderAhead {
public:
    StartFolderAhead();
    ~StartFolderAhead();
    StartFolderAhead(const StartFolderAhead&) = delete;
    StartFolderAhead& operator=(const StartFolderAhead&) = delete;

    // The read shared between the thread and the one that takes it.
    struct Read;

private:
    std::shared_ptr<Read> read_;
    std::jthread thread_;  // last: it ends first
};

// The subfolders of a drive-letter folder ("c:\pics"), through driveMap().
Result<std::vector<std::string>> listFolders(std::string_view dosFolder);
// The files of a drive-letter folder that match `patterns` (see matchesPattern).
Result<std::vector<std::string>> listFiles(std::string_view dosFolder, std::string_view patterns);

// The same over a given map.
Result<std::vector<std::string>> listFolders(const DriveMap& map, std::string_view dosFolder);
Result<std::vector<std::string>> listFiles(const DriveMap& map, std::string_view dosFolder,
                                           std::string_view patterns);

// Whether a name matches one of the masks of `patterns`, separated by ';'
// ("*.bmp;*.ico;*.wmf;*.rle"), without regard to case. In a mask '*' stands
// for any run of characters and '?' for exactly one; blanks around a mask are
// ignored. "*.*" matches every name, as it always has, dot or not. A pattern
// with no mask at all matches every name.
bool matchesPattern(std::string_view name, std::string_view patterns);

// Whether a read tells which files match `patterns`: it holds every file of
// its folder, or it was made for a walk that picked the files of `patterns`.
// A read that does not is read again by whoever needs those files.
bool holdsFilesFor(const FolderContents& read, std::string_view patterns);
// The files of a read that match `patterns`, in the read's order (those
// picked out while it was read, when they were picked for that pattern; of a
// read that does not hold them, only those of its picked files that match).
std::vector<std::string> matchingFiles(const FolderContents& read, std::string_view patterns);
// The same, shared with the read where it holds just those files (all its
// files match, or they were picked for `patterns`) rather than copied: a
// list of a folder of many pictures then costs the matching alone.
std::shared_ptr<const std::vector<std::string>> sharedMatchingFiles(const FolderRead& read,
                                                                    std::string_view patterns);

}  // namespace kestrelle
