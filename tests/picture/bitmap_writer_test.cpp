// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a bitmap file: the round trip, and failures that leave the old file alone.
#include "platform/picture/picture.h"

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

namespace kestrelle::picture {
namespace {

namespace fs = std::filesystem;

// Red steps by 36 per column (at most 216) and green by 60 per row (at most 240), so no two pixels
// are alike. A flipped, shifted or channel-swapped row therefore shows up in a comparison.
QImage oddImage() {
    // 7 x 5: rows of 21 bytes, padded to 24.
    QImage image(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x * 36, y * 60, (x * 7 + y * 13) % 256));
    return image;
}

// A file that cannot be opened reads as an empty string, so a lost file fails the comparison with
// its old text instead of stopping the test.
std::string contents(const fs::path& file) {
    QFile in(QString::fromStdString(file.string()));
    if (!in.open(QIODevice::ReadOnly)) return {};
    return in.readAll().toStdString();
}

TEST(BitmapWriter, WriteThenReadGivesTheSamePixels) {
    QTemporaryDir dir;
    const fs::path file = fs::path(dir.path().toStdString()) / "out.bmp";
    const QImage image = oddImage();
    ASSERT_TRUE(writeBitmapFile(image, file).ok());
    // The 14-byte file header, the 40-byte info header and five padded rows make 174 bytes.
    EXPECT_EQ(fs::file_size(file), 14u + 40u + 24u * 5u);

    auto back = loadFile(file);
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(back->depth(), 24);
    // QImage's == also compares the pixel format, so the decoded image is converted back to RGB32
    // first.
    EXPECT_EQ(back->image().convertToFormat(QImage::Format_RGB32), image);
    // Qt's reader is right on plain 24-bit files: it agrees.
    EXPECT_EQ(QImageReader(QString::fromStdString(file.string())).read().convertToFormat(QImage::Format_RGB32), image);
    // No temporary files are left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST(BitmapWriter, ReplacesAnExistingFile) {
    QTemporaryDir dir;
    const fs::path file = fs::path(dir.path().toStdString()) / "out.bmp";
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // writer runs.
    std::ofstream(file) << "old";
    ASSERT_TRUE(writeBitmapFile(oddImage(), file).ok());
    auto back = loadFile(file);
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(back->naturalSize(), QSize(7, 5));
}

TEST(BitmapWriter, AMissingFolderIsAnError) {
    QTemporaryDir dir;
    const Status status = writeBitmapFile(oddImage(), fs::path(dir.path().toStdString()) / "no" / "such" / "out.bmp");
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message, "No such file or directory");
}

TEST(BitmapWriter, AFailedWriteLeavesTheOldFileIntact) {
    QTemporaryDir dir;
    const fs::path file = fs::path(dir.path().toStdString()) / "wallpaper.bmp";
    std::ofstream(file) << "the old wallpaper";
    // A file-size limit makes the write itself fail part-way, even for root.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Crossing the limit raises SIGXFSZ, which kills the process by default. Ignored, it lets the
    // write return an error instead, so this must come before the limit is lowered.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit drops, so it can be raised again without privileges. The bitmap needs
    // over 120000 bytes, far more than 4096.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QImage big(200, 200, QImage::Format_RGB32);
    big.fill(Qt::red);
    const Status status = writeBitmapFile(big, file);
    // The limit and the handler are process-wide. They are restored before any assertion on the
    // result, because a failing ASSERT returns at once and would leave them in place for later
    // tests.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_FALSE(status.ok());
    EXPECT_EQ(contents(file), "the old wallpaper");
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST(BitmapWriter, AReadOnlyFolderIsAnErrorAndTheOldFileStays) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    QTemporaryDir dir;
    const fs::path file = fs::path(dir.path().toStdString()) / "wallpaper.bmp";
    std::ofstream(file) << "the old wallpaper";
    // Without the write bit no entry can be created or renamed in the folder, while the old file
    // stays readable.
    fs::permissions(dir.path().toStdString(), fs::perms::owner_read | fs::perms::owner_exec);
    const Status status = writeBitmapFile(oddImage(), file);
    // Write access has to come back before QTemporaryDir's destructor tries to delete the
    // contents.
    fs::permissions(dir.path().toStdString(), fs::perms::owner_all);
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(contents(file), "the old wallpaper");
}

TEST(BitmapWriter, ANullImageIsAnError) {
    QTemporaryDir dir;
    EXPECT_FALSE(writeBitmapFile(QImage(), fs::path(dir.path().toStdString()) / "out.bmp").ok());
}

}  // namespace
}  // namespace kestrelle::picture
