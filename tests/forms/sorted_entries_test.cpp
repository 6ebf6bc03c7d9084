// SPDX-License-Identifier: GPL-3.0-or-later
// The sorted list's store against a plain reference: the same entries in
// the same order, whatever the mix of additions and reads.

#include "platform/forms/sorted_entries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace kestrelle::forms {
namespace {

// Adds `count` entries, reading every `readEvery` additions (0: never), and
// checks the store against a reference kept with one-by-one sorted insertion.
struct Mix {
    const char* name;
    int count;
    int readEvery;
};

class SortedEntriesMix : public ::testing::TestWithParam<Mix> {};

TEST_P(SortedEntriesMix, MatchesOneByOneSortedInsertion) {
    const Mix mix = GetParam();
    std::mt19937 random(7);
    // Few distinct texts, so equal entries meet.
    std::uniform_int_distribution<int> pick(0, 40);
    SortedEntries store;
    std::vector<std::string> reference;
    for (int i = 0; i < mix.count; ++i) {
        const std::string text = "name" + std::to_string(pick(random)) + "\t\t" + std::to_string(pick(random) % 3);
        store.add(text);
        reference.insert(std::upper_bound(reference.begin(), reference.end(), text), text);
        if (mix.readEvery && i % mix.readEvery == 0) {
            ASSERT_EQ(store.size(), reference.size());
            const std::size_t probe = static_cast<std::size_t>(i) % reference.size();
            ASSERT_EQ(store.at(probe), reference[probe]) << "read at " << probe << " after " << i;
        }
    }
    ASSERT_EQ(store.size(), reference.size());
    for (std::size_t i = 0; i < reference.size(); ++i) ASSERT_EQ(store.at(i), reference[i]) << "position " << i;
}

INSTANTIATE_TEST_SUITE_P(Mixes, SortedEntriesMix,
                         ::testing::Values(Mix{"all_then_read", 5000, 0}, Mix{"read_after_each", 3000, 1},
                                           Mix{"read_now_and_then", 20000, 997}, Mix{"read_often", 6000, 13}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(SortedEntries, LowerBoundAndClear) {
    SortedEntries store;
    for (const char* t : {"m", "c", "x", "c", "a"}) store.add(t);
    EXPECT_EQ(store.lowerBound("c"), 1u);
    EXPECT_EQ(store.lowerBound("d"), 3u);
    EXPECT_EQ(store.lowerBound("zz"), 5u);
    EXPECT_EQ(store.lowerBound(""), 0u);
    // Byte order: the TAB of a catalogue entry sorts before any letter.
    store.add("c\t\t1");
    EXPECT_EQ(store.at(1), "c");
    EXPECT_EQ(store.at(3), "c\t\t1");
    store.clear();
    EXPECT_EQ(store.size(), 0u);
    EXPECT_EQ(store.lowerBound("a"), 0u);
    EXPECT_THROW(store.at(0), std::out_of_range);
}

}  // namespace
}  // namespace kestrelle::forms
