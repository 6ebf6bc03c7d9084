// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files/windows_folder.h"

#include "platform/host/host.h"

#include <optional>
#include <string>

namespace kestrelle {
namespace fs = std::filesystem;

// Takes the first of three sources that yields a folder, then tidies the path purely as text. An
// empty setting counts as unset and falls through to the next source; when the home folder is
// unknown too, the result is an error.
Result<fs::path> windowsFolderLocation(const Host& host) {
    auto nonEmpty = [&](const char* name) -> std::optional<std::string> {
        auto value = host.setting(name);
        if (value && !value->empty()) return value;
        return std::nullopt;
    };
    fs::path folder;
    if (auto windir = nonEmpty("KESTRELLE_WINDIR")) {
        folder = *windir;
        if (folder.is_relative()) folder = host.workingFolder() / folder;
    } else if (auto data = nonEmpty("XDG_DATA_HOME"); data && fs::path(*data).is_absolute()) {
        // A relative XDG_DATA_HOME is invalid and ignored, as the base
        // directory rules say.
        folder = fs::path(*data) / "kestrelle" / "windows";
    } else if (auto home = host.homeFolder()) {
        folder = *home / ".local" / "share" / "kestrelle" / "windows";
    } else {
        return makeError("HOME is not set and the password database gives no home folder for this user");
    }
    folder = folder.lexically_normal();
    // lexically_normal keeps a trailing slash, which leaves the path without a file name:
    // /data/win/ becomes /data/win here, while / stays as it is.
    if (!folder.has_filename() && folder.has_parent_path() && folder != folder.root_path())
        folder = folder.parent_path();
    return folder;
}

}  // namespace kestrelle
