#pragma once
// Reading ahead during a walk of a drive: while the walk lists one level of
// folders, a few threads read the folders it will reach next, so the reads
// of the disk overlap the walk's own work instead of adding to it. Only the
// host's directory read runs on those threads; everything else stays on the
// user-interface thread, which takes each read once, in its own order. A
// read asked for and never taken (the walk ended early) is dropped.

#include "platform/common/result.h"
#include "platform/host/directory_reader.h"

#include <filesystem>
#include <optional>

namespace kestrelle {

class FolderPrefetch {
public:
    // Starts the readers; reading ahead stops when the object goes.
    FolderPrefetch();
    ~FolderPrefetch();
    FolderPrefetch(const FolderPrefetch&) = delete;
    FolderPrefetch& operator=(const FolderPrefetch&) = delete;

    // The reader running now, if any.
    static FolderPrefetch* active();

    // Asks for a folder to be read ahead (ignored when enough are waiting).
    void ask(const std::filesystem::path& folder);
    // The read of a folder asked for before, waiting for it if a reader has
    // it in hand; nullopt when it was not asked for (read it yourself).
    std::optional<Result<DirectoryListing>> take(const std::filesystem::path& folder);

private:
    struct State;
    State* state_;
};

}  // namespace kestrelle
