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

TEST(LoadFile, LargeBitmapsFromFilesAreTheSameAsFromTheirBytes) {
    // Large files are read as they are decoded, into pages handed on from
    // the bytes already decoded and from the file before: each must come out
    // as its bytes do, with nothing of another file's (or its own earlier)
    // bytes in it. 2000 x 1500 at 24 bits is 9 MB of rows; 1500 x 1001 at 32
    // bits ends inside a 2 MB page; the last is held in small pages.
    struct Row {
        const char* name;
        int width, height;
        std::uint16_t bitCount;
        unsigned seed;
    };
    QTemporaryDir dir;
    for (int pass = 0; pass < 2; ++pass) {
        for (const Row& row : {Row{"24-bit, 9 MB", 2000, 1500, 24, 13}, Row{"32-bit, 6 MB", 1500, 1001, 32, 7},
                               Row{"24-bit again, other bytes", 2000, 1500, 24, 29}, Row{"8-bit, 3.6 MB in small pages", 1800, 2000, 8, 3}}) {
            SCOPED_TRACE(std::string(row.name) + (pass ? ", second pass" : ""));
            const std::size_t stride = (std::size_t(row.width) * row.bitCount / 8 + 3) / 4 * 4;
            ByteVector rows(stride * std::size_t(row.height));
            for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint8_t>(i * row.seed + i / stride + pass);
            std::vector<QRgb> palette;
            if (row.bitCount == 8)
                for (int i = 0; i < 256; ++i) palette.push_back(qRgb(i, i ^ 0x55, 255 - i));
            const ByteVector bytes = bitmapFile({.width = row.width, .height = row.height, .bitCount = row.bitCount,
                                                 .palette = palette, .pixels = rows});
            auto fromFile = loadFile(write(dir, "large.bmp", bytes), Limits{});
            auto fromBytes = decode(bytes);
            ASSERT_TRUE(fromFile.ok()) << fromFile.error().message;
            ASSERT_TRUE(fromBytes.ok());
            EXPECT_EQ(fromFile->image(), fromBytes->image());
        }
    }
}

TEST(LoadFile, AFileIsReadAsFarAsAskedAndAFileThatShrinksFails) {
    QTemporaryDir dir;
    ByteVector bytes(9u << 20);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + i / 4099);
    const std::filesystem::path file = write(dir, "bytes.bin", bytes);
    constexpr std::size_t step = FileBytes::kReadStep;
    constexpr std::size_t first = FileBytes::kFirstRead;
    {
        auto opened = FileBytes::open(file, 1u << 30);
        ASSERT_TRUE(opened.ok()) << opened.error().message;
        EXPECT_EQ(opened->arrived(), first);
        EXPECT_EQ(opened->need(first + 1), first + step) << "read a step ahead";
        EXPECT_EQ(opened->need(3 * step + 5), 3 * step + 5) << "asked past a step: read to there";
        EXPECT_EQ(opened->need(bytes.size() + 100), bytes.size());
        EXPECT_FALSE(opened->failure());
        const auto content = opened->bytes();
        EXPECT_TRUE(std::equal(content.begin(), content.end(), bytes.begin(), bytes.end()));
    }
    {
        auto opened = FileBytes::open(file, 1u << 30);
        ASSERT_TRUE(opened.ok()) << opened.error().message;
        std::filesystem::resize_file(file, 3u << 20);
        EXPECT_EQ(opened->need(bytes.size()), 3u << 20);
        ASSERT_TRUE(opened->failure());
        EXPECT_NE(opened->failure()->message.find("the file became shorter"), std::string::npos) << opened->failure()->message;
        EXPECT_EQ(opened->need(bytes.size()), 3u << 20) << "a failed read is not tried again";
    }
}

TEST(LoadFile, ARangeIsReadWithoutWhatComesBeforeIt) {
    // A file under 4 MB, held in small pages: a range past what has been
    // read is read alone, one that begins inside it is read on to its end.
    QTemporaryDir dir;
    ByteVector bytes(3u << 20);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + i / 4099 + 1);
    const std::filesystem::path file = write(dir, "bytes.bin", bytes);
    constexpr std::size_t first = FileBytes::kFirstRead;
    auto opened = FileBytes::open(file, 1u << 30);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    const auto content = opened->bytes();
    ASSERT_TRUE(opened->needRange(1u << 20, 100));
    EXPECT_TRUE(std::equal(content.begin() + (1u << 20), content.begin() + (1u << 20) + 100, bytes.begin() + (1u << 20)));
    EXPECT_EQ(content[(1u << 20) - 1], 0) << "read what comes before the range";
    EXPECT_EQ(content[(1u << 20) + 100], 0) << "read past the range";
    EXPECT_EQ(opened->arrived(), first);
    ASSERT_TRUE(opened->needRange(first - 10, 30));
    EXPECT_EQ(opened->arrived(), first + 20);
    EXPECT_TRUE(opened->needRange(bytes.size() - 5, 100)) << "a range past the end is read to the end";
    EXPECT_EQ(content.back(), bytes.back());
    std::filesystem::resize_file(file, 2u << 20);
    EXPECT_FALSE(opened->needRange((2u << 20) + 10, 10));
    ASSERT_TRUE(opened->failure());
    EXPECT_NE(opened->failure()->message.find("the file became shorter"), std::string::npos) << opened->failure()->message;
}

TEST(LoadFile, ReleasedBytesAreGoneAndTheRestStays) {
    QTemporaryDir dir;
    const ByteVector bytes(3u << 20, 0x5A);
    auto read = FileBytes::open(write(dir, "bytes.bin", bytes), 1u << 30);
    ASSERT_TRUE(read.ok()) << read.error().message;
    ASSERT_EQ(read->need(bytes.size()), bytes.size());
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    read->release(page / 2, 2 * page);  // covers one whole page: [page, 2 page)
    const auto content = read->bytes();
    EXPECT_EQ(content[page / 2], 0x5A);
    EXPECT_EQ(content[page], 0);
    EXPECT_EQ(content[2 * page - 1], 0);
    EXPECT_EQ(content[2 * page], 0x5A);
    EXPECT_EQ(content.back(), 0x5A);
    // Two ranges that each cover no whole page but, one after the other, do.
    read->release(10 * page + page / 2, page);
    read->release(11 * page + page / 2, page);
    EXPECT_EQ(content[10 * page + page / 2], 0x5A);
    EXPECT_EQ(content[11 * page], 0);
    EXPECT_EQ(content[12 * page - 1], 0);
    EXPECT_EQ(content[12 * page + page / 2], 0x5A);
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
