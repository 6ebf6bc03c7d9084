// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/restore.h"

#include "platform/autostart/autostart_entry.h"
#include "platform/files/drive_map.h"
#include "platform/host/host.h"
#include "platform/kernel/profile.h"
#include "platform/user/system_parameters.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace kestrelle {

namespace {

bool isNone(const std::string& value) {
    // The classic system writes "(None)" when the user picks no wallpaper.
    std::string lower;
    // Folds ASCII letters by hand, so the result does not depend on the locale: "(None)" and
    // "(NONE)" both become "(none)".
    for (char c : value) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower.empty() || lower == "(none)";
}

}  // namespace

Status restoreWallpaper() {
    // A WIN.INI that cannot be read records nothing that could be set, and
    // the user is told why rather than that nothing is recorded.
    const auto entry = readProfileString("Desktop", "Wallpaper");
    if (!entry) return makeError("can't read " + profileNameForUser() + ": " + entry.error().message);
    const std::string recorded = entry->value_or("");
    if (isNone(recorded)) {
        const auto winIni = profilePath();
        return makeError("no wallpaper is recorded in " + (winIni ? winIni->string() : std::string("WIN.INI")));
    }

    // No file name holds a NUL; what comes before it names another file.
    if (recorded.find('\0') != std::string::npos)
        return makeError("the recorded wallpaper " + recorded + " holds a NUL character, which no file name can");

    auto file = driveMap().toHost(recorded);
    if (!file) return makeError("the recorded wallpaper " + recorded + " cannot be reached: " + file.error().message);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*file, ec))
        return makeError("the recorded wallpaper " + recorded + " (" + file->string() + ") is missing");

    const WallpaperRequest request = wallpaperRequestFor(*file);
    const Status applied = host().setDesktopWallpaper(request);
    if (!applied.ok()) return makeError("can't set the desktop wallpaper: " + applied.error().message);
    return Status::success();
}

// A result holding false is still a success: there was no entry to remove. Callers test for
// failure first, then read the value, as main's runWithoutWindows does.
Result<bool> forgetWallpaper() { return autostart::remove(host()); }

}  // namespace kestrelle
