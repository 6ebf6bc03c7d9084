// SPDX-License-Identifier: GPL-3.0-or-later
// Loading off the user-interface thread: the UI thread goes on delivering
// posted and paint events while the work runs, timer ticks wait for the work,
// the hourglass shows for exactly that long, and what the work throws (or a
// program ended meanwhile) reaches the caller.
#include "platform/forms/errors.h"
#include "platform/forms/off_thread.h"
#include "platform/forms/runtime.h"
#include "platform/forms/std_picture.h"
#include "tests/picture/fixtures.h"
#include "tests/support/recording_host.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kestrelle::forms {
namespace {

using namespace std::chrono_literals;

// Waits on the worker until the condition holds, at most five seconds.
template <class Condition>
bool within5s(Condition condition) {
    // The condition is tested before the clock, so one that already holds returns at once. Running
    // out of time gives false and fails nothing by itself: the caller has to check it.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(OffThread, TheInterfaceThreadDeliversEventsWhileTheWorkRunsAndTicksWaitForIt) {
    // These three are shared while the work runs, hence atomic; sawEvents and workerThread are
    // plain because the test reads them only after runOffThread has returned.
    std::atomic<int> delivered{0};
    std::atomic<bool> working{false};
    std::atomic<bool> tickedWhileWorking{false};
    QObject receiver;
    QTimer tick;
    // Interval 0 makes the tick due on each turn of the event loop, so one that is not held back
    // would show during the work.
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (working) tickedWhileWorking = true;
    });
    tick.start();
    bool sawEvents = false;
    Qt::HANDLE workerThread = nullptr;
    runOffThread([&] {
        working = true;
        workerThread = QThread::currentThreadId();
        // A call posted to the interface thread runs there while we wait.
        QMetaObject::invokeMethod(&receiver, [&] { ++delivered; }, Qt::QueuedConnection);
        sawEvents = within5s([&] { return delivered > 0; });
        std::this_thread::sleep_for(50ms);  // room for a tick that should not come
        // Cleared before the work returns, so a tick delivered right afterwards is not counted as
        // one during the work.
        working = false;
    });
    EXPECT_TRUE(sawEvents) << "the interface thread stopped delivering events";
    EXPECT_NE(workerThread, QThread::currentThreadId());
    EXPECT_FALSE(tickedWhileWorking) << "a timer tick ran in the middle of the work";
    std::atomic<bool> tickedAfter{false};
    QObject::connect(&tick, &QTimer::timeout, [&] { tickedAfter = true; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(tickedAfter) << "the held-back tick never came";
}

TEST(OffThread, TheHourglassShowsWhileTheWorkRunsAndGoesOnEveryWayOut) {
    Screen().setMousePointer(kPointerDefault);
    // -1 means not read yet; the work waits for a value of 0 or more, which the posted call
    // stores.
    std::atomic<int> pointerDuring{-1};
    std::atomic<bool> waitCursor{false};
    QObject receiver;
    runOffThread([&] {
        QMetaObject::invokeMethod(&receiver, [&] {
            pointerDuring = Screen().MousePointer();
            // The work may go on as soon as pointerDuring is set, but this call runs whole on the
            // interface thread, so waitCursor is set too before runOffThread can return there.
            waitCursor = QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
        }, Qt::QueuedConnection);
        EXPECT_TRUE(within5s([&] { return pointerDuring >= 0; }));
    });
    EXPECT_EQ(pointerDuring, kPointerHourglass);
    EXPECT_TRUE(waitCursor);
    EXPECT_EQ(Screen().MousePointer(), kPointerDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    EXPECT_THROW(runOffThread([] { throw std::runtime_error("out of memory"); }), std::runtime_error);
    EXPECT_EQ(Screen().MousePointer(), kPointerDefault);
}

TEST(OffThread, AProgramEndedWhileTheWorkRanEndsTheWaitingHandler) {
    setHost(std::make_unique<kestrelle::testing::RecordingHost>());
    QObject receiver;
    bool rest = false;
    runHandler([&] {
        runOffThread([&] {
            QMetaObject::invokeMethod(&receiver, [] { runHandler([] { End(); }); }, Qt::QueuedConnection);
            // The result is dropped because the check of programEnded() after the handler reports
            // a program that did not end.
            within5s([] { return programEnded(); });
        });
        rest = true;  // not reached
    });
    EXPECT_TRUE(programEnded());
    EXPECT_FALSE(rest);
    resetRuntime("Off thread");
}

TEST(OffThread, LoadPictureStillGivesThePictureAndItsErrors) {
    QTemporaryDir dir;
    // A row of 3 pixels takes 9 bytes, padded to 12, so 2 rows need 24. With every byte 0x40, the
    // order of rows and channels cannot change the pixel checked below.
    const auto bytes = picture::testing::bitmapFile({.width = 3, .height = 2, .bitCount = 24, .pixels = picture::testing::ByteVector(24, 0x40)});
    const std::string good = dir.filePath("good.bmp").toStdString();
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the load opens it.
    std::ofstream(good, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const StdPicture picture = loadPictureFromHost(good);
    EXPECT_EQ(picture.size(), QSize(3, 2));
    EXPECT_EQ(picture.raster().pixel(0, 0), qRgb(0x40, 0x40, 0x40));

    const std::string bad = dir.filePath("bad.bmp").toStdString();
    std::ofstream(bad, std::ios::binary) << "BM not really";
    try {
        (void)loadPictureFromHost(bad);
        ADD_FAILURE() << "a broken file loaded";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), kErrInvalidPicture);
    }
}

// Where a picture's pixels were freed, as the image's clean-up saw it: on
// which thread, at which priority.
struct Freed {
    std::atomic<bool> done{false};
    std::thread::id on;
    int nice = 0;
};

void recordFree(void* info) {
    auto* freed = static_cast<Freed*>(info);
    freed->on = std::this_thread::get_id();
    errno = 0;
    // On Linux the nice value belongs to a thread, and a thread id given here asks for that one
    // thread's.
    freed->nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    // Stored last: whoever reads done as true also sees the plain fields on and nice.
    freed->done.store(true);
}

TEST(OffThread, ALargePictureIsLetGoOnAThreadOfItsOwnAtTheLowestPriority) {
    struct Row {
        const char* name;
        int side;  // pixels
        bool offThread;
    };
    // 2100 x 2100 x 4 bytes is 17,640,000 and 1000 x 1000 x 4 is 4,000,000, so the two rows lie on
    // either side of the size at which letGoOffThread uses a thread.
    for (const Row& row : {Row{"large: 17.6 MB of pixels", 2100, true}, Row{"small: 4 MB", 1000, false}}) {
        SCOPED_TRACE(row.name);
        std::vector<uchar> pixels(std::size_t(row.side) * row.side * 4);  // alpha 0: kept as it is
        Freed freed;
        StdPicture picture = StdPicture::fromImage(
            QImage(pixels.data(), row.side, row.side, row.side * 4, QImage::Format_ARGB32, recordFree, &freed));
        // Already freed here would mean that fromImage had not kept the wrapped buffer, and the
        // rest would say nothing about letGoOffThread.
        ASSERT_FALSE(freed.done.load());
        letGoOffThread(std::move(picture));
        if (!row.offThread) {
            EXPECT_TRUE(freed.done.load()) << "not let go where it was";
        }
        ASSERT_TRUE(within5s([&] { return freed.done.load(); })) << "never let go";
        EXPECT_EQ(freed.on != std::this_thread::get_id(), row.offThread);
        // 19 is the lowest priority on Linux. The small picture is compared with this thread's own
        // value and not with 0, since the tests may themselves run at a lowered priority.
        EXPECT_EQ(freed.nice, row.offThread ? 19 : getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())));
    }
}
}  // namespace
}  // namespace kestrelle::forms
