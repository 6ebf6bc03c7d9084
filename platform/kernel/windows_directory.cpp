#include "platform/kernel/windows_directory.h"

#include "platform/files/drive_map.h"
#include "platform/files/dos_path.h"
#include "platform/host/host.h"

#include <system_error>

namespace kestrelle {

std::filesystem::path windowsDirectoryHostPath() {
    std::filesystem::path folder = windowsFolderLocation(host());
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

std::string windowsDirectory() {
    const std::filesystem::path folder = windowsDirectoryHostPath();
    DriveMap& map = driveMap();
    if (auto dos = map.toDos(folder)) return *dos;
    if (!map.reach(folder)) return {};
    return map.toDos(folder).value_or(std::string());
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
