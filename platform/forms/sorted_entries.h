// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The entries of a sorted list, kept in ascending order of their text,
// compared byte by byte (for UTF-8 text that is code-point order); equal
// texts keep the order in which they were added.
//
// The entries live in chunks of a few hundred, so an entry finds its place
// with two binary searches and moves at most one chunk's worth of others.
// Entries added one at a time first go to a pending run: at the next read a
// run that is large against the list is sorted and merged in whole, a small
// one entry by entry. Filling a list costs O(n log n) however reads and
// additions interleave, and emptying it is one operation.

#include <string>
#include <string_view>
#include <vector>

namespace kestrelle::forms {

class SortedEntries {
public:
    void add(std::string text) { pending_.push_back(std::move(text)); }
    void clear();
    std::size_t size() const { return stored_ + pending_.size(); }
    // The entry at a position; the position must be below size().
    const std::string& at(std::size_t index);
    // The position of the first entry not less than the text.
    std::size_t lowerBound(std::string_view text);
    // Takes what is pending in.
    void settle();

private:
    static constexpr std::size_t kChunk = 512;
    void insertOne(std::string text);
    void rebuild(std::vector<std::string> sorted);
    void updateStarts();
    // The chunk holding a position and the position inside it.
    std::pair<std::size_t, std::size_t> locate(std::size_t index);

    std::vector<std::vector<std::string>> chunks_;
    std::vector<std::size_t> starts_;  // first position of each chunk
    bool startsValid_ = true;
    std::vector<std::string> pending_;
    std::size_t stored_ = 0;
};

}  // namespace kestrelle::forms
