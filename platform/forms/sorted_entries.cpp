// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/sorted_entries.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace kestrelle::forms {

// Keeps sorted strings in chunks and takes additions in lazily. Reads through at() and
// lowerBound() first call settle(), which empties the pending run either through insertOne() or
// through a merge handed to rebuild(). Both mark the start table stale, and updateStarts()
// recomputes it before a position is looked up. The chunks read in sequence stay in ascending
// order, and stored_ counts their entries without the pending ones.
void SortedEntries::clear() {
    chunks_.clear();
    starts_.clear();
    startsValid_ = true;
    pending_.clear();
    stored_ = 0;
}

void SortedEntries::settle() {
    if (pending_.empty()) return;
    // Stable, so equal pending texts keep the order they were added in.
    std::stable_sort(pending_.begin(), pending_.end());
    // With 1600 stored, 99 pending entries are inserted singly (1584 < 1600), while 100 are
    // merged.
    if (pending_.size() * 16 < stored_) {
        // A few new entries: each goes to its place.
        for (auto& text : pending_) insertOne(std::move(text));
        pending_.clear();
        return;
    }
    // Many: one merge. Stored entries come before pending equal ones, as
    // adding them one by one after the equal ones would have placed them.
    std::vector<std::string> stored;
    stored.reserve(stored_);
    for (auto& chunk : chunks_) std::move(chunk.begin(), chunk.end(), std::back_inserter(stored));
    std::vector<std::string> merged;
    merged.reserve(stored.size() + pending_.size());
    std::merge(std::make_move_iterator(stored.begin()), std::make_move_iterator(stored.end()),
               std::make_move_iterator(pending_.begin()), std::make_move_iterator(pending_.end()),
               std::back_inserter(merged));
    pending_.clear();
    rebuild(std::move(merged));
}

void SortedEntries::rebuild(std::vector<std::string> sorted) {
    chunks_.clear();
    stored_ = sorted.size();
    for (std::size_t i = 0; i < sorted.size(); i += kChunk) {
        const std::size_t end = std::min(sorted.size(), i + kChunk);
        chunks_.emplace_back(std::make_move_iterator(sorted.begin() + static_cast<std::ptrdiff_t>(i)),
                             std::make_move_iterator(sorted.begin() + static_cast<std::ptrdiff_t>(end)));
    }
    startsValid_ = false;
}

void SortedEntries::insertOne(std::string text) {
    if (chunks_.empty()) chunks_.emplace_back();
    // The first chunk whose last entry is greater than the text takes it
    // (after its equal entries); past every chunk, the last one.
    auto chunk = std::upper_bound(chunks_.begin(), chunks_.end(), text,
                                  [](const std::string& t, const std::vector<std::string>& c) {
                                      return !c.empty() && t < c.back();
                                  });
    if (chunk == chunks_.end()) chunk = std::prev(chunks_.end());
    chunk->insert(std::upper_bound(chunk->begin(), chunk->end(), text), std::move(text));
    ++stored_;
    // A chunk reaching 1024 entries is split into two of 512, which bounds how many strings one
    // insertion shifts.
    if (chunk->size() >= 2 * kChunk) {
        std::vector<std::string> upper(std::make_move_iterator(chunk->begin() + kChunk),
                                       std::make_move_iterator(chunk->end()));
        chunk->resize(kChunk);
        chunks_.insert(std::next(chunk), std::move(upper));
    }
    startsValid_ = false;
}

void SortedEntries::updateStarts() {
    if (startsValid_) return;
    starts_.resize(chunks_.size());
    std::size_t position = 0;
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
        starts_[i] = position;
        position += chunks_[i].size();
    }
    startsValid_ = true;
}

// Needs an index below stored_, so that a chunk exists and the subtraction cannot wrap. With
// starts 0 and 512, index 600 gives chunk 1, offset 88.
std::pair<std::size_t, std::size_t> SortedEntries::locate(std::size_t index) {
    updateStarts();
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), index);
    const auto chunk = static_cast<std::size_t>(std::distance(starts_.begin(), it)) - 1;
    return {chunk, index - starts_[chunk]};
}

// The reference holds until the chunks next change, which a later read can cause by settling new
// entries.
const std::string& SortedEntries::at(std::size_t index) {
    settle();
    // Checked after settling, since stored_ leaves out pending entries until then.
    if (index >= stored_) throw std::out_of_range("sorted list position");
    const auto [chunk, offset] = locate(index);
    return chunks_[chunk][offset];
}

std::size_t SortedEntries::lowerBound(std::string_view text) {
    settle();
    updateStarts();
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
        const auto& c = chunks_[i];
        // Equal texts may span chunks; the first chunk whose last entry is not less holds the
        // earliest of them.
        if (!c.empty() && !(c.back() < text)) {
            return starts_[i] + static_cast<std::size_t>(std::lower_bound(c.begin(), c.end(), text) - c.begin());
        }
    }
    return stored_;
}

}  // namespace kestrelle::forms
