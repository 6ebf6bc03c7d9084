// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files/masks.h"

#include "platform/files/names.h"

namespace kestrelle::masks {

// Cuts a pattern at each ';' and trims every piece, so " *.bmp ;;*.ico" becomes "*.bmp;*.ico"; the
// piece after the last ';' ends the loop.
std::string normalised(std::string_view pattern) {
    std::string out;
    for (;;) {
        const auto end = pattern.find(';');
        const std::string_view mask = names::trimmed(pattern.substr(0, end));
        if (!mask.empty()) {
            if (!out.empty()) out += ';';
            out += mask;
        }
        if (end == std::string_view::npos) break;
        pattern.remove_prefix(end + 1);
    }
    return out;
}

std::string widened(std::string_view pattern, std::string_view extra) {
    const std::string more = normalised(extra);
    if (more.empty()) return std::string(pattern);
    // Only the masks of `extra` are normalised: "*.bmp " widened by " *.ico;" gives "*.bmp
    // ;*.ico".
    return std::string(pattern) + ';' + more;
}

}  // namespace kestrelle::masks
