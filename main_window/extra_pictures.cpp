// SPDX-License-Identifier: GPL-3.0-or-later
#include "main_window/extra_pictures.h"

#include "platform/files/masks.h"
#include "platform/kernel/profile.h"

namespace kestrelle {

// The whole value, however long: a classic buffer would cut the last mask short.
std::string ExtraPictures() { return masks::normalised(profileString("Kestrelle", "ExtraPictures", "")); }

std::string ListPattern(const char* pattern) { return masks::widened(pattern, ExtraPictures()); }

}  // namespace kestrelle
