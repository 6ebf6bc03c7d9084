// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the Windows directory lies on the host: a folder of the user's own,
// never one that other users share.

#include "platform/common/result.h"

#include <filesystem>

namespace kestrelle {

class Host;

// The host folder of the Windows directory, from the settings (not created):
// KESTRELLE_WINDIR (a relative folder is taken from the host's working
// folder), else $XDG_DATA_HOME/kestrelle/windows when XDG_DATA_HOME is
// absolute, else <home>/.local/share/kestrelle/windows, the home folder being
// HOME or, when HOME is unset, the password database's. An error when none of
// them is known.
Result<std::filesystem::path> windowsFolderLocation(const Host& host);

}  // namespace kestrelle
