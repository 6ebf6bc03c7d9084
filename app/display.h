// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Opening the display the windows are shown on. Qt ends the process (an
// abort) when its windowing platform cannot start; the program instead says
// in one sentence why there is nowhere to show its windows.

#include <QString>
#include <QStringList>

#include <memory>
#include <string>

class QApplication;

namespace kestrelle {

// Starts the application on Qt's windowing platform `platform` (a name or a
// fallback list as QT_QPA_PLATFORM takes it, "xcb", "wayland;xcb"; empty
// means "xcb"), with `arguments` (the program's name, then Qt's own options
// other than -platform) for Qt to read. When no
// platform of the list can start, returns nullptr and sets `failure` to a
// sentence naming the display that could not be reached, or the platform
// plugin that is not installed.
// `display` is the X display asked for on the command line (-display),
// empty when DISPLAY says it.
std::unique_ptr<QApplication> openDisplay(const QStringList& arguments, const QString& platform,
                                          const QString& display, std::string& failure);

}  // namespace kestrelle
