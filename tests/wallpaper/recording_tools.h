#pragma once
// Doubles for the ways out to the desktop: a command runner and a D-Bus
// caller that record what they are asked, and answer as the test says.

#include "platform/wallpaper/command_runner.h"
#include "platform/wallpaper/dbus_caller.h"

#include <functional>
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

    Result<CommandOutput> run(const std::string& program, const std::vector<std::string>& arguments) override {
        calls.push_back({program, arguments});
        if (answer) return answer(calls.back());
        return CommandOutput{};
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
    Status reply;

    Status call(const DBusCall& c) override {
        calls.push_back(c);
        return reply;
    }
};

}  // namespace kestrelle::wallpaper::testing
