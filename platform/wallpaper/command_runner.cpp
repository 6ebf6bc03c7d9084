// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wallpaper/command_runner.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace kestrelle::wallpaper {
namespace {

// Arguments cross into QProcess as QString; Qt encodes them back to the
// local 8-bit encoding (UTF-8 on Linux) when it starts the program, so the
// bytes of a file name come out as they went in.
QString toQt(const std::string& text) { return QFile::decodeName(QByteArray::fromStdString(text)); }

}  // namespace

ProcessRunner::ProcessRunner(std::chrono::milliseconds timeout) : timeout_(timeout) {}

// Blocks until the program ends. A nonzero exit code still counts as a result here; runChecked
// makes it an error. Starting and finishing each get the full timeout, so with 5000 ms a call can
// last about 11 s: 5 to start, 5 to finish and 1 after the kill.
Result<CommandOutput> ProcessRunner::run(const std::string& program,
                                         const std::vector<std::string>& arguments) {
    QStringList qtArguments;
    qtArguments.reserve(static_cast<qsizetype>(arguments.size()));
    for (const auto& argument : arguments) qtArguments << toQt(argument);

    QProcess process;
    process.setProgram(toQt(program));
    process.setArguments(qtArguments);
    // A program that reads its input meets end of file at once instead of waiting until the
    // timeout.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(static_cast<int>(timeout_.count()))) {
        return makeError(program + " could not be started (" + process.errorString().toStdString() +
                         "). It was run as: " + describeCommand(program, arguments));
    }
    if (!process.waitForFinished(static_cast<int>(timeout_.count()))) {
        process.kill();
        // Gives the killed process up to a second to end before the QProcess is destroyed.
        process.waitForFinished(1000);
        // Whole seconds are shown as such: 5000 gives "5 s", 1500 gives "1500 ms".
        const auto ms = timeout_.count();
        return makeError(describeCommand(program, arguments) + " did not finish within " +
                         (ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms"));
    }
    // Tested before the exit code is read, which is not valid after a crash.
    if (process.exitStatus() == QProcess::CrashExit) {
        return makeError(describeCommand(program, arguments) + " crashed");
    }
    CommandOutput output;
    output.exitCode = process.exitCode();
    output.standardOutput = process.readAllStandardOutput().toStdString();
    output.standardError = process.readAllStandardError().toStdString();
    return output;
}

// The program runs on by itself: only a failed start is reported here, and the returned process id
// is what commandLine and terminate take.
Result<long long> ProcessRunner::startDetached(const std::string& program, const std::vector<std::string>& arguments,
                                               const std::filesystem::path& errorLog) {
    QStringList qtArguments;
    for (const auto& argument : arguments) qtArguments << toQt(argument);
    QProcess process;
    process.setProgram(toQt(program));
    process.setArguments(qtArguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(errorLog.empty() ? QProcess::nullDevice() : toQt(errorLog.string()));
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        return makeError(program + " could not be started (" + process.errorString().toStdString() +
                         "). It was run as: " + describeCommand(program, arguments));
    }
    return static_cast<long long>(pid);
}

// Empty when the process is gone or belongs to another user. The kernel ends each argument with a
// NUL, so splitting there keeps blanks inside an argument.
std::vector<std::string> ProcessRunner::commandLine(long long pid) {
    std::vector<std::string> words;
    if (pid <= 0) return words;
    const std::string proc = "/proc/" + std::to_string(pid);
    struct stat info {};
    // Only this user's processes: a number reused by someone else's is not ours.
    if (::stat(proc.c_str(), &info) != 0 || info.st_uid != ::getuid()) return words;
    std::ifstream in(proc + "/cmdline", std::ios::binary);
    for (std::string word; std::getline(in, word, '\0');) words.push_back(word);
    return words;
}

void ProcessRunner::terminate(long long pid) {
    // The test matters because kill takes 0 and negative numbers as groups of processes. SIGTERM
    // is a request, and nothing here waits for the end.
    if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGTERM);
}

std::string describeCommand(const std::string& program, const std::vector<std::string>& arguments) {
    std::string line = program;
    // The quotes show the reader where each argument begins and ends; the line is for messages,
    // not for a shell.
    for (const auto& argument : arguments) line += " \u201c" + argument + "\u201d";
    return line;
}

std::string ownMessage(const CommandOutput& output) {
    std::string text = output.standardError.empty() ? output.standardOutput : output.standardError;
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    text = text.substr(first, last - first + 1);
    constexpr std::size_t kLongest = 600;
    if (text.size() > kLongest) {
        // cut is the first byte left out. If a three-byte character fills bytes 599 to 601, cut
        // steps back from 600 to 599 and the whole character goes.
        std::size_t cut = kLongest;
        // Not in the middle of a UTF-8 sequence.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text = text.substr(0, cut) + "\u2026";
    }
    return text;
}

std::string failureMessage(const std::string& program, const std::vector<std::string>& arguments,
                           const CommandOutput& output, const std::string& ownError) {
    std::string message = program + " failed (exit status " + std::to_string(output.exitCode) + ")";
    // A reason the caller has already worked out takes the place of the program's output.
    const std::string said = ownError.empty() ? ownMessage(output) : ownError;
    if (!said.empty()) message += ": " + said;
    // Avoids a double full stop when the program's text already ends in one.
    if (message.back() != '.') message += '.';
    return message + " It was run as: " + describeCommand(program, arguments);
}

// An error from run passes through unchanged, so a returned output has exit code 0.
Result<CommandOutput> runChecked(CommandRunner& runner, const std::string& program,
                                 const std::vector<std::string>& arguments) {
    auto output = runner.run(program, arguments);
    if (!output) return output.error();
    if (output->exitCode != 0) return makeError(failureMessage(program, arguments, *output));
    return output;
}

}  // namespace kestrelle::wallpaper
