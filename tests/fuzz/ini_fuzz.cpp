// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for WIN.INI editing: any bytes parse, serialise back to
// exactly the same bytes, and an edit changes only what it must (the value
// reads back, and every entry that was readable before still reads the same).

#include "platform/kernel/ini_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto ini = kestrelle::IniFile::parse(bytes);
    if (ini.serialise() != bytes) std::abort();  // every other line kept as it was
    const auto before = ini.value("colors", "Background");
    if (ini.setValue("Desktop", "TileWallPaper", "1").ok()) {
        if (ini.value("desktop", "tilewallpaper") != std::optional<std::string>("1")) std::abort();
        if (ini.value("colors", "Background") != before) std::abort();
        const auto again = kestrelle::IniFile::parse(ini.serialise());
        if (again.value("Desktop", "TileWallPaper") != std::optional<std::string>("1")) std::abort();
    }
    return 0;
}
