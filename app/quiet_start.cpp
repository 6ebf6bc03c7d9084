// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/quiet_start.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>

namespace kestrelle::cli {
namespace {

// For as long as one object lives, a filter stands in front of Qt's message handler and drops one
// warning by its opening words; the destructor puts back the handler the constructor found.
QtMessageHandler passedOn = nullptr;

void filter(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
    // With no handler to pass on to, the text still reaches stderr.
    if (passedOn)
        passedOn(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

}  // namespace

WithoutRuntimeFolderWarning::WithoutRuntimeFolderWarning() { passedOn = qInstallMessageHandler(filter); }

WithoutRuntimeFolderWarning::~WithoutRuntimeFolderWarning() { qInstallMessageHandler(passedOn); }

}  // namespace kestrelle::cli
