// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The QGuiApplication a fuzz target that draws needs (fonts for metafile
// text), on Qt's offscreen platform, made once for the whole run.

#include <QGuiApplication>

#include <cstdlib>

namespace kestrelle::fuzz {

inline void startGuiApplication() {
    static int argc = 1;
    static char name[] = "kestrelle-fuzz";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(argc, argv);
}

}  // namespace kestrelle::fuzz
