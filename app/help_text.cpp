// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/help_text.h"

#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>

#ifndef KESTRELLE_VERSION
#error "KESTRELLE_VERSION must name the programs' version"
#endif

namespace kestrelle::cli {

// Builds the text the programs print about their command lines and parses the command line of the
// small tools. parseToolCommandLine gives Qt's parser the two shared options, then either fills
// the words or answers the line itself, through helpText, versionText or failUsage, and records
// the exit status in done. A caller therefore has to look at done before it uses the words.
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
        // The seven spaces are as wide as "Usage: ", so later synopsis lines start in the same
        // column as the first.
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
    // The match begins at the newline before the heading, which leaves a blank line after the
    // description. If the heading is not found, the table is left out and the rest still appears.
    if (options >= 0) text += qt.mid(options).toStdString();
    text += more;
    return text;
}

// KESTRELLE_VERSION has to be a string literal, because it is joined to the literals on both sides
// at compile time.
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

int failUsage(std::string_view program, std::string_view message) {
    std::fputs(usageError(program, message).c_str(), stderr);
    return kExitUsage;
}

ToolCommandLine parseToolCommandLine(int argc, char** argv, std::string_view program,
                                     std::initializer_list<std::string_view> synopsis, std::string_view description,
                                     std::string_view more) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    // With this mode -help is read as --help; by default Qt would split it into -h, -e, -l and -p
    // and reject the unknown letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = helpOption();
    const QCommandLineOption version = versionOption();
    parser.addOptions({help, version});
    ToolCommandLine line;
    if (!parser.parse(arguments)) {
        line.done = failUsage(program, parser.errorText().toStdString());
        return line;
    }
    for (const QString& word : parser.positionalArguments()) line.words.push_back(word.toLocal8Bit().toStdString());
    if (parser.isSet(help) || parser.isSet(version)) {
        // Words beside --help or --version are refused before anything is printed: "--help foo"
        // gives "unexpected argument 'foo'" and status 2. With both options and no words, help
        // wins.
        if (!line.words.empty()) {
            line.done = failUsage(program, "unexpected argument '" + line.words.front() + "'");
            return line;
        }
        const std::string text =
            parser.isSet(help) ? helpText(parser, synopsis, description, more) : versionText(program);
        std::fputs(text.c_str(), stdout);
        line.done = 0;
    }
    return line;
}

}  // namespace kestrelle::cli
