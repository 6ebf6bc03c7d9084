// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/shell.h"

#include "platform/files/dos_path.h"
#include "platform/files/drive_map.h"
#include "platform/files/names.h"
#include "platform/forms/errors.h"
#include "platform/host/host.h"

#include <array>
#include <vector>

namespace kestrelle::forms {

namespace {

// The order is the order of preference: paintProgram takes the first one the host finds.
constexpr std::array<const char*, 4> kPaintPrograms = {"kolourpaint", "pinta", "mtpaint", "gimp"};

bool isPaintbrush(const std::string& name) {
    const std::string lower = names::lowerCase(name);
    return lower == "pbrush" || lower == "pbrush.exe";
}

std::string paintProgram() {
    // The setting wins over any installed program and is returned unchecked; a wrong name shows up
    // when Shell launches it. An empty setting counts as none.
    if (auto chosen = host().setting("KESTRELLE_PBRUSH"); chosen && !chosen->empty()) return *chosen;
    for (const char* candidate : kPaintPrograms) {
        if (auto found = host().findProgram(candidate)) return found->string();
    }
    throw RuntimeError(kErrFileNotFound,
                       "no paint program is installed (kolourpaint, pinta, mtpaint or gimp); "
                       "KESTRELLE_PBRUSH can name another");
}

// A drive-letter path as the host knows it; any other text as it is.
std::string hostForm(const std::string& text) {
    if (!dos::driveLetter(text)) return text;
    auto hostPath = driveMap().toHost(text);
    if (!hostPath) throw RuntimeError(kErrPathNotFound, hostPath.error().message);
    return hostPath->string();
}

}  // namespace

void Shell(const std::string& commandLine, int windowStyle) {
    // 5 is the one gap in the range of styles from 0 to 6.
    if (windowStyle < 0 || windowStyle > 6 || windowStyle == 5) raise(kErrInvalidProcedureCall);
    // Leading blanks are skipped, so a line of blanks alone names no program, just like an empty
    // one.
    const auto start = commandLine.find_first_not_of(' ');
    if (start == std::string::npos) raise(kErrInvalidProcedureCall, "no program named");
    const auto blank = commandLine.find(' ', start);
    const std::string name = commandLine.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
    std::vector<std::string> arguments;
    // Only the first blank after the name is dropped: "pbrush  a b" passes " a b" as one argument,
    // and "pbrush " passes none. The argument is translated before the program is looked up, so a
    // bad path in it is the error reported first.
    if (blank != std::string::npos && blank + 1 < commandLine.size())
        arguments.push_back(hostForm(commandLine.substr(blank + 1)));

    // The paint program's name does not go through hostForm, so it reaches the host as the setting
    // or the search gave it.
    const std::string program = isPaintbrush(name) ? paintProgram() : hostForm(name);
    const Status started = host().launch(program, arguments);
    if (!started) throw RuntimeError(kErrFileNotFound, started.error().message);
}

}  // namespace kestrelle::forms
