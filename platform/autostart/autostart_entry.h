// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The login entry that sets the wallpaper again on a desktop that forgets it
// when the session ends (a plain X server: the root window's picture lives
// only as long as the server). It is an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/kestrelle-restore.desktop, running
// "kestrelle --restore". Desktops that keep the wallpaper themselves are
// named in its NotShowIn key, so logging in to one of them does not put back
// an old picture over the user's later choice there.

#include "platform/common/result.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrelle {

class Host;

namespace autostart {

// $XDG_CONFIG_HOME/autostart/kestrelle-restore.desktop, from the host's
// settings; XDG_CONFIG_HOME defaults to $HOME/.config (a relative one is
// ignored, as the base directory rules say). Empty when neither is usable.
std::filesystem::path entryFile(const Host& host);

// How the entry names the program: "kestrelle" when that name, looked up in
// the host's PATH, is this very program; otherwise its absolute path.
std::string programCommand(const Host& host, const std::filesystem::path& program);

// The entry's text for a program named as programCommand() gives it.
std::string entryText(std::string_view command);

// One argument of an Exec key, quoted as the desktop entry format asks
// (double quotes around an argument with a reserved character, '%' doubled)
// and then escaped as a string value (every backslash doubled).
std::string execArgument(std::string_view argument);

// Writes the entry for `program`, replacing the file atomically; leaves an
// entry that already says the same untouched.
Status install(const Host& host, const std::filesystem::path& program);

// Removes the entry. True when there was one, false when there was none.
Result<bool> remove(const Host& host);

}  // namespace autostart
}  // namespace kestrelle
