// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/host.h"

#include <cassert>
#include <cstdlib>
#include <cstdio>

namespace kestrelle {
namespace {
// A function-local static is built on first use, so initialisation order across source files does
// not matter.
std::unique_ptr<Host>& currentHost() {
    static std::unique_ptr<Host> instance;
    return instance;
}
}  // namespace

Host& host() {
    auto& current = currentHost();
    if (!current) {
        std::fputs("kestrelle: the host was used before it was set\n", stderr);
        std::abort();
    }
    return *current;
}

std::optional<std::filesystem::path> Host::homeFolder() const {
    // An unset, empty or relative HOME falls through to the account's folder. Normalising is
    // purely textual: "/home/a/../b" becomes "/home/b".
    if (const auto home = setting("HOME"); home && !home->empty() && std::filesystem::path(*home).is_absolute())
        return std::filesystem::path(*home).lexically_normal();
    return accountHomeFolder();
}

// Destroys the previous host, so references obtained earlier from host() become invalid.
void setHost(std::unique_ptr<Host> newHost) { currentHost() = std::move(newHost); }

std::unique_ptr<Host> swapHost(std::unique_ptr<Host> newHost) {
    auto old = std::move(currentHost());
    currentHost() = std::move(newHost);
    return old;
}

}  // namespace kestrelle
