// SPDX-License-Identifier: GPL-3.0-or-later
// Taking back a change of WIN.INI: byte for byte when nobody else wrote in
// between, key by key when someone did.

#include "platform/kernel/profile_snapshot.h"

#include "platform/kernel/profile.h"
#include "tests/files/temp_tree.h"

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>

namespace kestrelle {
namespace {

namespace fs = std::filesystem;
using testing::HostScope;
using testing::TempTree;
using testing::readAll;

// Points the profile functions at a WIN.INI inside a temporary tree and checks that a change made
// through them can be undone. The tests that restore take the snapshot first, naming the keys it
// covers, then write if the case calls for it, and compare the raw file text after the restore.
// The fixture's host settings give the Windows directory, so the snapshot, the writes and the
// assertions all work on one file.
class Snapshot : public ::testing::Test {
protected:
    void SetUp() override {
        host->settings = {{"KESTRELLE_DRIVES", "c=" + tree.root().string()},
                          {"KESTRELLE_WINDIR", (tree / "win").string()}};
    }
    fs::path winIni() const { return tree / "win/WIN.INI"; }

    TempTree tree;
    HostScope host;
};

TEST_F(Snapshot, PutsTheFileBackByteForByte) {
    struct Row {
        const char* name;
        std::optional<std::string> before;  // nothing: no WIN.INI yet
    };
    const Row rows[] = {
        {"no file", std::nullopt},
        {"empty file", ""},
        {"no [Desktop] section, no last line ending", "[colors]\r\nBackground=1 2 3"},
        {"keys with odd blanks and case", "[desktop]\nTILEWALLPAPER = 0 \n; note\nwallpaper=  c:\\old.bmp\n\n"},
        {"only one of the keys", "[Desktop]\r\nTileWallPaper=1\r\n[colors]\r\n"},
    };
    for (const auto& row : rows) {
        // Removing the folder as well means the row without a file starts with no Windows
        // directory, and the first write has to make it.
        fs::remove_all(tree / "win");
        if (row.before) tree.file("win/WIN.INI", *row.before);
        auto snapshot = ProfileSnapshot::ofProfile({{"Desktop", "TileWallPaper"}, {"Desktop", "Wallpaper"}});
        ASSERT_TRUE(snapshot.ok()) << row.name << ": " << snapshot.error().message;
        ASSERT_TRUE(writeProfileString("Desktop", "TileWallPaper", "0").ok());
        ASSERT_TRUE(writeProfileString("Desktop", "Wallpaper", "w:\\RIZOZIRE.BMP").ok());

        ASSERT_TRUE(snapshot->restore().ok()) << row.name;

        if (row.before) {
            EXPECT_EQ(readAll(winIni()), *row.before) << row.name;
        } else {
            // A file that was absent must be absent again. The "empty file" row is the
            // counterpart: there an empty file has to remain.
            EXPECT_FALSE(fs::exists(winIni())) << row.name;
        }
        // One entry is WIN.INI itself, so a temporary file left by the writes or the restore would
        // raise the count.
        EXPECT_EQ(std::distance(fs::directory_iterator(tree / "win"), fs::directory_iterator()), row.before ? 1 : 0)
            << row.name;
    }
}

TEST_F(Snapshot, KeepsWhatAnotherWriterChangedMeanwhile) {
    tree.file("win/WIN.INI", "[Desktop]\r\nWallpaper=c:\\old.bmp\r\n[colors]\r\nBackground=1 2 3\r\n");
    auto snapshot = ProfileSnapshot::ofProfile({{"Desktop", "TileWallPaper"}, {"Desktop", "Wallpaper"}});
    ASSERT_TRUE(snapshot.ok());
    ASSERT_TRUE(writeProfileString("Desktop", "TileWallPaper", "1").ok());
    ASSERT_TRUE(writeProfileString("Desktop", "Wallpaper", "w:\\RIZOZIRE.BMP").ok());
    // Another program sets the desktop colour in between.
    ASSERT_TRUE(writeProfileString("colors", "Background", "9 9 9").ok());

    ASSERT_TRUE(snapshot->restore().ok());

    // Putting the old bytes back would lose "9 9 9", so only the two named keys are undone:
    // Wallpaper gets its old value and TileWallPaper, absent before, is removed.
    EXPECT_EQ(readAll(winIni()), "[Desktop]\r\nWallpaper=c:\\old.bmp\r\n[colors]\r\nBackground=9 9 9\r\n");
}

TEST_F(Snapshot, NothingToTakeBackWhenNothingChanged) {
    tree.file("win/WIN.INI", "[Desktop]\nTileWallPaper=0\n");
    auto snapshot = ProfileSnapshot::ofProfile({{"Desktop", "TileWallPaper"}});
    ASSERT_TRUE(snapshot.ok());
    struct stat before {}, after {};
    ASSERT_EQ(::stat(winIni().c_str(), &before), 0);
    ASSERT_TRUE(snapshot->restore().ok());
    ASSERT_EQ(::stat(winIni().c_str(), &after), 0);
    EXPECT_EQ(readAll(winIni()), "[Desktop]\nTileWallPaper=0\n");
    // Replacing a file by renaming a new one over it changes the inode number, which equal text
    // alone would not reveal.
    EXPECT_EQ(after.st_ino, before.st_ino) << "rewritten for nothing";
}

TEST_F(Snapshot, AnUnreadableFileCannotBeTaken) {
    tree.dir("win/WIN.INI");
    const auto snapshot = ProfileSnapshot::ofProfile({{"Desktop", "TileWallPaper"}});
    ASSERT_FALSE(snapshot.ok());
    // A missing file is a state that can be recorded, but one that exists and cannot be read is an
    // error.
    EXPECT_EQ(snapshot.error().message, "Is a directory");
}

}  // namespace
}  // namespace kestrelle
