#pragma once
// The entries of a sorted list, kept in ascending order of their text,
// compared byte by byte (for UTF-8 text that is code-point order). Entries
// added one at a time go to a pending run that is sorted and merged in at the
// next read, so filling the list costs O(n log n) however it is filled.

#include <string>
#include <string_view>
#include <vector>

namespace kestrelle::forms {

class SortedEntries {
public:
    // Adds an entry at its sorted place (lazily); returns nothing, as the
    // position is settled at the next read.
    void add(std::string text) { pending_.push_back(std::move(text)); }
    void clear() {
        entries_.clear();
        pending_.clear();
    }
    std::size_t size() const { return entries_.size() + pending_.size(); }
    bool hasPending() const { return !pending_.empty(); }
    // The entry at a position (after merging what is pending).
    const std::string& at(std::size_t index);
    const std::vector<std::string>& entries();
    void remove(std::size_t index);
    // Merges the pending run in.
    void settle();

private:
    std::vector<std::string> entries_;
    std::vector<std::string> pending_;
};

}  // namespace kestrelle::forms
