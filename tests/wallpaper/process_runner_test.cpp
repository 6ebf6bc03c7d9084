// The real command runner, on small programs every system has.

#include "platform/wallpaper/command_runner.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(output->standardError, "no such key");

    auto checked = runChecked(runner, "sh", arguments);
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error().message,
              "sh -c 'echo '\\''no such key'\\'' >&2; exit 3' failed with exit status 3: no such key");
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
