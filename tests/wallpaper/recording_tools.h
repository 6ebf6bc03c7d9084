// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Doubles for the ways out to the desktop: a command runner and a D-Bus
// caller that record what they are asked, and answer as the test says.

#include "platform/wallpaper/command_runner.h"
#include "platform/wallpaper/dbus_caller.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kestrelle::wallpaper::testing {

class RecordingRunner : public CommandRunner {
public:
    struct Call {
        std::string program;
        std::vector<std::string> arguments;
    };
    std::vector<Call> calls;
    // How each call is answered; by default it succeeds with no output.
    std::function<Result<CommandOutput>(const Call&)> answer;

    // Detached programs: each start gets the next process id and runs until
    // terminated (or, when `startsDead`, is gone at once).
    std::vector<Call> started;
    std::map<long long, std::vector<std::string>> running;  // pid to command line
    std::vector<long long> terminated;
    long long nextPid = 1000;
    bool startsDead = false;
    Status startResult;

    Result<CommandOutput> run(const std::string& program, const std::vector<std::string>& arguments) override {
        calls.push_back({program, arguments});
        if (answer) return answer(calls.back());
        return CommandOutput{};
    }
    Result<long long> startDetached(const std::string& program, const std::vector<std::string>& arguments,
                                    const std::filesystem::path&) override {
        started.push_back({program, arguments});
        if (!startResult) return startResult.error();
        const long long pid = nextPid++;
        if (!startsDead) {
            std::vector<std::string> line{"/usr/bin/" + program};
            line.insert(line.end(), arguments.begin(), arguments.end());
            running[pid] = line;
        }
        return pid;
    }
    std::vector<std::string> commandLine(long long pid) override {
        auto it = running.find(pid);
        return it == running.end() ? std::vector<std::string>{} : it->second;
    }
    void terminate(long long pid) override {
        terminated.push_back(pid);
        running.erase(pid);
    }

    // Each call as one list: the program, then its arguments.
    std::vector<std::vector<std::string>> commandLines() const {
        std::vector<std::vector<std::string>> lines;
        for (const auto& call : calls) {
            std::vector<std::string> line{call.program};
            line.insert(line.end(), call.arguments.begin(), call.arguments.end());
            lines.push_back(line);
        }
        return lines;
    }
};

class RecordingBus : public DBusCaller {
public:
    std::vector<DBusCall> calls;
    // How each call is answered; by default with an empty reply.
    std::function<Result<QVariantList>(const DBusCall&)> answer;

    Result<QVariantList> call(const DBusCall& c) override {
        calls.push_back(c);
        if (answer) return answer(c);
        return QVariantList{};
    }
};

}  // namespace kestrelle::wallpaper::testing
