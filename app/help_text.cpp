// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/help_text.h"

#include <QCommandLineParser>

#ifndef KESTRELLE_VERSION
#error "KESTRELLE_VERSION must name the programs' version"
#endif

namespace kestrelle::cli {

QCommandLineOption helpOption() {
    return QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit."));
}

QCommandLineOption versionOption() {
    return QCommandLineOption({QStringLiteral("v"), QStringLiteral("version")},
                              QStringLiteral("Show the version and exit."));
}

std::string helpText(const QCommandLineParser& parser, std::initializer_list<std::string_view> synopsis,
                     std::string_view description, std::string_view more) {
    std::string text;
    bool first = true;
    for (std::string_view line : synopsis) {
        text += first ? "Usage: " : "       ";
        text += line;
        text += '\n';
        first = false;
    }
    text += description;
    text += '\n';
    // Qt's own text from its options table on: the usage line it makes
    // knows nothing of commands and says "<executable_name>" before an
    // application object exists.
    const QString qt = parser.helpText();
    const qsizetype options = qt.indexOf(QLatin1String("\nOptions:\n"));
    if (options >= 0) text += qt.mid(options).toStdString();
    text += more;
    return text;
}

std::string versionText(std::string_view program) { return std::string(program) + " " KESTRELLE_VERSION "\n"; }

std::string usageError(std::string_view program, std::string_view message) {
    std::string text(program);
    text += ": ";
    text += message;
    text += "\nTry '";
    text += program;
    text += " --help' for more information.\n";
    return text;
}

}  // namespace kestrelle::cli
