// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/kernel/windows_directory.h"

#include "platform/files/drive_map.h"
#include "platform/host/host.h"
#include "platform/files/windows_folder.h"

#include <system_error>

namespace kestrelle {

Result<std::filesystem::path> windowsDirectoryHostPath() {
    auto folder = windowsFolderLocation(host());
    if (!folder) return folder;
    std::error_code ec, statusError;
    std::filesystem::create_directories(*folder, ec);
    // The non-throwing form: a folder on the way the user may not enter is
    // an error to report, not an end of the program.
    if (ec && !std::filesystem::is_directory(*folder, statusError))
        return makeError("the folder " + folder->string() + " cannot be created (" + ec.message() + ")");
    return folder;
}

std::string windowsDirectory() {
    const auto folder = windowsDirectoryHostPath();
    if (!folder) return {};
    DriveMap& map = driveMap();
    if (auto dos = map.toDos(*folder)) return *dos;
    if (!map.reach(*folder)) return {};
    return map.toDos(*folder).value_or(std::string());
}

int GetWindowsDirectory(std::string& buffer, int size) {
    const std::string dir = windowsDirectory();
    const int length = static_cast<int>(dir.size());
    if (size <= length) return length + 1;
    if (buffer.size() < static_cast<std::size_t>(size)) buffer.resize(static_cast<std::size_t>(size), '\0');
    dir.copy(buffer.data(), dir.size());
    buffer[dir.size()] = '\0';
    return length;
}

}  // namespace kestrelle
