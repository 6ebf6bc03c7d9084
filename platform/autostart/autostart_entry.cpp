// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/autostart/autostart_entry.h"

#include "platform/common/atomic_file.h"
#include "platform/host/host.h"

#include <QString>

#include <fstream>
#include <sstream>
#include <system_error>

#include <unistd.h>

namespace kestrelle::autostart {
namespace fs = std::filesystem;

namespace {

// Keeps a login entry in the user's autostart folder that runs the program with --restore.
// install() works out the file's place, the command and the full text, and writes only when the
// file there differs; remove() deletes the file at the same place. Nothing is remembered between
// calls: the place is worked out anew from XDG_CONFIG_HOME and HOME, so remove() finds what
// install() wrote only while these lead to the same folder.
constexpr std::string_view kEntryName = "kestrelle-restore.desktop";

// The desktops that draw and keep their own wallpaper.
constexpr std::string_view kKeepTheirOwn = "GNOME;KDE;XFCE;MATE;X-Cinnamon;Cinnamon;LXQt;Unity;Budgie;";

// An unset variable comes back as an empty string, so callers need a single test for unset and
// empty.
std::string nonEmptySetting(const Host& host, const char* name) {
    auto value = host.setting(name);
    return value ? *value : std::string();
}

// A string value of a desktop entry: backslash and the control characters
// that cannot stand in a line are escaped.
std::string stringValue(std::string_view text) {
    // One pass over the input, so the backslashes added here are not escaped a second time.
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c; break;
        }
    }
    return out;
}

// Compares the files themselves, not their names, so a symbolic link to the program counts as the
// program. A missing file sets ec and gives false instead of throwing.
bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

// A file that cannot be opened reads as empty text, which never equals an entry's text, so
// install() goes on to write it.
std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

fs::path entryFile(const Host& host) {
    fs::path config = nonEmptySetting(host, "XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is passed over like an empty one. With HOME=/home/user the result
    // is then /home/user/.config/autostart/kestrelle-restore.desktop. An empty result means no
    // usable folder: install() reports an error, remove() has nothing to do.
    if (config.empty() || config.is_relative()) {
        const fs::path home = nonEmptySetting(host, "HOME");
        if (home.empty() || home.is_relative()) return {};
        config = home / ".config";
    }
    return (config / "autostart" / kEntryName).lexically_normal();
}

std::string programCommand(const Host& host, const fs::path& program) {
    const std::string search = nonEmptySetting(host, "PATH");
    std::string_view path = search;
    while (!path.empty()) {
        // The last folder has no colon after it: substr then takes the whole rest, and path
        // becomes empty, which ends the loop.
        const auto colon = path.find(':');
        const fs::path folder(std::string(path.substr(0, colon)));
        path = colon == std::string_view::npos ? std::string_view() : path.substr(colon + 1);
        // An empty or relative PATH entry names the working folder, which
        // differs at login: it never counts.
        if (folder.empty() || folder.is_relative()) continue;
        // This test must come before the one for any executable of that name, or the program's own
        // file would end the search and the bare name would never be returned.
        if (sameFile(folder / "kestrelle", program)) return "kestrelle";
        // The first "kestrelle" on the PATH is the one a bare name starts.
        if (::access((folder / "kestrelle").c_str(), X_OK) == 0) break;
    }
    return program.string();
}

// Two layers of escaping, in this order: first the quoting of the Exec line, then that of a string
// value. /opt/a$b becomes "/opt/a\$b" in quotes and stands in the file as "/opt/a\\$b". A percent
// sign is doubled with or without quotes, since a single one starts a field code.
std::string execArgument(std::string_view argument) {
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string quoted;
    const bool needsQuotes = argument.empty() || argument.find_first_of(reserved) != std::string_view::npos;
    if (needsQuotes) quoted += '"';
    for (char c : argument) {
        if (needsQuotes && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    if (needsQuotes) quoted += '"';
    return stringValue(quoted);
}

std::string entryText(std::string_view command) {
    std::string text;
    text += "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=Kestrelle wallpaper\n";
    text += "Comment=Sets the wallpaper chosen in Kestrelle again at login\n";
    text += "Exec=" + execArgument(command) + " --restore\n";
    // TryExec names a program file and is not a command line, so it gets the string escaping but
    // no quotes. A desktop ignores the entry when that program is not found.
    text += "TryExec=" + stringValue(command) + "\n";
    text += "Icon=kestrelle\n";
    text += "Terminal=false\n";
    text += "NoDisplay=true\n";
    text += "NotShowIn=" + std::string(kKeepTheirOwn) + "\n";
    return text;
}

Status install(const Host& host, const fs::path& program) {
    const fs::path file = entryFile(host);
    if (file.empty()) return makeError("there is no folder for login entries: neither XDG_CONFIG_HOME nor HOME is set");
    const std::string command = programCommand(host, program);
    // A desktop entry is UTF-8 text; a path that is not cannot be named in it.
    if (QString::fromUtf8(command.data(), static_cast<qsizetype>(command.size())).toUtf8().toStdString() != command)
        return makeError("the program's path " + command + " is not UTF-8 text, which a login entry needs");
    const std::string text = entryText(command);
    std::error_code ec;
    if (fs::is_regular_file(file, ec) && readText(file) == text) return Status::success();
    // Sets ec afresh, so the error is_regular_file leaves for a missing file does not reach the
    // test below.
    fs::create_directories(file.parent_path(), ec);
    if (ec) return makeError("can't create the folder " + file.parent_path().string() + ": " + ec.message());
    return replaceFile(file, text);
}

Result<bool> remove(const Host& host) {
    const fs::path file = entryFile(host);
    if (file.empty()) return false;
    std::error_code ec;
    // A file that is not there gives false without an error, so removing twice is no failure.
    const bool removed = fs::remove(file, ec);
    if (ec) return makeError("can't remove " + file.string() + ": " + ec.message());
    return removed;
}

}  // namespace kestrelle::autostart
