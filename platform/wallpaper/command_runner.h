#pragma once
// Running the desktop's own command-line tools. Every command is a program
// and an argument list handed to the operating system as it is: nothing goes
// through a shell, so a file name with spaces, quotes or dollar signs stays
// one argument.

#include "platform/common/result.h"

#include <chrono>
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
};

// The real runner, on QProcess.
class ProcessRunner : public CommandRunner {
public:
    explicit ProcessRunner(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    Result<CommandOutput> run(const std::string& program,
                              const std::vector<std::string>& arguments) override;

private:
    std::chrono::milliseconds timeout_;
};

// The command as a person would type it, for messages: arguments that hold
// blanks or quotes are shown in single quotes.
std::string describeCommand(const std::string& program, const std::vector<std::string>& arguments);

// Runs the command and turns anything but exit status 0 into an error that
// names the command, its exit status and what it wrote to stderr.
Result<CommandOutput> runChecked(CommandRunner& runner, const std::string& program,
                                 const std::vector<std::string>& arguments);

}  // namespace kestrelle::wallpaper
