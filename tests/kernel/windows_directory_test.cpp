#include "platform/kernel/windows_directory.h"

#include "platform/files/drive_map.h"
#include "tests/files/temp_tree.h"

#include <gtest/gtest.h>

namespace kestrelle {
namespace {

namespace fs = std::filesystem;
using testing::HostScope;
using testing::TempTree;

TEST(WindowsDirectory, Location) {
    struct Row {
        const char* name;
        std::map<std::string, std::string> settings;
        const char* folder;
    };
    const Row rows[] = {
        {"HOME only", {{"HOME", "/home/alice"}}, "/home/alice/.local/share/kestrelle/windows"},
        {"XDG_DATA_HOME", {{"HOME", "/home/alice"}, {"XDG_DATA_HOME", "/data/"}}, "/data/kestrelle/windows"},
        {"relative XDG_DATA_HOME ignored", {{"HOME", "/home/alice"}, {"XDG_DATA_HOME", "data"}},
         "/home/alice/.local/share/kestrelle/windows"},
        {"empty XDG_DATA_HOME ignored", {{"HOME", "/h"}, {"XDG_DATA_HOME", ""}}, "/h/.local/share/kestrelle/windows"},
        {"KESTRELLE_WINDIR wins", {{"HOME", "/h"}, {"XDG_DATA_HOME", "/d"}, {"KESTRELLE_WINDIR", "/w/in/"}}, "/w/in"},
        {"relative KESTRELLE_WINDIR from the working folder", {{"KESTRELLE_WINDIR", "win"}}, "/work/here/win"},
    };
    HostScope host;
    host->workingDir = "/work/here";
    for (const auto& row : rows) {
        host->settings = row.settings;
        EXPECT_EQ(windowsFolderLocation(*host), row.folder) << row.name;
    }
}

class WindowsDirectoryTree : public ::testing::Test {
protected:
    void use(const std::string& drives, const fs::path& windir) {
        host->settings = {{"KESTRELLE_DRIVES", drives}, {"KESTRELLE_WINDIR", windir.string()}};
        resetDriveMap();
    }
    TempTree tree;
    HostScope host;
};

TEST_F(WindowsDirectoryTree, CreatedOnFirstUseAndGivenInDriveLetters) {
    use("c=" + (tree / "home").string(), tree / "home/.local/Win");
    tree.dir("home");
    EXPECT_FALSE(fs::exists(tree / "home/.local/Win"));
    EXPECT_EQ(windowsDirectoryHostPath(), tree / "home/.local/Win");
    EXPECT_TRUE(fs::is_directory(tree / "home/.local/Win"));

    const std::string expected = "c:\\.local\\Win";
    const int length = static_cast<int>(expected.size());
    struct Row {
        const char* name;
        int size;
        int result;
        std::string buffer;
    };
    const std::string untouched(20, 'X');
    const Row rows[] = {
        {"roomy", 20, length, expected + '\0' + std::string(20 - expected.size() - 1, 'X')},
        {"exactly fits with its NUL", length + 1, length, expected + '\0' + std::string(20 - expected.size() - 1, 'X')},
        {"one short: size needed, nothing copied", length, length + 1, untouched},
        {"zero", 0, length + 1, untouched},
    };
    for (const auto& row : rows) {
        std::string buffer = untouched;
        EXPECT_EQ(GetWindowsDirectory(buffer, row.size), row.result) << row.name;
        EXPECT_EQ(buffer, row.buffer) << row.name;
    }
}

TEST_F(WindowsDirectoryTree, OutsideEveryDriveGetsADriveOfItsOwn) {
    tree.dir("c");
    use("c=" + (tree / "c").string(), tree / "elsewhere/win");
    std::string buffer(145, '\0');
    EXPECT_EQ(GetWindowsDirectory(buffer, 145), 3);
    EXPECT_STREQ(buffer.c_str(), "w:\\");
    // The drive reaches the folder: the wallpaper file written there has a path.
    EXPECT_EQ(driveMap().toHost("w:\\RIZOZIRE.BMP").value(), tree / "elsewhere/win/RIZOZIRE.BMP");

    use("c=" + (tree / "c").string() + ";w=" + (tree / "c").string(), tree / "elsewhere/win");
    EXPECT_EQ(windowsDirectory(), "x:\\");

    // The Windows directory moved after the map was built: it is reached then.
    use("c=" + (tree / "c").string(), tree / "elsewhere/win");
    (void)driveMap();
    host->settings["KESTRELLE_WINDIR"] = (tree / "second").string();
    EXPECT_EQ(windowsDirectory(), "x:\\");
    EXPECT_EQ(driveMap().find('x')->folder, tree / "second");
}

}  // namespace
}  // namespace kestrelle
