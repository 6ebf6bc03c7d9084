// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads of folders shared while a scope is open. A folder shown by several
// lists (the folder list and the file list opening the same folder at
// start-up or on a change; the catalogue's hidden lists walking a drive) is
// read once while a scope is open, and every list gets that one read.
// Scopes nest; the reads are forgotten when the outermost one closes. Used
// from the user-interface thread.

#include <memory>
#include <string>

namespace kestrelle {

struct FolderContents;

class FolderReadScope {
public:
    FolderReadScope();
    ~FolderReadScope();
    FolderReadScope(const FolderReadScope&) = delete;
    FolderReadScope& operator=(const FolderReadScope&) = delete;

    // Closes the scope before its end (a scope held by an object).
    void close();

    // Whether any scope is open.
    static bool open();
    // The read kept under a key, if a scope is open and holds one.
    static std::shared_ptr<const FolderContents> find(const std::string& key);
    // Keeps a read under a key while a scope is open; nothing otherwise.
    static void keep(const std::string& key, std::shared_ptr<const FolderContents> read);
    // Forgets the read kept under a key (its last reader has it).
    static void forget(const std::string& key);

private:
    bool open_ = true;
};

}  // namespace kestrelle
