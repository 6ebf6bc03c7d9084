#include "platform/forms/sorted_entries.h"

#include <algorithm>
#include <iterator>

namespace kestrelle::forms {

void SortedEntries::settle() {
    if (pending_.empty()) return;
    std::stable_sort(pending_.begin(), pending_.end());
    if (entries_.empty()) {
        entries_.swap(pending_);
        return;
    }
    std::vector<std::string> merged;
    merged.reserve(entries_.size() + pending_.size());
    // Earlier entries come before later equal ones, as one-by-one sorted
    // insertion after the equal ones would have placed them.
    std::merge(std::make_move_iterator(entries_.begin()), std::make_move_iterator(entries_.end()),
               std::make_move_iterator(pending_.begin()), std::make_move_iterator(pending_.end()),
               std::back_inserter(merged));
    entries_.swap(merged);
    pending_.clear();
}

const std::string& SortedEntries::at(std::size_t index) {
    settle();
    return entries_.at(index);
}

const std::vector<std::string>& SortedEntries::entries() {
    settle();
    return entries_;
}

void SortedEntries::remove(std::size_t index) {
    settle();
    if (index < entries_.size()) entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
}

}  // namespace kestrelle::forms
