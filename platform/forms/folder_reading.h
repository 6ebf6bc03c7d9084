// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the folder and file lists read a folder: once for all the lists that
// show it (listing.h), and with the hourglass as the pointer while a read
// takes longer than a blink. Where the pointer already is the hourglass (a
// catalogue walk, the start-up), and for a list the user cannot see, the
// read runs on as it is.

#include "platform/files/listing.h"

#include <string>

namespace kestrelle::forms {

// Reads a drive-letter folder for a list; `fresh` reads it from the disk
// even when an open scope holds a read of it (a refresh). A list the user
// cannot see (a hidden worker) never shows the hourglass.
Result<FolderRead> readFolderForList(const std::string& dosFolder, bool fresh, bool seen);

}  // namespace kestrelle::forms
