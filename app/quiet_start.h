// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tools (kestrelle-picture, kestrelle-catalogue) start Qt on its
// offscreen platform, which looks for a Wayland socket in the runtime folder
// on the way and warns when XDG_RUNTIME_DIR is not set. They open no window
// and need no runtime folder, so while one of these lives that one warning
// is dropped; every other message goes where it went before.

namespace kestrelle::cli {

class WithoutRuntimeFolderWarning {
public:
    WithoutRuntimeFolderWarning();
    ~WithoutRuntimeFolderWarning();
    WithoutRuntimeFolderWarning(const WithoutRuntimeFolderWarning&) = delete;
    WithoutRuntimeFolderWarning& operator=(const WithoutRuntimeFolderWarning&) = delete;
};

}  // namespace kestrelle::cli
