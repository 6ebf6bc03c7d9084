// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small fixtures for the file-system tests: a temporary folder tree that
// removes itself, and a recording host installed for the test's lifetime
// (the process-wide drive map is rebuilt around it).

#include "platform/files/drive_map.h"
#include "tests/support/recording_host.h"
#include "tests/support/remove_tree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

namespace kestrelle::testing {

// Each test gets a folder of its own: the constructor makes one under the system's temporary path,
// the helpers build entries below it and the destructor removes it. Names have to be relative,
// since joining an absolute path would replace root_ and lead outside the tree.
class TempTree {
public:
    TempTree() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kestrelle-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        // mkdtemp has written the final name into pattern. Resolving links here keeps root()
        // comparable with resolved paths when the temporary folder is itself reached through a
        // link.
        root_ = std::filesystem::canonical(pattern);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;
    ~TempTree() { removeTree(root_); }

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path operator/(std::string_view relative) const { return root_ / relative; }

    std::filesystem::path dir(std::string_view relative) const {
        auto p = root_ / relative;
        std::filesystem::create_directories(p);
        return p;
    }
    std::filesystem::path file(std::string_view relative, std::string_view bytes = {}) const {
        auto p = root_ / relative;
        // A stream creates no folders, so the parents come first.
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // The target need not exist, and a relative one is resolved from the link's own folder.
    std::filesystem::path link(std::string_view relative, const std::filesystem::path& target) const {
        auto p = root_ / relative;
        std::filesystem::create_directories(p.parent_path());
        std::filesystem::create_symlink(target, p);
        return p;
    }

private:
    std::filesystem::path root_;
};

// A file that cannot be opened gives an empty string, the same as an empty file.
inline std::string readAll(const std::filesystem::path& file) {
    std::string bytes;
    if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
        char chunk[4096];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
        std::fclose(f);
    }
    return bytes;
}

// Installs a RecordingHost for the scope and puts the previous host back.
class HostScope {
public:
    HostScope() {
        auto fresh = std::make_unique<RecordingHost>();
        // Taken before the move, which leaves fresh null.
        host_ = fresh.get();
        previous_ = swapHost(std::move(fresh));
        resetDriveMap();
    }
    HostScope(const HostScope&) = delete;
    HostScope& operator=(const HostScope&) = delete;
    ~HostScope() {
        resetDriveMap();
        (void)swapHost(std::move(previous_));
    }
    RecordingHost& operator*() const { return *host_; }
    RecordingHost* operator->() const { return host_; }

private:
    // Not owned: the host was handed to swapHost, and this pointer only gives access to it during
    // the scope.
    RecordingHost* host_;
    std::unique_ptr<Host> previous_;
};

}  // namespace kestrelle::testing
