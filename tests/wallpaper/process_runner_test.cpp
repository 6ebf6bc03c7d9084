// SPDX-License-Identifier: GPL-3.0-or-later
// The real command runner, on small programs every system has.

#include "platform/wallpaper/command_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <unistd.h>

namespace kestrelle::wallpaper {
namespace {

TEST(ProcessRunner, HandsEachArgumentOverAsItIs) {
    ProcessRunner runner;
    const std::vector<std::string> words = {"a b", "it's", "\"q\"", "\u00e4\u00f6", "$HOME", "*", "`id`", ""};
    std::vector<std::string> arguments = {"%s|\\n"};
    arguments.insert(arguments.end(), words.begin(), words.end());
    auto output = runner.run("printf", arguments);
    ASSERT_TRUE(output.ok()) << output.error().message;
    EXPECT_EQ(output->exitCode, 0);
    std::string expected;
    for (const auto& word : words) expected += word + "|\n";
    EXPECT_EQ(output->standardOutput, expected);
}

TEST(ProcessRunner, ExitStatusAndStandardErrorComeBack) {
    ProcessRunner runner;
    const std::vector<std::string> arguments = {"-c", "echo 'no such key' >&2; exit 3"};
    auto output = runner.run("sh", arguments);
    ASSERT_TRUE(output.ok()) << output.error().message;
    EXPECT_EQ(output->exitCode, 3);
    EXPECT_EQ(output->standardError, "no such key\n");

    auto checked = runChecked(runner, "sh", arguments);
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error().message,
              "sh failed (exit status 3): no such key. It was run as: sh \u201c-c\u201d "
              "\u201cecho 'no such key' >&2; exit 3\u201d");
}

TEST(ProcessRunner, ADetachedProgramRunsOnAndItsCommandLineIsRead) {
    ProcessRunner runner;
    auto pid = runner.startDetached("sleep", {"30"}, {});
    ASSERT_TRUE(pid.ok()) << pid.error().message;
    // The process id comes back before the program has replaced the
    // starting process; wait for it.
    auto line = runner.commandLine(*pid);
    for (int i = 0; i < 100 && (line.size() != 2 || line[1] != "30"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        line = runner.commandLine(*pid);
    }
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(std::filesystem::path(line[0]).filename(), "sleep");
    EXPECT_EQ(line[1], "30");
    runner.terminate(*pid);
    // The detached process is no child of ours; it is gone once it has ended.
    for (int i = 0; i < 100 && !runner.commandLine(*pid).empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(runner.commandLine(*pid).empty());
    EXPECT_TRUE(runner.commandLine(-1).empty());
    // Process 1 belongs to root or to nobody we may stop; as another user
    // it reads as not ours.
    if (::getuid() != 0) {
        EXPECT_TRUE(runner.commandLine(1).empty());
    }

    auto missing = runner.startDetached("kestrelle-no-such-program", {}, {});
    EXPECT_FALSE(missing.ok());
}

TEST(ProcessRunner, AMissingProgramOrAHangingOneIsAnError) {
    ProcessRunner runner(std::chrono::milliseconds(300));
    auto missing = runner.run("kestrelle-no-such-program", {"x"});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message.rfind("kestrelle-no-such-program could not be started", 0), 0u)
        << missing.error().message;

    auto hanging = runner.run("sleep", {"30"});
    ASSERT_FALSE(hanging.ok());
    EXPECT_NE(hanging.error().message.find("did not finish"), std::string::npos) << hanging.error().message;
}

}  // namespace
}  // namespace kestrelle::wallpaper
