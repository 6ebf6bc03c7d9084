// SPDX-License-Identifier: GPL-3.0-or-later
// Replacing a file: what stands at the name is replaced and never written
// through, the new file's mode, and the leftovers of writers that died.

#include "platform/common/atomic_file.h"

#include "tests/common/as_user.h"
#include "tests/common/common_fixture.h"
#include "tests/files/temp_tree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace kestrelle {
namespace {

namespace fs = std::filesystem;
using testing::TempTree;
using testing::UmaskScope;
using testing::modeOf;
using testing::namesIn;
using testing::readAll;
using testing::temporariesFor;

// A link stands where the bitmap goes: the link is replaced by the new file,
// and what it led to is left as it was.
TEST(ReplaceFile, ALinkAtTheNameIsReplacedNeverWrittenThrough) {
    struct Row {
        const char* name;
        const char* linkText;  // relative to the link's folder
    };
    const Row rows[] = {
        {"link to a dotfile in another folder", "../home/.profile"},
        {"link to a file beside it", "other.bmp"},
        {"dangling link", "../home/missing"},
        {"link to a folder", "../home"},
    };
    for (const auto& row : rows) {
        TempTree tree;
        tree.dir("win");
        tree.file("home/.profile", "export PATH");
        tree.file("win/other.bmp", "other");
        tree.link("win/RIZOZIRE.BMP", row.linkText);

        ASSERT_TRUE(replaceFile(tree / "win/RIZOZIRE.BMP", "the new bitmap").ok()) << row.name;

        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(tree / "win/RIZOZIRE.BMP"))) << row.name;
        EXPECT_EQ(readAll(tree / "win/RIZOZIRE.BMP"), "the new bitmap") << row.name;
        EXPECT_EQ(readAll(tree / "home/.profile"), "export PATH") << row.name;
        EXPECT_EQ(readAll(tree / "win/other.bmp"), "other") << row.name;
        EXPECT_FALSE(fs::exists(tree / "home/missing")) << row.name;
        EXPECT_EQ(namesIn(tree / "win"), (std::set<std::string>{"RIZOZIRE.BMP", "other.bmp"})) << row.name;
        EXPECT_EQ(namesIn(tree / "home"), (std::set<std::string>{".profile"})) << row.name;
    }
}

TEST(ReplaceFile, ANewFileTakesTheUmasksModeAReplacedOneKeepsItsOwn) {
    struct Row {
        const char* name;
        mode_t umask;
        std::optional<unsigned> existing;  // mode of a file already there
        bool linkInPlace;                  // a link (to a 0600 file) stands there instead
        unsigned expected;
    };
    const Row rows[] = {
        {"new, umask 022", 022, std::nullopt, false, 0644},
        {"new, umask 077", 077, std::nullopt, false, 0600},
        {"new, umask 002", 002, std::nullopt, false, 0664},
        {"new, umask 000", 000, std::nullopt, false, 0666},
        {"replacing 0640 under umask 077", 077, 0640, false, 0640},
        {"replacing 0604 under umask 022", 022, 0604, false, 0604},
        {"replacing 0000 under umask 022", 022, 0000, false, 0000},
        {"a link's target's mode is not taken", 027, std::nullopt, true, 0640},
    };
    for (const auto& row : rows) {
        TempTree tree;
        const fs::path target = tree / "WIN.INI";
        if (row.existing) {
            tree.file("WIN.INI", "old");
            ASSERT_EQ(::chmod(target.c_str(), *row.existing), 0);
        }
        if (row.linkInPlace) {
            tree.file("elsewhere", "private");
            ASSERT_EQ(::chmod((tree / "elsewhere").c_str(), 0600), 0);
            tree.link("WIN.INI", "elsewhere");
        }
        {
            UmaskScope mask(row.umask);
            ASSERT_TRUE(replaceFile(target, "new").ok()) << row.name;
        }
        EXPECT_EQ(modeOf(target), row.expected) << row.name << std::oct << " got " << modeOf(target);
        if (row.linkInPlace) {
            EXPECT_EQ(modeOf(tree / "elsewhere"), 0600u) << row.name;
        }
    }
}

// Leftovers of writers that died: kill -9 half-way through a write leaves
// the temporary file behind; the next start cleans it up.
class StaleTemporaries : public ::testing::Test {
protected:
    void TearDown() override { setProcessStartForTesting(std::chrono::system_clock::now()); }

    // As if the program had just started again: what is on disk now was made
    // before it. (The file system's clock is coarse: give it a moment.)
    static void startAgain() {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        setProcessStartForTesting(std::chrono::system_clock::now());
    }

    fs::path target() const { return tree / "RIZOZIRE.BMP"; }
    std::set<std::string> leftovers() const { return temporariesFor(tree.root(), "RIZOZIRE.BMP"); }

    TempTree tree;
};

TEST_F(StaleTemporaries, AKilledWritersFileGoesAtTheNextWriteOfALaterStart) {
    tree.file("RIZOZIRE.BMP", "the old bitmap");
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        (void)replaceFile(target(), [](const FileWriter& write) {
            const std::string half(100000, 'x');
            (void)write(half.data(), half.size());
            ::raise(SIGKILL);
            return true;
        });
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(leftovers().size(), 1u);

    // Made after this process started: it might be another instance's at
    // work, so it stays.
    ASSERT_TRUE(replaceFile(target(), "second").ok());
    EXPECT_EQ(leftovers().size(), 1u);

    startAgain();
    ASSERT_TRUE(replaceFile(target(), "third").ok());
    EXPECT_TRUE(leftovers().empty());
    EXPECT_EQ(readAll(target()), "third");
    EXPECT_EQ(namesIn(tree.root()), (std::set<std::string>{"RIZOZIRE.BMP"}));
}

TEST_F(StaleTemporaries, AFileAnotherWriterIsStillWritingStays) {
    int started[2], release[2];
    ASSERT_EQ(::pipe(started), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        const Status done = replaceFile(target(), [&](const FileWriter& write) {
            if (!write("the other ", 10)) return false;
            char c = 0;
            if (::write(started[1], "s", 1) != 1 || ::read(release[0], &c, 1) != 1) return false;
            return write("writer", 6);
        });
        ::_exit(done.ok() ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(::read(started[0], &c, 1), 1);
    ASSERT_EQ(leftovers().size(), 1u);

    // Older than this "start", but its writer holds it.
    startAgain();
    ASSERT_TRUE(replaceFile(target(), "mine").ok());
    EXPECT_EQ(leftovers().size(), 1u);

    ASSERT_EQ(::write(release[1], "r", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readAll(target()), "the other writer");
    EXPECT_TRUE(leftovers().empty());
    for (int fd : {started[0], started[1], release[0], release[1]}) ::close(fd);
}

TEST_F(StaleTemporaries, OnlyOurOwnLeftoversGo) {
    tree.file("RIZOZIRE.BMP", "old");
    const char* ours[] = {".RIZOZIRE.BMP.AbC123", ".RIZOZIRE.BMP.zzzzzz", ".RIZOZIRE.BMP.000000"};
    const char* others[] = {
        ".RIZOZIRE.BMP.AbC12",    // too short
        ".RIZOZIRE.BMP.AbC1234",  // too long
        ".RIZOZIRE.BMP.AbC-23",   // not a letter or digit
        ".RIZOZIRE.BMP.lock",
        "RIZOZIRE.BMP.AbC123",    // no leading dot
        ".rizozire.bmp.AbC123",   // another name
        ".WIN.INI.AbC123",        // another file's
    };
    for (const char* name : ours) tree.file(name, "stale");
    for (const char* name : others) tree.file(name, "someone's");
    tree.file("precious", "keep me");
    tree.link(".RIZOZIRE.BMP.LiNk00", "precious");  // a link, not a file of ours
    tree.dir(".RIZOZIRE.BMP.FoLdEr");
    std::set<std::string> expected = {"RIZOZIRE.BMP", "precious", ".RIZOZIRE.BMP.LiNk00", ".RIZOZIRE.BMP.FoLdEr"};
    for (const char* name : others) expected.insert(name);
    if (::geteuid() == 0) {
        // Another user's file of our name pattern is not ours to remove.
        tree.file(".RIZOZIRE.BMP.NoBody", "theirs");
        testing::giveToUnprivilegedUser(tree / ".RIZOZIRE.BMP.NoBody");
        expected.insert(".RIZOZIRE.BMP.NoBody");
    }

    startAgain();
    ASSERT_TRUE(replaceFile(target(), "new").ok());

    EXPECT_EQ(namesIn(tree.root()), expected);
    EXPECT_EQ(readAll(tree / "precious"), "keep me");
}

TEST(ReplaceFile, AFaultAtAnyStepLeavesTheTargetAndNoTemporaryFile) {
    for (ReplaceStep step : {ReplaceStep::Create, ReplaceStep::Write, ReplaceStep::Sync, ReplaceStep::Rename}) {
        TempTree tree;
        tree.file("f", "old");
        setReplaceFaultForTesting([step](ReplaceStep at, const fs::path&) { return at == step; });
        const Status replaced = replaceFile(tree / "f", std::string(4096, 'n'));
        setReplaceFaultForTesting({});
        ASSERT_FALSE(replaced.ok()) << static_cast<int>(step);
        // The reason is the system's, with no internal tag or temporary name.
        EXPECT_EQ(replaced.error().message, step == ReplaceStep::Write ? "No space left on device"
                                                                       : "Input/output error");
        EXPECT_EQ(readAll(tree / "f"), "old");
        EXPECT_EQ(namesIn(tree.root()), (std::set<std::string>{"f"}));
    }
}

}  // namespace
}  // namespace kestrelle
