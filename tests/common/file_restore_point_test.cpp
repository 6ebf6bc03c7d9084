// SPDX-License-Identifier: GPL-3.0-or-later
// Keeping what stands at a name aside and putting it back after the name
// was replaced.

#include "platform/common/file_restore_point.h"

#include "platform/common/atomic_file.h"
#include "tests/common/as_user.h"
#include "tests/common/common_fixture.h"
#include "tests/files/temp_tree.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>

namespace kestrelle {
namespace {

namespace fs = std::filesystem;
using testing::TempTree;
using testing::modeOf;
using testing::namesIn;
using testing::readAll;

// The inode number of what stands at the name itself: lstat does not follow a link. 0 means
// nothing could be read there.
ino_t inodeOf(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

enum class Before { Nothing, File, Link };

struct Row {
    const char* name;
    Before before;
    bool restore;
};

class RestorePoint : public ::testing::TestWithParam<Row> {};

// Each row sets up the name, takes a restore point, replaces the file and then either restores or
// just drops the point. The checks after that look only at the disk.
TEST_P(RestorePoint, PutsBackWhatStoodThereOrLetsItGo) {
    const Row& row = GetParam();
    TempTree tree;
    tree.file("home/.profile", "export PATH");
    const fs::path name = tree.dir("win") / "RIZOZIRE.BMP";
    ino_t inode = 0;
    if (row.before == Before::File) {
        tree.file("win/RIZOZIRE.BMP", "the old bitmap");
        // A mode set by hand, so the later check does not depend on the umask the tests run under.
        ASSERT_EQ(::chmod(name.c_str(), 0640), 0);
        inode = inodeOf(name);
    }
    // The link text is relative to "win", so it leads to home/.profile; a write through the link
    // would show up there in the check near the end.
    if (row.before == Before::Link) tree.link("win/RIZOZIRE.BMP", "../home/.profile");

    {
        // The restore point lives only in this block, so its destructor has run before the folder
        // is listed below. Anything it kept beside the name must be gone by then.
        auto kept = FileRestorePoint::take(name);
        ASSERT_TRUE(kept.ok()) << kept.error().message;
        ASSERT_TRUE(replaceFile(name, "the new bitmap").ok());
        if (row.restore) {
            ASSERT_TRUE(kept->restore().ok());
        }
    }

    if (!row.restore) {
        EXPECT_EQ(readAll(name), "the new bitmap");
    } else if (row.before == Before::Nothing) {
        // symlink_status does not follow links, so even a dangling link left at the name would
        // fail this.
        EXPECT_FALSE(fs::exists(fs::symlink_status(name)));
    } else if (row.before == Before::File) {
        EXPECT_EQ(readAll(name), "the old bitmap");
        EXPECT_EQ(modeOf(name), 0640u);
        EXPECT_EQ(inodeOf(name), inode);  // the very file, not a copy
    } else {
        ASSERT_TRUE(fs::is_symlink(fs::symlink_status(name)));
        EXPECT_EQ(fs::read_symlink(name), "../home/.profile");
    }
    EXPECT_EQ(readAll(tree / "home/.profile"), "export PATH");
    // Nothing is left beside it either way.
    const std::set<std::string> expected =
        row.restore && row.before == Before::Nothing ? std::set<std::string>{} : std::set<std::string>{"RIZOZIRE.BMP"};
    EXPECT_EQ(namesIn(tree / "win"), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RestorePoint,
    ::testing::Values(Row{"NothingRestored", Before::Nothing, true}, Row{"FileRestored", Before::File, true},
                      Row{"LinkRestored", Before::Link, true}, Row{"NothingKept", Before::Nothing, false},
                      Row{"FileLetGo", Before::File, false}, Row{"LinkLetGo", Before::Link, false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(RestorePointOf, AFolderInThePlaceCannotBeKept) {
    TempTree tree;
    const fs::path name = tree.dir("win/RIZOZIRE.BMP");
    const auto kept = FileRestorePoint::take(name);
    ASSERT_FALSE(kept.ok());
    EXPECT_EQ(kept.error().message, "Is a directory");
    EXPECT_EQ(namesIn(tree / "win"), (std::set<std::string>{"RIZOZIRE.BMP"}));
}

// The kernel refuses an unprivileged user a hard link to a file of someone
// else that the user cannot write (fs.protected_hardlinks): the file is kept
// as a copy then, mode included.
TEST(RestorePointOf, AFileThatCannotBeLinkedIsKeptAsACopy) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give the folder and the file different owners";
    // rfind with position 0 matches only at the start, so any text not beginning with 1, an empty
    // one included, skips the test.
    if (readAll("/proc/sys/fs/protected_hardlinks").rfind('1', 0) != 0)
        GTEST_SKIP() << "fs.protected_hardlinks is off, so every link is allowed";
    ASSERT_TRUE(testing::unprivilegedUser());
    TempTree tree;
    // The other user must be able to pass through the tree's root to reach "win".
    ASSERT_EQ(::chmod(tree.root().c_str(), 0755), 0);
    const fs::path folder = tree.dir("win");
    testing::giveToUnprivilegedUser(folder);
    const fs::path name = tree.file("win/RIZOZIRE.BMP", "root's old bitmap");
    // With 0604 others may read the file, so it can be copied, but not write it, so the kernel
    // refuses the hard link.
    ASSERT_EQ(::chmod(name.c_str(), 0604), 0);

    // The piece runs in a forked child, where a failed expectation would not reach this process,
    // so each step that fails has its own exit status, 1 to 4.
    const int result = testing::runAsUnprivilegedUser([&] {
        auto kept = FileRestorePoint::take(name);
        if (!kept) return 1;
        if (!replaceFile(name, "the new bitmap").ok()) return 2;
        if (readAll(name) != "the new bitmap") return 3;
        return kept->restore().ok() ? 0 : 4;
    });

    EXPECT_EQ(result, 0);
    EXPECT_EQ(readAll(name), "root's old bitmap");
    EXPECT_EQ(modeOf(name), 0604u);
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{"RIZOZIRE.BMP"}));
}

}  // namespace
}  // namespace kestrelle
