#include "platform/kernel/profile.h"

#include "platform/common/atomic_file.h"
#include "platform/kernel/ini_file.h"
#include "platform/kernel/windows_directory.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace kestrelle {
namespace fs = std::filesystem;

namespace {

// The file's bytes; an empty text when it does not exist; nullopt when it
// exists but cannot be read.
std::optional<std::string> readBytes(const fs::path& file, int* error = nullptr) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::string();
        if (error) *error = errno;
        return std::nullopt;
    }
    std::string bytes;
    char chunk[16384];
    while (true) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (error) *error = errno;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

fs::path lockPathFor(const fs::path& file) {
    return file.parent_path() / ("." + file.filename().string() + ".lock");
}

}  // namespace

Result<fs::path> profilePath() {
    auto folder = windowsDirectoryHostPath();
    if (!folder) return folder;
    return *folder / "WIN.INI";
}

std::string iniString(const fs::path& file, std::string_view section, std::string_view key,
                      std::string_view defaultValue) {
    const auto bytes = readBytes(file);
    if (!bytes) return std::string(defaultValue);
    return IniFile::parse(*bytes).value(section, key).value_or(std::string(defaultValue));
}

Status writeIniString(const fs::path& file, std::string_view section, std::string_view key,
                      std::string_view value) {
    if (Status valid = IniFile::checkEntry(section, key, value); !valid) return valid;

    auto lock = FileLock::acquire(lockPathFor(file));
    if (!lock) return lock.error();

    int error = 0;
    const auto bytes = readBytes(file, &error);
    if (!bytes) return makeError("cannot read " + file.string() + ": " + std::strerror(error));
    IniFile ini = IniFile::parse(*bytes);
    if (Status set = ini.setValue(section, key, value); !set) return set;
    return replaceFile(file, ini.serialise());
}

std::string profileString(std::string_view section, std::string_view key, std::string_view defaultValue) {
    const auto file = profilePath();
    if (!file) return std::string(defaultValue);
    return iniString(*file, section, key, defaultValue);
}

Status writeProfileString(std::string_view section, std::string_view key, std::string_view value) {
    const auto file = profilePath();
    if (!file) return file.error();
    return writeIniString(*file, section, key, value);
}

int GetProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                     std::string& buffer, int size) {
    if (size <= 0) return 0;
    const std::string value = profileString(section, key, defaultValue);
    const std::size_t capacity = static_cast<std::size_t>(size);
    if (buffer.size() < capacity) buffer.resize(capacity, '\0');
    const std::size_t count = std::min(value.size(), capacity - 1);
    value.copy(buffer.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

int WriteProfileString(std::string_view section, std::string_view key, std::string_view value) {
    return writeProfileString(section, key, value).ok() ? 1 : 0;
}

}  // namespace kestrelle
