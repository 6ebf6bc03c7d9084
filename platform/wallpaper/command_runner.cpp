#include "platform/wallpaper/command_runner.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace kestrelle::wallpaper {
namespace {

// Arguments cross into QProcess as QString; Qt encodes them back to the
// local 8-bit encoding (UTF-8 on Linux) when it starts the program, so the
// bytes of a file name come out as they went in.
QString toQt(const std::string& text) { return QFile::decodeName(QByteArray::fromStdString(text)); }

std::string trimmed(const QByteArray& bytes) { return bytes.trimmed().toStdString(); }

}  // namespace

ProcessRunner::ProcessRunner(std::chrono::milliseconds timeout) : timeout_(timeout) {}

Result<CommandOutput> ProcessRunner::run(const std::string& program,
                                         const std::vector<std::string>& arguments) {
    QStringList qtArguments;
    qtArguments.reserve(static_cast<qsizetype>(arguments.size()));
    for (const auto& argument : arguments) qtArguments << toQt(argument);

    QProcess process;
    process.setProgram(toQt(program));
    process.setArguments(qtArguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(static_cast<int>(timeout_.count()))) {
        return makeError(program + " could not be started: " + process.errorString().toStdString());
    }
    if (!process.waitForFinished(static_cast<int>(timeout_.count()))) {
        process.kill();
        process.waitForFinished(1000);
        const auto ms = timeout_.count();
        return makeError(describeCommand(program, arguments) + " did not finish within " +
                         (ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms"));
    }
    if (process.exitStatus() == QProcess::CrashExit) {
        return makeError(describeCommand(program, arguments) + " crashed");
    }
    CommandOutput output;
    output.exitCode = process.exitCode();
    output.standardOutput = process.readAllStandardOutput().toStdString();
    output.standardError = trimmed(process.readAllStandardError());
    return output;
}

std::string describeCommand(const std::string& program, const std::vector<std::string>& arguments) {
    std::string line = program;
    for (const auto& argument : arguments) {
        line += ' ';
        bool plain = !argument.empty() &&
                     argument.find_first_of(" \t\n'\"\\$`*?#") == std::string::npos;
        if (plain) {
            line += argument;
            continue;
        }
        line += '\'';
        for (char c : argument) {
            if (c == '\'') line += "'\\''";
            else line += c;
        }
        line += '\'';
    }
    return line;
}

Result<CommandOutput> runChecked(CommandRunner& runner, const std::string& program,
                                 const std::vector<std::string>& arguments) {
    auto output = runner.run(program, arguments);
    if (!output) return output.error();
    if (output->exitCode != 0) {
        std::string message = describeCommand(program, arguments) + " failed with exit status " +
                              std::to_string(output->exitCode);
        if (!output->standardError.empty()) message += ": " + output->standardError;
        return makeError(std::move(message));
    }
    return output;
}

}  // namespace kestrelle::wallpaper
