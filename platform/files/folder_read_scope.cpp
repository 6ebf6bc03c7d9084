// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files/folder_read_scope.h"

#include <unordered_map>

namespace kestrelle {

namespace {
struct Shared {
    int depth = 0;
    std::unordered_map<std::string, std::shared_ptr<const FolderContents>> reads;
};
Shared& shared() {
    static Shared s;
    return s;
}
}  // namespace

FolderReadScope::FolderReadScope() { ++shared().depth; }

FolderReadScope::~FolderReadScope() { close(); }

// May be called more than once: open_ lets each scope lower the depth a single time, so the
// destructor does nothing after an early close.
void FolderReadScope::close() {
    if (!open_) return;
    open_ = false;
    // With two scopes open, closing one takes the depth from 2 to 1 and the reads stay.
    if (--shared().depth == 0) shared().reads.clear();
}

bool FolderReadScope::open() { return shared().depth > 0; }

std::shared_ptr<const FolderContents> FolderReadScope::find(const std::string& key) {
    auto& s = shared();
    if (s.depth == 0) return nullptr;
    auto it = s.reads.find(key);
    return it == s.reads.end() ? nullptr : it->second;
}

void FolderReadScope::keep(const std::string& key, std::shared_ptr<const FolderContents> read) {
    auto& s = shared();
    // A later read under the same key replaces the earlier one.
    if (s.depth > 0) s.reads[key] = std::move(read);
}

// Lists already holding the read keep it through their own shared pointer.
void FolderReadScope::forget(const std::string& key) { shared().reads.erase(key); }

}  // namespace kestrelle
