// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Running a piece of a test as an unprivileged user, for the cases that only
// such a user meets (a file of mode 000, a hard link the kernel refuses to a
// file of someone else). When the tests run as root the piece runs as
// "nobody"; otherwise as the tests' own user. Either way it runs in a forked
// child, and its exit status is the piece's result.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrelle::testing {

struct UnprivilegedUser {
    uid_t uid;
    gid_t gid;
};

// The user the pieces run as; nullopt when the tests run as root and there
// is no user "nobody".
inline std::optional<UnprivilegedUser> unprivilegedUser() {
    if (::geteuid() != 0) return UnprivilegedUser{::geteuid(), ::getegid()};
    if (const passwd* nobody = ::getpwnam("nobody")) return UnprivilegedUser{nobody->pw_uid, nobody->pw_gid};
    return std::nullopt;
}

// Makes a file or folder the unprivileged user's (a change only when root).
inline void giveToUnprivilegedUser(const std::filesystem::path& path) {
    const auto user = unprivilegedUser();
    if (user && ::geteuid() == 0) {
        EXPECT_EQ(::lchown(path.c_str(), user->uid, user->gid), 0) << path;
    }
}

// Runs `piece` as the unprivileged user in a child process and returns its
// result, or -1 when the child could not become the user or did not exit.
inline int runAsUnprivilegedUser(const std::function<int()>& piece) {
    const auto user = unprivilegedUser();
    if (!user) return -1;
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(user->gid) != 0 || ::setuid(user->uid) != 0))
            ::_exit(255);
        ::_exit(piece());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

}  // namespace kestrelle::testing
