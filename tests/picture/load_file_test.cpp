// SPDX-License-Identifier: GPL-3.0-or-later
// Reading picture files: what is not a regular file is refused unread, a
// large bitmap decodes the same from a file as from its bytes while the file's
// memory is handed back, and the image cap follows the process's limits.
#include "platform/picture/file_bytes.h"
#include "platform/picture/picture.h"
#include "tests/picture/fixtures.h"

#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

namespace kestrelle::picture {
namespace {

using testing::bitmapFile;
using testing::ByteVector;

std::filesystem::path write(const QTemporaryDir& dir, const char* name, const ByteVector& bytes) {
    const std::filesystem::path file = dir.filePath(QString::fromLatin1(name)).toStdString();
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file;
}

TEST(LoadFile, WhatIsNotARegularFileIsRefusedUnread) {
    QTemporaryDir dir;
    const std::filesystem::path fifo = dir.filePath("pipe.bmp").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Row {
        const char* name;
        std::filesystem::path path;
        const char* message;
    };
    // Opening the FIFO for reading would wait for a writer that never comes.
    for (const Row& row : {Row{"a FIFO", fifo, "not a regular file"},
                           Row{"a folder", std::filesystem::path(dir.path().toStdString()), "not a regular file"},
                           Row{"a missing file", dir.filePath("none.bmp").toStdString(), "No such file"}}) {
        SCOPED_TRACE(row.name);
        auto picture = loadFile(row.path, Limits{});
        ASSERT_FALSE(picture.ok());
        EXPECT_NE(picture.error().message.find(row.message), std::string::npos) << picture.error().message;
    }
}

TEST(LoadFile, ALargeBitmapFromAFileIsTheSameAsFromItsBytes) {
    // 2000 x 1500 at 24 bits: 9 MB of rows, whose pages are handed back as
    // they are decoded; none may be read after it went.
    ByteVector rows(6000u * 1500u);
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint8_t>(i * 13 + i / 6000);
    const ByteVector bytes = bitmapFile({.width = 2000, .height = 1500, .bitCount = 24, .pixels = rows});
    QTemporaryDir dir;
    auto fromFile = loadFile(write(dir, "large.bmp", bytes), Limits{});
    auto fromBytes = decode(bytes);
    ASSERT_TRUE(fromFile.ok()) << fromFile.error().message;
    ASSERT_TRUE(fromBytes.ok());
    EXPECT_EQ(fromFile->image(), fromBytes->image());
}

TEST(LoadFile, ReleasedBytesAreGoneAndTheRestStays) {
    QTemporaryDir dir;
    const ByteVector bytes(3u << 20, 0x5A);
    auto read = FileBytes::read(write(dir, "bytes.bin", bytes), 1u << 30);
    ASSERT_TRUE(read.ok()) << read.error().message;
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    read->release(page / 2, 2 * page);  // covers one whole page: [page, 2 page)
    const auto content = read->bytes();
    EXPECT_EQ(content[page / 2], 0x5A);
    EXPECT_EQ(content[page], 0);
    EXPECT_EQ(content[2 * page - 1], 0);
    EXPECT_EQ(content[2 * page], 0x5A);
    EXPECT_EQ(content.back(), 0x5A);
}

TEST(LoadFile, TheImageCapFollowsTheDataLimit) {
    // In a child: with 300 MB of room under the data limit, an image may
    // take at most a third of it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::uint64_t before = availableMemory();
        std::ifstream status("/proc/self/status");
        std::string key;
        std::uint64_t dataKb = 0;
        while (status >> key)
            if (key == "VmData:" && status >> dataKb) break;
        rlimit limit{};
        getrlimit(RLIMIT_DATA, &limit);
        limit.rlim_cur = dataKb * 1024 + (300u << 20);
        if (setrlimit(RLIMIT_DATA, &limit) != 0) _exit(2);
        const std::uint64_t cap = Limits::forThisMachine().maxImageBytes;
        const bool ok = cap <= (100u << 20) && cap >= (90u << 20) && availableMemory() < before;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace kestrelle::picture
