// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the programs (kestrelle and its tools kestrelle-picture and
// kestrelle-catalogue) say about their command lines, in one form: --help
// and --version on standard output with status 0; a command line that makes
// no sense on standard error, "PROGRAM: what is wrong" and a line pointing
// at --help, with status 2.
//
// The synopsis lines of --help are the ones each man page's SYNOPSIS shows
// (tests/package/check_man_pages.sh compares them).

#include <QCommandLineOption>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QCommandLineParser;

namespace kestrelle::cli {

// The exit status of a command line that makes no sense.
inline constexpr int kExitUsage = 2;

// -h, --help and -v, --version, as every program offers them.
QCommandLineOption helpOption();
QCommandLineOption versionOption();

// The whole --help text: "Usage: " and the synopsis lines (aligned under
// the first), the description, the options as the parser lists them, then
// `more` (the files, the environment) as it is.
std::string helpText(const QCommandLineParser& parser, std::initializer_list<std::string_view> synopsis,
                     std::string_view description, std::string_view more = {});

// "PROGRAM VERSION\n".
std::string versionText(std::string_view program);

// What goes to standard error for a command line that makes no sense.
std::string usageError(std::string_view program, std::string_view message);

// The command line of a helper tool whose only options are --help and
// --version. `done` is the status to end with when the line is answered
// already: --help or --version written on standard output (0), or a line
// that makes no sense said on standard error (kExitUsage). Otherwise `words`
// are the arguments beside the options, in the local encoding.
struct ToolCommandLine {
    std::optional<int> done;
    std::vector<std::string> words;
};
ToolCommandLine parseToolCommandLine(int argc, char** argv, std::string_view program,
                                     std::initializer_list<std::string_view> synopsis, std::string_view description,
                                     std::string_view more);

// Says a command line that makes no sense on standard error; kExitUsage.
int failUsage(std::string_view program, std::string_view message);

}  // namespace kestrelle::cli
