// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The classic error for a folder that cannot be listed: "Device unavailable"
// when its drive is not ready, "Path not found" otherwise.

#include <string>

namespace kestrelle::forms {

[[noreturn]] void raiseFolderError(const std::string& path, const std::string& why);

}  // namespace kestrelle::forms
