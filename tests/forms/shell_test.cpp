// SPDX-License-Identifier: GPL-3.0-or-later
// Starting a program from a command line: the name up to the first blank,
// the rest as one literal argument, drive-letter paths as host paths, and
// "pbrush" as the installed paint program. Failures raise their error with
// the reason.

#include "platform/forms/shell.h"

#include "platform/forms/errors.h"
#include "tests/files/temp_tree.h"

#include <gtest/gtest.h>

namespace kestrelle {
namespace {

using testing::HostScope;
using testing::TempTree;
using Args = std::vector<std::string>;

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is "My Pics" on disk while the command line below says "my pics", so the
        // expected argument also proves that the host path takes the spelling found on disk.
        tree.file("c/My Pics/-a b;$(touch x)'q\".bmp");
        tree.file("c/pics/sky.bmp");
        // The setting must be in place before resetDriveMap(), so that drive c: leads to this
        // test's tree and not to one mapped earlier.
        host->settings["KESTRELLE_DRIVES"] = "c=" + (tree / "c").string();
        resetDriveMap();
    }
    // Returns 0 when Shell succeeds, else the number of the RuntimeError, whose text goes to
    // description. A success leaves description untouched, so read it only after a nonzero result.
    // Any other exception type passes through and fails the test.
    int errorOf(const std::string& line, int style = forms::kNormalFocus) {
        try {
            forms::Shell(line, style);
        } catch (const forms::RuntimeError& e) {
            description = e.what();
            return e.number();
        }
        return 0;
    }
    TempTree tree;
    HostScope host;
    std::string description;
};

TEST_F(ShellTest, TheRestOfTheLineIsOneLiteralArgument) {
    host->programs["kolourpaint"] = "/usr/bin/kolourpaint";
    const std::string c = (tree / "c").string();
    struct Row {
        const char* name;
        std::string line;
        std::string program;
        Args arguments;
    };
    // Only the first blank after the name is a separator. "pbrush  two  blanks" therefore gives
    // the single argument " two  blanks", its leading blank kept, while "pbrush " leaves nothing
    // after the separator and gives no argument at all.
    const Row rows[] = {
        {"paint program alone", "pbrush", "/usr/bin/kolourpaint", {}},
        {"a trailing blank adds nothing", "pbrush ", "/usr/bin/kolourpaint", {}},
        {"classic name in capitals with .exe", "PBRUSH.EXE", "/usr/bin/kolourpaint", {}},
        {"a drive-letter file becomes its host path", "pbrush c:\\pics\\sky.bmp", "/usr/bin/kolourpaint",
         {c + "/pics/sky.bmp"}},
        {"blanks, quotes, ; and $( ) and a leading - stay in one argument",
         "pbrush c:\\my pics\\-a b;$(touch x)'q\".bmp", "/usr/bin/kolourpaint",
         {c + "/My Pics/-a b;$(touch x)'q\".bmp"}},
        {"text that is no path is passed as it is", "pbrush -x; rm -rf \"$HOME\"", "/usr/bin/kolourpaint",
         {"-x; rm -rf \"$HOME\""}},
        {"the second blank belongs to the argument", "pbrush  two  blanks", "/usr/bin/kolourpaint",
         {" two  blanks"}},
        {"leading blanks before the name are skipped", "  xmessage hello world", "xmessage", {"hello world"}},
        {"another program is itself", "xclock", "xclock", {}},
    };
    for (const auto& row : rows) {
        host->launches.clear();
        EXPECT_EQ(errorOf(row.line), 0) << row.name << ": " << description;
        ASSERT_EQ(host->launches.size(), 1u) << row.name;
        EXPECT_EQ(host->launches[0].program, row.program) << row.name;
        EXPECT_EQ(host->launches[0].arguments, row.arguments) << row.name;
    }
    EXPECT_FALSE(std::filesystem::exists(tree / "x")) << "a shell ran the command line";
}

TEST_F(ShellTest, PaintbrushIsTheSettingElseTheFirstInstalledPaintProgram) {
    struct Row {
        const char* name;
        // A std::map iterates in key order, so gimp comes before kolourpaint here. The first row
        // expects kolourpaint, which shows that the preference does not follow the order of this
        // map.
        std::map<std::string, std::filesystem::path> installed;
        // Empty means the setting is absent. The value in the last row contains a blank and must
        // be used whole as the program, not split as a command line is.
        std::string setting;
        std::string program;
    };
    const Row rows[] = {
        {"kolourpaint first", {{"gimp", "/g"}, {"kolourpaint", "/k"}, {"pinta", "/p"}}, "", "/k"},
        {"pinta before mtpaint", {{"mtpaint", "/m"}, {"pinta", "/p"}}, "", "/p"},
        {"mtpaint before gimp", {{"gimp", "/g"}, {"mtpaint", "/m"}}, "", "/m"},
        {"gimp last", {{"gimp", "/g"}}, "", "/g"},
        {"the setting wins", {{"kolourpaint", "/k"}}, "/opt/paint/bin/my paint", "/opt/paint/bin/my paint"},
    };
    for (const auto& row : rows) {
        host->programs = row.installed;
        if (row.setting.empty()) host->settings.erase("KESTRELLE_PBRUSH");
        else host->settings["KESTRELLE_PBRUSH"] = row.setting;
        host->launches.clear();
        EXPECT_EQ(errorOf("pbrush"), 0) << row.name;
        ASSERT_EQ(host->launches.size(), 1u) << row.name;
        EXPECT_EQ(host->launches[0].program, row.program) << row.name;
    }
}

TEST_F(ShellTest, FailuresSayWhy) {
    // Runs before any program is installed; the steps after it rely on pinta being there.
    EXPECT_EQ(errorOf("pbrush"), forms::kErrFileNotFound);
    EXPECT_NE(description.find("no paint program is installed"), std::string::npos) << description;
    EXPECT_NE(description.find("KESTRELLE_PBRUSH"), std::string::npos) << description;

    host->programs["pinta"] = "/usr/bin/pinta";
    // The refused launch still surfaces as "file not found", with the host's own text passed on
    // unchanged as the description.
    host->launchResult = makeError("/usr/bin/pinta: execv: Permission denied");
    EXPECT_EQ(errorOf("pbrush c:\\pics\\sky.bmp"), forms::kErrFileNotFound);
    EXPECT_EQ(description, "/usr/bin/pinta: execv: Permission denied");
    host->launchResult = {};

    EXPECT_EQ(errorOf("pbrush c:\\no such folder\\sky.bmp"), forms::kErrPathNotFound);
    EXPECT_EQ(errorOf("pbrush q:\\sky.bmp"), forms::kErrPathNotFound) << "a drive that does not exist";
    EXPECT_EQ(errorOf("   "), forms::kErrInvalidProcedureCall);
    // The line is valid and pinta is installed, so the style number alone causes the error.
    EXPECT_EQ(errorOf("pbrush", 5), forms::kErrInvalidProcedureCall);
    EXPECT_EQ(errorOf("pbrush", 7), forms::kErrInvalidProcedureCall);
    // The refused launch is recorded too, which makes one. The call before it found no program,
    // and the five after it must fail before they reach the host.
    EXPECT_EQ(host->launches.size(), 1u) << "only the start that the host refused was tried";
}

}  // namespace
}  // namespace kestrelle
