// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/kernel/windows_directory.h"

#include "platform/files/drive_map.h"
#include "platform/real_host/real_host.h"
#include "platform/files/windows_folder.h"
#include "tests/files/temp_tree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include <pwd.h>
#include <unistd.h>

namespace kestrelle {
namespace {

namespace fs = std::filesystem;
using testing::HostScope;
using testing::TempTree;

TEST(WindowsDirectory, Location) {
    struct Row {
        const char* name;
        // A name missing from the map is an unset variable; one mapped to "" is set but empty. The
        // rows expect both to be passed over alike.
        std::map<std::string, std::string> settings;
        std::optional<fs::path> accountHome;  // what the password database says
        const char* folder;                   // nullptr: no place for it
    };
    // The order is KESTRELLE_WINDIR, then XDG_DATA_HOME, then HOME, then the account's home. The
    // first is the folder itself, with nothing added, and may be relative; the others get
    // "kestrelle/windows" below them, and a relative or empty one is passed over for the next.
    const Row rows[] = {
        {"HOME only", {{"HOME", "/home/alice"}}, "/home/pw", "/home/alice/.local/share/kestrelle/windows"},
        {"XDG_DATA_HOME", {{"HOME", "/home/alice"}, {"XDG_DATA_HOME", "/data/"}}, {}, "/data/kestrelle/windows"},
        {"relative XDG_DATA_HOME ignored", {{"HOME", "/home/alice"}, {"XDG_DATA_HOME", "data"}}, {},
         "/home/alice/.local/share/kestrelle/windows"},
        {"empty XDG_DATA_HOME ignored", {{"HOME", "/h"}, {"XDG_DATA_HOME", ""}}, {}, "/h/.local/share/kestrelle/windows"},
        {"KESTRELLE_WINDIR wins", {{"HOME", "/h"}, {"XDG_DATA_HOME", "/d"}, {"KESTRELLE_WINDIR", "/w/in/"}}, {}, "/w/in"},
        {"relative KESTRELLE_WINDIR from the working folder", {{"KESTRELLE_WINDIR", "win"}}, {}, "/work/here/win"},
        {"HOME unset: the password database's home", {}, "/home/pw", "/home/pw/.local/share/kestrelle/windows"},
        {"HOME empty: the same", {{"HOME", ""}}, "/home/pw", "/home/pw/.local/share/kestrelle/windows"},
        {"HOME relative: the same", {{"HOME", "alice"}}, "/home/pw", "/home/pw/.local/share/kestrelle/windows"},
        {"no home anywhere: no place, never a shared folder", {}, {}, nullptr},
        {"no home, but XDG_DATA_HOME", {{"XDG_DATA_HOME", "/d"}}, {}, "/d/kestrelle/windows"},
    };
    HostScope host;
    // The base for a relative KESTRELLE_WINDIR: "win" becomes /work/here/win.
    host->workingDir = "/work/here";
    for (const auto& row : rows) {
        // Settings and account home are both replaced for each row, so nothing carries over from
        // the row before.
        host->settings = row.settings;
        host->accountHome = row.accountHome;
        const auto location = windowsFolderLocation(*host);
        if (!row.folder) {
            // The text after << is evaluated only when the assertion fails, so value() is not
            // called on a result that holds an error.
            ASSERT_FALSE(location.ok()) << row.name << ": " << location.value();
            EXPECT_EQ(location.error().message,
                      "HOME is not set and the password database gives no home folder for this user");
            continue;
        }
        ASSERT_TRUE(location.ok()) << row.name << ": " << location.error().message;
        EXPECT_EQ(location.value(), row.folder) << row.name;
    }
}

// The real host, with HOME unset, asks the password database.
TEST(WindowsDirectory, WithHomeUnsetTheRealHostTakesThePasswordDatabasesHome) {
    const passwd* me = ::getpwuid(::getuid());
    if (!me || !me->pw_dir || me->pw_dir[0] != '/') GTEST_SKIP() << "this user has no home in the password database";
    // Copied at once: getpwuid may return static storage that a later password lookup overwrites,
    // and the host makes such a lookup below.
    const std::string accountHome = me->pw_dir;
    struct Saved {
        const char* name;
        // nullopt marks a variable that was not set, which is then left unset at the end.
        std::optional<std::string> value;
    };
    std::vector<Saved> saved;
    for (const char* name : {"HOME", "XDG_DATA_HOME", "KESTRELLE_WINDIR"}) {
        const char* value = std::getenv(name);
        // The value is copied before unsetenv, after which the pointer from getenv may no longer
        // be valid.
        saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        ::unsetenv(name);
    }
    const RealHost real;
    const auto home = real.homeFolder();
    const auto location = windowsFolderLocation(real);
    // The environment is put back before the first assertion, because a failing ASSERT returns
    // from the test at once and would leave later tests in this process without HOME.
    for (const auto& s : saved)
        if (s.value) ::setenv(s.name, s.value->c_str(), 1);

    ASSERT_TRUE(home.has_value());
    EXPECT_EQ(*home, fs::path(accountHome).lexically_normal());
    ASSERT_TRUE(location.ok()) << location.error().message;
    EXPECT_EQ(location.value(), fs::path(accountHome).lexically_normal() / ".local/share/kestrelle/windows");
}

// Its drive-letter form; none (and an empty classic buffer) when it has no place.
TEST(WindowsDirectory, WithNoPlaceThereIsNoDirectory) {
    HostScope host;
    host->settings = {{"KESTRELLE_DRIVES", "c=/tmp"}};
    EXPECT_FALSE(windowsDirectoryHostPath().ok());
    EXPECT_EQ(windowsDirectory(), "");
    std::string buffer(10, 'X');
    EXPECT_EQ(GetWindowsDirectory(buffer, 10), 0);
    // Only the first character is overwritten, with the NUL of an empty string. The length is
    // given because the text starts with that NUL.
    EXPECT_EQ(buffer, std::string("\0XXXXXXXXX", 10));
}

class WindowsDirectoryTree : public ::testing::Test {
protected:
    // The drive map is kept once built, so it is reset here for the new settings to take effect at
    // its next use.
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
    // Asking for the path is what creates the folder, along with its missing parent .local.
    EXPECT_EQ(windowsDirectoryHostPath().value(), tree / "home/.local/Win");
    EXPECT_TRUE(fs::is_directory(tree / "home/.local/Win"));

    const std::string expected = "c:\\.local\\Win";
    const int length = static_cast<int>(expected.size());
    struct Row {
        const char* name;
        int size;
        // On success the length without the NUL; when the buffer is too small, the size needed
        // with it.
        int result;
        std::string buffer;
    };
    const std::string untouched(20, 'X');
    // The path has 13 characters. A size of 14 holds it with its NUL and returns 13, leaving the
    // last 6 of the 20 characters alone; a size of 13 returns 14 and copies nothing.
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
    // "w:\" is three characters: the folder is the root of its drive, so no path follows.
    EXPECT_EQ(GetWindowsDirectory(buffer, 145), 3);
    EXPECT_STREQ(buffer.c_str(), "w:\\");
    // The drive reaches the folder: the wallpaper file written there has a path.
    EXPECT_EQ(driveMap().toHost("w:\\RIZOZIRE.BMP").value(), tree / "elsewhere/win/RIZOZIRE.BMP");

    // With w: already taken by the settings, the next letter is used.
    use("c=" + (tree / "c").string() + ";w=" + (tree / "c").string(), tree / "elsewhere/win");
    EXPECT_EQ(windowsDirectory(), "x:\\");

    // The Windows directory moved after the map was built: it is reached then.
    use("c=" + (tree / "c").string(), tree / "elsewhere/win");
    (void)driveMap();
    // Changed without resetDriveMap, so the map built above is still in use. In it w: stands for
    // the former folder, which is why the new one is expected at x:.
    host->settings["KESTRELLE_WINDIR"] = (tree / "second").string();
    EXPECT_EQ(windowsDirectory(), "x:\\");
    EXPECT_EQ(driveMap().find('x')->folder, tree / "second");
}

}  // namespace
}  // namespace kestrelle
