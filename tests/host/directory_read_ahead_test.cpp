// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/host/directory_read_ahead.h"

#include "tests/files/temp_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace kestrelle {
namespace {

using testing::TempTree;
using Names = std::vector<std::string>;

Names namesOf(const DirectoryListing& listing) {
    Names names;
    for (const auto& entry : listing.entries) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
}

class ReadAhead : public ::testing::Test {
protected:
    void SetUp() override {
        tree.file("start/a.bmp");
        tree.file("start/b.ico");
        tree.dir("start/sub");
        tree.file("other/x.bmp");
        tree.link("start-link", tree / "start");
    }
    TempTree tree;
};

// The first read of the folder, by any spelling of it, is the one made
// ahead: its entries and its identity as a read of its own gives them.
// Asked again, it is read as usual.
TEST_F(ReadAhead, TheFirstReadOfTheFolderTakesItOnceByAnySpelling) {
    const auto own = readDirectoryEntries(tree / "start");
    ASSERT_TRUE(own.ok());
    for (const char* spelling : {"start", "start/.", "start-link", "start/sub/.."}) {
        DirectoryReadAhead ahead(tree / "start");
        auto taken = ahead.take(tree / spelling);
        ASSERT_TRUE(taken) << spelling;
        EXPECT_EQ(namesOf(*taken), (Names{"a.bmp", "b.ico", "sub"})) << spelling;
        EXPECT_EQ(taken->device, own->device);
        EXPECT_EQ(taken->inode, own->inode);
        EXPECT_FALSE(ahead.take(tree / "start")) << "taken twice, after " << spelling;
    }
}

// A read of another folder, or of one that cannot be looked up, drops the
// read made ahead: it never stands in for a later read.
TEST_F(ReadAhead, AnyOtherFolderFirstDropsIt) {
    for (const char* first : {"other", "missing"}) {
        DirectoryReadAhead ahead(tree / "start");
        EXPECT_FALSE(ahead.take(tree / first)) << first;
        EXPECT_FALSE(ahead.take(tree / "start")) << "after " << first;
    }
}

// A folder that is not there, or is gone by the time it is asked for, gives
// nothing: the caller's own read says why.
TEST_F(ReadAhead, AFolderNotThereGivesNothing) {
    {
        DirectoryReadAhead ahead(tree / "missing");
        EXPECT_FALSE(ahead.take(tree / "missing"));
    }
    {
        DirectoryReadAhead ahead(tree / "other");
        std::filesystem::remove_all(tree / "other");
        EXPECT_FALSE(ahead.take(tree / "other"));
    }
}

// A folder put in the place of the one read ahead is never answered with the
// old one's entries: either the read saw the new folder, or it is dropped.
TEST_F(ReadAhead, AFolderReplacedIsNotAnsweredWithTheOldEntries) {
    for (int round = 0; round < 20; ++round) {
        const auto place = tree / ("replaced" + std::to_string(round));
        tree.file("replaced" + std::to_string(round) + "/old.bmp");
        DirectoryReadAhead ahead(place);
        std::filesystem::rename(place, tree / ("gone" + std::to_string(round)));
        tree.file("replaced" + std::to_string(round) + "/new.bmp");
        if (auto taken = ahead.take(place)) {
            EXPECT_EQ(namesOf(*taken), (Names{"new.bmp"})) << "round " << round;
        }
    }
}

// Readers on several threads at once: one of them gets the read.
TEST_F(ReadAhead, OneOfManyReadersAtOnceGetsIt) {
    DirectoryReadAhead ahead(tree / "start");
    std::atomic<int> got{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 8; ++i)
        readers.emplace_back([&] {
            const auto taken = ahead.take(tree / "start");
            if (taken && namesOf(*taken) == Names{"a.bmp", "b.ico", "sub"}) ++got;
        });
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(got.load(), 1);
}

// The object may go while its thread still reads: nothing is waited for and
// nothing is left behind for the thread to touch.
TEST_F(ReadAhead, GoingBeforeTheReadEndsWaitsForNothing) {
    for (int i = 0; i < 50; ++i) DirectoryReadAhead ahead(tree / "start");
    DirectoryReadAhead last(tree / "start");
    EXPECT_TRUE(last.take(tree / "start"));
}

}  // namespace
}  // namespace kestrelle
