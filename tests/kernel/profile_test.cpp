// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/kernel/profile.h"

#include "platform/common/atomic_file.h"
#include "platform/kernel/ini_file.h"
#include "tests/common/as_user.h"
#include "tests/files/temp_tree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include <sys/stat.h>

#include <sys/wait.h>
#include <unistd.h>

namespace kestrelle {
namespace {

namespace fs = std::filesystem;
using testing::HostScope;
using testing::TempTree;
using testing::readAll;

// Exercises reading and writing WIN.INI through the profile functions, from plain lookups to
// failed writes, links, pipes and competing processes. This text is the usual starting content;
// its comment line and second section show whether a write to [Desktop] disturbs anything else.
// Most cases put it in a temporary tree, call the functions, then compare the file's bytes and the
// names left in its folder. The two fixtures differ in what c: covers: the whole tree, or only a
// subfolder, so that links can lead out of every drive.
constexpr const char* kOldWinIni =
    "; keep me\r\n"
    "[Desktop]\r\n"
    "TileWallPaper=0\r\n"
    "[colors]\r\n"
    "Background=1 2 3\r\n";

class Profile : public ::testing::Test {
protected:
    void SetUp() override {
        host->settings = {{"KESTRELLE_DRIVES", "c=" + tree.root().string()},
                          {"KESTRELLE_WINDIR", (tree / "win").string()}};
    }
    // The fault hook is not part of the fixture, so a test that stops early would otherwise leave
    // it failing the writes of later tests.
    void TearDown() override { setReplaceFaultForTesting({}); }

    fs::path winIni() const { return tree / "win/WIN.INI"; }
    // Every name in the Windows directory: nothing left behind by a write.
    std::vector<std::string> windowsFolder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(tree / "win")) names.push_back(entry.path().filename());
        // A directory iterator gives no fixed order, so the names are sorted before they are
        // compared with a list.
        std::sort(names.begin(), names.end());
        return names;
    }

    TempTree tree;
    HostScope host;
};

TEST_F(Profile, MissingFileSectionOrKeyGivesTheDefault) {
    EXPECT_EQ(profilePath().value(), winIni());
    EXPECT_EQ(profileString("colors", "Background", "0 0 0"), "0 0 0");  // no file yet
    tree.file("win/WIN.INI", kOldWinIni);
    // Section and key names match without regard to case, while the value comes back as written.
    EXPECT_EQ(profileString("COLORS", "background", "0 0 0"), "1 2 3");
    EXPECT_EQ(profileString("colors", "Foreground", "dflt"), "dflt");
    EXPECT_EQ(profileString("sounds", "Background", "dflt"), "dflt");
}

TEST_F(Profile, GetProfileStringBufferSemantics) {
    tree.file("win/WIN.INI", "[s]\nshort=abc\nlong=abcdefghijkl\n");
    struct Row {
        const char* name;
        const char* key;
        int size;
        int result;
        std::string buffer;  // starts as ten 'X'
    };
    // The explicit length 10 keeps the bytes after the embedded NUL; without it the string would
    // end at "abc". Bytes beyond the NUL must stay 'X', which shows that the call writes no
    // further than it needs to.
    const Row rows[] = {
        {"fits", "short", 10, 3, std::string("abc\0XXXXXX", 10)},
        {"exactly fits", "short", 4, 3, std::string("abc\0XXXXXX", 10)},
        {"cut to size - 1", "long", 5, 4, std::string("abcd\0XXXXX", 10)},
        {"default when missing", "none", 10, 4, std::string("dflt\0XXXXX", 10)},
        {"size 1: only the NUL", "short", 1, 0, std::string("\0XXXXXXXXX", 10)},
        {"size 0: nothing", "short", 0, 0, "XXXXXXXXXX"},
    };
    for (const auto& row : rows) {
        std::string buffer(10, 'X');
        // The result counts the copied characters without the NUL. With size 5, "abcdefghijkl"
        // becomes "abcd" plus a NUL at index 4, and 4 is returned.
        EXPECT_EQ(GetProfileString("S", row.key, "dflt", buffer, row.size), row.result) << row.name;
        EXPECT_EQ(buffer, row.buffer) << row.name;
    }
    // A buffer shorter than the stated size is grown to it: the empty string becomes 145
    // characters long, with the value and its NUL at the front.
    std::string small;
    EXPECT_EQ(GetProfileString("s", "short", "", small, 145), 3);
    EXPECT_EQ(small.size(), 145u);
    EXPECT_STREQ(small.c_str(), "abc");
}

TEST_F(Profile, WriteCreatesReplacesAndKeepsTheRest) {
    EXPECT_EQ(WriteProfileString("Desktop", "TileWallPaper", "1"), 1);
    EXPECT_EQ(readAll(winIni()), "[Desktop]\r\nTileWallPaper=1\r\n");

    tree.file("win/WIN.INI", kOldWinIni);
    EXPECT_EQ(WriteProfileString("desktop", "TILEWALLPAPER", "1"), 1);
    EXPECT_EQ(profileString("Desktop", "TileWallPaper", ""), "1");
    // The write asked for "desktop" and "TILEWALLPAPER", but the spelling already in the file
    // stays and only the value changes.
    EXPECT_EQ(readAll(winIni()),
              "; keep me\r\n[Desktop]\r\nTileWallPaper=1\r\n[colors]\r\nBackground=1 2 3\r\n");
    EXPECT_EQ(windowsFolder(), (std::vector<std::string>{"WIN.INI"}));
}

TEST_F(Profile, ValueWithALineBreakIsRefusedAndChangesNothing) {
    tree.file("win/WIN.INI", kOldWinIni);
    // Written as it stands, this value would end its own line and start a section of its own, so
    // the whole write is refused.
    EXPECT_EQ(WriteProfileString("Desktop", "TileWallPaper", "1\r\n[evil]\r\nkey=x"), 0);
    EXPECT_EQ(readAll(winIni()), kOldWinIni);
    EXPECT_EQ(profileString("evil", "key", "none"), "none");
}

TEST_F(Profile, FailedWriteLeavesTheOldFile) {
    tree.file("win/WIN.INI", kOldWinIni);
    // This is mode 0640, set explicitly so that the last check can tell a kept mode from that of a
    // newly made file.
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(winIni(), mode);
    // Each step of the replacement fails in turn. Whichever one it is, the caller gets 0, the old
    // bytes remain and no temporary file stays in the folder.
    for (ReplaceStep step : {ReplaceStep::Create, ReplaceStep::Write, ReplaceStep::Sync, ReplaceStep::Rename}) {
        setReplaceFaultForTesting([step](ReplaceStep at, const fs::path&) { return at == step; });
        EXPECT_EQ(WriteProfileString("Desktop", "TileWallPaper", "1"), 0) << static_cast<int>(step);
        EXPECT_EQ(readAll(winIni()), kOldWinIni) << static_cast<int>(step);
        EXPECT_EQ(windowsFolder(), (std::vector<std::string>{"WIN.INI"})) << static_cast<int>(step);
    }
    // With the hook cleared the same write succeeds, so the refusals above came from the injected
    // faults and not from the file's mode.
    setReplaceFaultForTesting({});
    EXPECT_EQ(WriteProfileString("Desktop", "TileWallPaper", "1"), 1);
    EXPECT_EQ(fs::status(winIni()).permissions(), mode);  // the replaced file keeps its mode
}

TEST_F(Profile, UnreadableFileIsNotOverwritten) {
    // A folder where WIN.INI should be: it cannot be read, so it is not replaced.
    tree.dir("win/WIN.INI");
    EXPECT_EQ(WriteProfileString("Desktop", "TileWallPaper", "1"), 0);
    EXPECT_TRUE(fs::is_directory(winIni()));
}

// The lock is the Windows directory's own: the lock file of earlier
// versions goes, and a link in its place leads nowhere.
TEST_F(Profile, WritingLeavesNoLockFileAndRemovesTheOldOne) {
    tree.file("win/WIN.INI", kOldWinIni);
    tree.file("win/.WIN.INI.lock");
    EXPECT_EQ(WriteProfileString("Desktop", "TileWallPaper", "1"), 1);
    EXPECT_EQ(windowsFolder(), (std::vector<std::string>{"WIN.INI"}));

    // The link's target does not exist. Opening the lock name in order to create it would follow
    // the link and make "victim", which the last check rules out.
    tree.link("win/.WIN.INI.lock", tree / "victim");
    EXPECT_EQ(WriteProfileString("Desktop", "TileWallPaper", "0"), 1);
    EXPECT_EQ(windowsFolder(), (std::vector<std::string>{"WIN.INI"}));
    // symlink_status does not follow links, so even a dangling link by that name would be noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree / "victim")));
}

TEST_F(Profile, APipeInItsPlaceIsNeitherWaitedOnNorReplaced) {
    tree.dir("win");
    // Opening a pipe for reading normally blocks until a writer appears, so a plain open here
    // would hang the test.
    ASSERT_EQ(::mkfifo(winIni().c_str(), 0644), 0);
    EXPECT_EQ(profileString("colors", "Background", "dflt"), "dflt");
    // The lower-case function returns a Status with the reason, where WriteProfileString only
    // gives 1 or 0.
    const Status written = writeProfileString("Desktop", "TileWallPaper", "1");
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().message, "it is not a regular file");
    EXPECT_TRUE(fs::is_fifo(winIni()));
}

// A WIN.INI of mode 000 cannot be read by its own (unprivileged) user: the
// write is refused with the system's reason, and the file stays as it was.
TEST_F(Profile, AFileItsUserCannotReadIsReportedAndKept) {
    if (!testing::unprivilegedUser()) GTEST_SKIP() << "there is no unprivileged user to run as";
    // The other user has to pass through the tree's root to reach the Windows directory at all.
    ASSERT_EQ(::chmod(tree.root().c_str(), 0755), 0);
    tree.file("win/WIN.INI", kOldWinIni);
    ASSERT_EQ(::chmod(winIni().c_str(), 0), 0);
    // That user also owns the folder and could create or rename files in it. The refusal must
    // therefore come from the unreadable WIN.INI and not from a folder that cannot be written.
    testing::giveToUnprivilegedUser(tree / "win");
    testing::giveToUnprivilegedUser(winIni());

    // The number tells which step went wrong: 1 when the read did not give the default, 2 when the
    // write was accepted, 3 when it was refused for another reason, 0 when all is well.
    const int result = testing::runAsUnprivilegedUser([] {
        if (profileString("colors", "Background", "dflt") != "dflt") return 1;
        const Status written = writeProfileString("Desktop", "TileWallPaper", "1");
        if (written.ok()) return 2;
        return written.error().message == "Permission denied" ? 0 : 3;
    });

    EXPECT_EQ(result, 0);
    EXPECT_EQ(fs::status(winIni()).permissions(), fs::perms::none);
    EXPECT_EQ(windowsFolder(), (std::vector<std::string>{"WIN.INI"}));
    // Readable again (also when the test itself is that user) to compare.
    ASSERT_EQ(::chmod(winIni().c_str(), 0600), 0);
    EXPECT_EQ(readAll(winIni()), kOldWinIni);
}

// WIN.INI as a link, with c: over c/ and the Windows directory inside it.
class ProfileLink : public ::testing::Test {
protected:
    void SetUp() override {
        host->settings = {{"KESTRELLE_DRIVES", "c=" + (tree / "c").string()},
                          {"KESTRELLE_WINDIR", (tree / "c/win").string()}};
        tree.dir("c/win");
        // The drive map is kept once it is built, so it is dropped here to make the new settings
        // count.
        resetDriveMap();
    }
    fs::path winIni() const { return tree / "c/win/WIN.INI"; }

    TempTree tree;
    HostScope host;
};

TEST_F(ProfileLink, InsideTheDrivesItsTargetIsReplacedInItsOwnFolderAndTheLinkStays) {
    struct Row {
        const char* name;
        const char* target;  // under the tree
        bool absolute;       // the link's text is absolute, else relative
        bool targetExists;
    };
    const Row rows[] = {
        {"relative link to a dotfile folder", "c/dotfiles/WIN.INI", false, true},
        {"absolute link", "c/dotfiles/WIN.INI", true, true},
        {"link to a file not made yet", "c/dotfiles/WIN.INI", false, false},
        {"link to a link inside", "c/dotfiles/hop", false, true},
    };
    for (const auto& row : rows) {
        fs::remove_all(tree / "c/dotfiles");
        // This removes the link itself and not what it points to, so the next row can create its
        // own.
        fs::remove(winIni());
        const fs::path target = tree / row.target;
        // "file" is where the text really lies. It equals the link's target except in the "hop"
        // row, where the target is a second link that leads on to real.ini.
        fs::path file = target;
        if (std::string(row.target) == "c/dotfiles/hop") {
            file = tree / "c/dotfiles/real.ini";
            tree.link("c/dotfiles/hop", "real.ini");
        }
        if (row.targetExists) {
            tree.file(fs::relative(file, tree.root()).string(), kOldWinIni);
            fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        } else {
            // Only the file is missing in this row. Its folder exists, so the write can create the
            // target there.
            tree.dir("c/dotfiles");
        }
        // A relative link is resolved from the folder that holds it: from c/win,
        // "../dotfiles/WIN.INI" is c/dotfiles/WIN.INI.
        const fs::path linkText = row.absolute ? target : fs::path("../dotfiles") / target.filename();
        fs::create_symlink(linkText, winIni());

        // A link to a file that does not exist yet reads like a missing WIN.INI and gives the
        // default.
        EXPECT_EQ(profileString("colors", "Background", "dflt"), row.targetExists ? "1 2 3" : "dflt") << row.name;
        ASSERT_EQ(WriteProfileString("Desktop", "TileWallPaper", "1"), 1) << row.name;

        // Renaming the new file onto the link's own path would turn the link into a regular file
        // and leave the real target out of date.
        ASSERT_TRUE(fs::is_symlink(fs::symlink_status(winIni()))) << row.name;
        EXPECT_EQ(fs::read_symlink(winIni()), linkText) << row.name;
        // This reads the real file directly, without the link, so it proves where the write
        // landed.
        EXPECT_EQ(iniString(file, "Desktop", "TileWallPaper", ""), "1") << row.name;
        EXPECT_EQ(profileString("Desktop", "TileWallPaper", ""), "1") << row.name;
        if (row.targetExists) {
            EXPECT_EQ(iniString(file, "colors", "Background", ""), "1 2 3") << row.name;
            EXPECT_EQ(fs::status(file).permissions(),
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
                << row.name;
        }
        // Nothing is left beside the target or the link.
        std::set<std::string> dotfiles;
        for (const auto& entry : fs::directory_iterator(tree / "c/dotfiles")) dotfiles.insert(entry.path().filename());
        // The folder holds one name, or two in the "hop" row, where the intermediate link must
        // survive next to real.ini.
        std::set<std::string> expected{file.filename().string()};
        if (file != target) expected.insert(target.filename().string());
        EXPECT_EQ(dotfiles, expected) << row.name;
        EXPECT_EQ(std::distance(fs::directory_iterator(tree / "c/win"), fs::directory_iterator()), 1) << row.name;
    }
}

TEST_F(ProfileLink, LeadingOutsideEveryDriveItIsRefusedAndNothingIsReadThroughIt) {
    struct Row {
        const char* name;
        const char* linkText;  // relative to c/win
    };
    // In the second row the first step, c/hop, still lies inside c:, and only the next one leaves
    // it. Checking just the first target would let this link through, so the whole chain has to be
    // followed.
    const Row rows[] = {
        {"straight out", "../../outside/WIN.INI"},
        {"out through a link inside", "../hop"},
        {"out, to a file not made yet", "../../outside/new.ini"},
    };
    tree.file("outside/WIN.INI", kOldWinIni);
    tree.link("c/hop", "../outside/WIN.INI");
    for (const auto& row : rows) {
        fs::remove(winIni());
        fs::create_symlink(row.linkText, winIni());

        // The file outside holds "1 2 3", so getting the default shows that it was not read
        // through the link.
        EXPECT_EQ(profileString("colors", "Background", "dflt"), "dflt") << row.name;
        const Status written = writeProfileString("Desktop", "TileWallPaper", "1");
        ASSERT_FALSE(written.ok()) << row.name;
        EXPECT_NE(written.error().message.find("outside every drive"), std::string::npos) << written.error().message;

        EXPECT_EQ(readAll(tree / "outside/WIN.INI"), kOldWinIni) << row.name;
        EXPECT_FALSE(fs::exists(tree / "outside/new.ini")) << row.name;
        EXPECT_EQ(fs::read_symlink(winIni()), row.linkText) << row.name;
        // The folder outside must not gain a temporary file either; it still holds only WIN.INI.
        EXPECT_EQ(std::distance(fs::directory_iterator(tree / "outside"), fs::directory_iterator()), 1) << row.name;
    }
}

// Two processes write different keys into one WIN.INI as fast as they can
// while this one reads it: no key is lost, and every read sees a whole file.
TEST_F(Profile, TwoWritersLoseNothing) {
    tree.file("win/WIN.INI", kOldWinIni);
    constexpr int kWrites = 60;
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        // Separate processes are used because the writers must exclude each other across
        // processes, not just between threads. They are forked before the reader thread starts, so
        // no child inherits a process with a second thread running.
        writers[w] = ::fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            // A failed expectation in a child would not reach the parent's results, so the child
            // counts its failures and reports them in its exit status.
            int failures = 0;
            for (int i = 0; i < kWrites; ++i) {
                // The writer's number is part of the key, giving k0_0 to k0_59 and k1_0 to k1_59.
                // No key is shared, so a missing one means that one process wrote over the other's
                // change.
                const std::string n = std::to_string(w) + "_" + std::to_string(i);
                if (!writeProfileString("Race", "k" + n, "v" + n).ok()) ++failures;
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
    }

    std::atomic<bool> done = false;
    // Only the reader thread changes this, and it is read after the join, so it need not be
    // atomic.
    int torn = 0;
    std::thread reader([&] {
        while (!done) {
            // The rfind from position 0 is a prefix test. An empty text fails it, and the second
            // condition, which needs a last character, is then not evaluated.
            const std::string text = readAll(winIni());
            // The old content is always there, whole, and the file ends a line.
            if (text.rfind(kOldWinIni, 0) != 0 || text.back() != '\n') ++torn;
        }
    });
    for (pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Set only after both writers have ended, so the reader runs for as long as they write.
    done = true;
    reader.join();
    EXPECT_EQ(torn, 0);

    const IniFile ini = IniFile::parse(readAll(winIni()));
    for (int w = 0; w < 2; ++w)
        for (int i = 0; i < kWrites; ++i) {
            const std::string n = std::to_string(w) + "_" + std::to_string(i);
            EXPECT_EQ(ini.value("Race", "k" + n), "v" + n) << n;
        }
    EXPECT_EQ(ini.value("colors", "Background"), "1 2 3");
    // One [Race] section: a second writer never appended its own.
    const std::string text = readAll(winIni());
    // The first and last occurrence coincide only when there is a single one.
    EXPECT_EQ(text.find("[Race]"), text.rfind("[Race]"));
}

}  // namespace
}  // namespace kestrelle
