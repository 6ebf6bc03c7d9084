// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Host paths longer than the system takes in one call (PATH_MAX, 4096 bytes
// with its end): a folder tree can be deeper than that, and a walk down it
// reaches such paths. A path within the limit is used as it is; a longer one
// is opened in steps, each step relative to the folder the one before opened
// (openat), so its length does not matter. Symbolic links on the way are
// followed as in a plain call.

#include <string>

#include <sys/stat.h>

namespace kestrelle {

// open(2) of a host path however long: the file descriptor, or -1 with errno set.
int openLongPath(const std::string& path, int flags);
// stat(2), or lstat(2) when `followLastLink` is false, of a host path however
// long: true on success, false with errno set.
bool statLongPath(const std::string& path, struct stat& info, bool followLastLink = true);

}  // namespace kestrelle
