// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/folder_reading.h"

#include "platform/files/drive_map.h"
#include "platform/forms/runtime.h"

#include <chrono>
#include <future>

namespace kestrelle::forms {

namespace {
// Below this a change of pointer would only flicker.
constexpr std::chrono::milliseconds kBlink{100};
}  // namespace

Result<FolderRead> readFolderForList(const std::string& dosFolder, bool fresh, bool seen) {
    const DriveMap& map = driveMap();
    auto read = [&map, &dosFolder, fresh] {
        return fresh ? rereadFolder(map, dosFolder) : readFolder(map, dosFolder);
    };
    ScreenObject& screen = Screen();
    if (!seen || screen.MousePointer() == kPointerHourglass) return read();
    // The read runs beside the user-interface thread, which waits for it and
    // shows the hourglass once it has waited a blink; nothing else runs
    // meanwhile, so the read owns the lists' shared state as it would here.
    auto pending = std::async(std::launch::async, read);
    if (pending.wait_for(kBlink) == std::future_status::ready) return pending.get();
    const int saved = screen.MousePointer();
    screen.setMousePointer(kPointerHourglass);
    auto result = pending.get();
    screen.setMousePointer(saved);
    return result;
}

}  // namespace kestrelle::forms
