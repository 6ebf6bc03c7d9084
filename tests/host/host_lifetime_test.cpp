// SPDX-License-Identifier: GPL-3.0-or-later
// The host outlives the end of the program: when the X server goes away,
// Qt's xcb plugin calls exit() from inside the event loop, and threads that
// read folders for the program (the catalogue walk's readers) still ask the
// host while exit() destroys the statics.

#include "platform/host/host.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace kestrelle {
namespace {

std::atomic<long> calls{0};

// Runs at exit after the statics made after it was registered are gone (the
// host's holder among them, in this process): waits until the thread has
// asked the host again a good many times.
void letTheReaderGoOn() {
    const long seen = calls.load();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (calls.load() < seen + 10000 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (calls.load() < seen + 10000) std::_Exit(4);  // the reader stopped: no answer either way
}

[[noreturn]] void exitWhileAThreadAsksTheHost() {
    // Before the host's holder is first made, so that this runs after it
    // would have been destroyed.
    std::atexit(letTheReaderGoOn);
    setHost(std::make_unique<testing::RecordingHost>());
    std::thread([] {
        for (;;) {
            (void)host().hasFloatingPointUnit();
            ++calls;
        }
    }).detach();
    while (calls.load() < 1000) std::this_thread::yield();
    std::exit(3);
}

TEST(HostLifetime, AThreadStillAskingTheHostWhileTheProgramExitsFindsIt) {
    // A process of its own, started afresh, in which nothing made the host's
    // holder before the test does.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitWhileAThreadAsksTheHost(), ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace kestrelle
