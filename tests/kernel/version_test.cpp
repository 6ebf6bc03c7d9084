// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/kernel/version.h"

#include "tests/files/temp_tree.h"

#include <gtest/gtest.h>

#include <optional>

namespace kestrelle {
namespace {

using testing::HostScope;

// Checks the packed numbers that GetVersion and GetWinFlags return for a given host. The version
// comes from a setting, read again at each call, and the flags depend on whether the host reports
// a coprocessor.
TEST(GetVersion, FromTheSetting) {
    struct Row {
        std::optional<std::string> setting;
        int major, minor;
    };
    // A single digit after the point counts as tenths, so "3.1" gives minor 10 and "3.5" gives 50,
    // while two digits are taken as they stand.
    const Row rows[] = {
        {std::nullopt, 3, 10}, {"3.0", 3, 0},   {"3.10", 3, 10}, {"3.11", 3, 11}, {"3.95", 3, 95},
        {"4.0", 4, 0},         {"10.0", 10, 0}, {"3.1", 3, 10}, {"3.5", 3, 50},   {"4", 4, 0},     {" 3.11 ", 3, 11},
        // malformed: the default
        {"", 3, 10}, {"abc", 3, 10}, {"3.", 3, 10}, {".5", 3, 10}, {"3.1.2", 3, 10},
        {"256.0", 3, 10}, {"-1.0", 3, 10}, {"3.x", 3, 10}, {"+3.1", 3, 10},
    };
    HostScope host;
    for (const auto& row : rows) {
        host->settings.clear();
        if (row.setting) host->settings["KESTRELLE_WINVER"] = *row.setting;
        // The major number is in the lowest byte and the minor in the next: "3.11" gives 0x0b03 in
        // the low word.
        const std::uint32_t v = GetVersion();
        const std::string label = row.setting ? "\"" + *row.setting + "\"" : "unset";
        EXPECT_EQ(v & 0xff, static_cast<std::uint32_t>(row.major)) << label;
        EXPECT_EQ((v >> 8) & 0xff, static_cast<std::uint32_t>(row.minor)) << label;
        EXPECT_EQ(v >> 16, 0x0500u) << label;
    }
}

TEST(GetWinFlags, CoprocessorFromTheHost) {
    HostScope host;
    for (bool fpu : {true, false}) {
        host->fpu = fpu;
        const std::uint32_t flags = GetWinFlags();
        EXPECT_EQ(flags & (WF_PMODE | WF_CPU386 | WF_ENHANCED), WF_PMODE | WF_CPU386 | WF_ENHANCED);
        EXPECT_EQ((flags & WF_80x87) != 0, fpu);
    }
}

}  // namespace
}  // namespace kestrelle
