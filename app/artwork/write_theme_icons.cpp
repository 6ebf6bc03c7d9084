// SPDX-License-Identifier: GPL-3.0-or-later
// Build-time tool: writes the desktop icon into a hicolor theme folder.
//   kestrelle-theme-icons <hicolor-folder>
#include "app/artwork/artwork.h"

#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <hicolor-folder>\n", argv[0]);
        return 2;
    }
    const kestrelle::Status written = kestrelle::artwork::writeThemeIcons(QString::fromLocal8Bit(argv[1]));
    if (!written) {
        std::fprintf(stderr, "%s: %s\n", argv[0], written.error().message.c_str());
        return 1;
    }
    return 0;
}
