// SPDX-License-Identifier: GPL-3.0-or-later
// The lock writers of a file share: a lock on its folder, with no file of
// its own.

#include "platform/common/folder_lock.h"

#include "tests/common/common_fixture.h"
#include "tests/files/temp_tree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace kestrelle {
namespace {

using testing::TempTree;
using testing::namesIn;

// Checks a folder lock between two processes, and on a folder that is missing. The forked child
// takes the lock first and says so through one pipe, then holds it until the parent writes to the
// other. Meanwhile a thread of the parent asks for the same lock and must not have it before that
// write.
TEST(FolderLock, AnotherProcessWaitsUntilItIsLetGoAndNothingIsCreated) {
    TempTree tree;
    tree.file("WIN.INI", "[Desktop]\n");
    int held[2], letGo[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(letGo), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        auto lock = FolderLock::acquire(tree.root());
        char c = 0;
        // _exit skips the destructors and the exit handlers copied from the parent, so the lock is
        // let go by the end of the process and not by FolderLock's own code.
        if (!lock || !lock->held() || ::write(held[1], "h", 1) != 1 || ::read(letGo[0], &c, 1) != 1) ::_exit(1);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(held[0], &c, 1), 1);

    std::atomic<bool> got = false;
    std::thread waiter([&] {
        auto lock = FolderLock::acquire(tree.root());
        got = lock.ok() && lock->held();
    });
    // Time for the waiter to reach acquire; a lock that kept nobody out would be had by then.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(got) << "the lock was had twice";
    ASSERT_EQ(::write(letGo[1], "g", 1), 1);
    waiter.join();
    EXPECT_TRUE(got);

    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(namesIn(tree.root()), (std::set<std::string>{"WIN.INI"}));
    for (int fd : {held[0], held[1], letGo[0], letGo[1]}) ::close(fd);
}

TEST(FolderLock, AMissingFolderIsAnError) {
    TempTree tree;
    const auto lock = FolderLock::acquire(tree / "missing");
    ASSERT_FALSE(lock.ok());
    EXPECT_EQ(lock.error().message, "No such file or directory");
}

}  // namespace
}  // namespace kestrelle
