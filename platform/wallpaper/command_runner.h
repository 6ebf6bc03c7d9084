// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Running the desktop's own command-line tools. Every command is a program
// and an argument list handed to the operating system as it is: nothing goes
// through a shell, so a file name with spaces, quotes or dollar signs stays
// one argument.

#include "platform/common/result.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrelle::wallpaper {

struct CommandOutput {
    int exitCode = 0;
    std::string standardOutput;
    std::string standardError;
};

class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    // Runs the program to its end. An error means it could not be run or did
    // not finish (not found, crashed, timed out); a program that ran and
    // failed comes back as output with its exit code.
    virtual Result<CommandOutput> run(const std::string& program,
                                      const std::vector<std::string>& arguments) = 0;
    // Starts a program that outlives this one (a background drawer such as
    // swaybg), its standard error going to `errorLog` when one is named.
    // The process id, or why it could not start.
    virtual Result<long long> startDetached(const std::string& program, const std::vector<std::string>& arguments,
                                            const std::filesystem::path& errorLog) = 0;
    // The program and arguments of a running process; empty when no such
    // process runs (or it belongs to someone else).
    virtual std::vector<std::string> commandLine(long long pid) = 0;
    // Asks the process to end (SIGTERM).
    virtual void terminate(long long pid) = 0;
};

// The real runner, on QProcess.
class ProcessRunner : public CommandRunner {
public:
    explicit ProcessRunner(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    Result<CommandOutput> run(const std::string& program,
                              const std::vector<std::string>& arguments) override;
    Result<long long> startDetached(const std::string& program, const std::vector<std::string>& arguments,
                                    const std::filesystem::path& errorLog) override;
    std::vector<std::string> commandLine(long long pid) override;
    void terminate(long long pid) override;

private:
    std::chrono::milliseconds timeout_;
};

// The command for a person to read in a message: the program, then each
// argument as it was passed, in quotation marks and nothing escaped
// (`swaymsg “output” “*” “bg”`).
std::string describeCommand(const std::string& program, const std::vector<std::string>& arguments);

// What a program said about its failure: its standard error, or when that is
// empty its standard output, trimmed and cut to a readable length.
std::string ownMessage(const CommandOutput& output);

// "PROGRAM failed (exit status N): ITS OWN MESSAGE. It was run as: COMMAND",
// the sentence every adapter gives when a desktop tool refuses.
std::string failureMessage(const std::string& program, const std::vector<std::string>& arguments,
                           const CommandOutput& output, const std::string& ownError = {});

// Runs the command and turns anything but exit status 0 into the error of
// failureMessage.
Result<CommandOutput> runChecked(CommandRunner& runner, const std::string& program,
                                 const std::vector<std::string>& arguments);

}  // namespace kestrelle::wallpaper
