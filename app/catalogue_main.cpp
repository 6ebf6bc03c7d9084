// SPDX-License-Identifier: GPL-3.0-or-later
// kestrelle-catalogue HOSTFOLDER: runs the program's own catalogue walk
// (BuildCatalogue) over a host folder seen as drive c:, on hidden windows
// (Qt's offscreen platform, no display needed), and prints what it found:
// List1's entries in order, one a line (file name, TAB, TAB, folder number),
// an empty line, then FolderList from 1 to FolderCount, one path a line.

#include "app/help_text.h"
#include "app/quiet_start.h"
#include "app/program.h"
#include "main_window/catalogue.h"
#include "main_window/form3.h"
#include "platform/forms/classic_face.h"
#include "platform/forms/runtime.h"
#include "platform/real_host/real_host.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kProgram = "kestrelle-catalogue";

constexpr const char* kDescription =
    "Lists every picture under HOSTFOLDER as Kestrelle's catalogue does, the folder\n"
    "seen as drive c: and walked breadth first on hidden windows (no display needed).\n"
    "Prints the catalogue's entries in order, one a line (file name, two TABs, folder\n"
    "number), then an empty line, then the folders by number from 1, one a line.";

constexpr const char* kMoreHelp = R"(
Exit status: 0 listed, 1 the list could not be written, 2 the command line
makes no sense (no folder, more than one, a name that is not a folder, or a
folder whose path holds a ';' or ends in a blank).

Environment:
  KESTRELLE_WINDIR  the folder whose WIN.INI is read ([Kestrelle]
                    ExtraPictures), as for kestrelle
)";

int failUsage(const std::string& message) { return kestrelle::cli::failUsage(kProgram, message); }

// The real host, except that nothing reaches the user: a message box is
// written to standard error and answered as if closed, and nothing is
// started or put on the clipboard.
class ToolHost : public kestrelle::RealHost {
public:
    kestrelle::MessageAnswer messageBox(const kestrelle::MessageBoxRequest& request) override {
        std::fprintf(stderr, "kestrelle-catalogue: %s\n", request.text.c_str());
        return request.buttons == kestrelle::MessageButtons::Ok ? kestrelle::MessageAnswer::Ok
                                                                : kestrelle::MessageAnswer::No;
    }
    kestrelle::Status launch(const std::string& program, const std::vector<std::string>&) override {
        return kestrelle::makeError(program + " is not started by kestrelle-catalogue");
    }
    kestrelle::Status clearClipboard() override { return kestrelle::makeError("no clipboard here"); }
    kestrelle::Status putClipboardImage(const QImage&) override { return kestrelle::makeError("no clipboard here"); }
    kestrelle::Status setDesktopWallpaper(const kestrelle::WallpaperRequest&) override {
        return kestrelle::makeError("no wallpaper here");
    }
};

}  // namespace

int main(int argc, char** argv) {
    const kestrelle::cli::ToolCommandLine line = kestrelle::cli::parseToolCommandLine(
        argc, argv, kProgram, {"kestrelle-catalogue HOSTFOLDER", "kestrelle-catalogue -h|--help | -v|--version"},
        kDescription, kMoreHelp);
    if (line.done) return *line.done;
    const std::vector<std::string>& words = line.words;
    if (words.empty()) return failUsage("no HOSTFOLDER given");
    if (words.size() > 1) return failUsage("one HOSTFOLDER only, not also '" + words[1] + "'");
    const std::string& given = words.front();
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::absolute(given, ec);
    if (ec || !std::filesystem::is_directory(folder, ec)) return failUsage(given + " is not a folder");
    // The folder becomes drive c: through KESTRELLE_DRIVES, whose entries
    // are split at ';' and trimmed: a folder named "x;d=/etc" would map a
    // second drive onto /etc, and one that ends in a blank would be another.
    const std::string normal = folder.lexically_normal().string();
    if (normal.find(';') != std::string::npos || normal.front() == ' ' || normal.back() == ' ' ||
        normal.back() == '\t')
        return failUsage(given + ": a folder whose path holds a ';' or ends in a blank cannot be walked as drive c:");
    // Drive c: is the folder and nothing else; the windows are never shown.
    setenv("KESTRELLE_DRIVES", ("c=" + normal).c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::optional<kestrelle::cli::WithoutRuntimeFolderWarning> quiet(std::in_place);
    QApplication app(argc, argv);
    quiet.reset();
    QApplication::setQuitOnLastWindowClosed(false);
    kestrelle::setHost(std::make_unique<ToolHost>());
    // The windows are never drawn: no faces, and no font database read.
    kestrelle::forms::leaveClassicFacesOut();
    kestrelle::forms::initialiseRuntime();
    kestrelle::forms::setApplicationTitle(kestrelle::kApplicationTitle);

    kestrelle::forms::runHandler([] {
        kestrelle::Form3& f = kestrelle::form3();
        f.Drive1.setDrive("c:");
        kestrelle::program().LastDrive = f.Drive1.Drive();
        kestrelle::BuildCatalogue();
    });

    std::string out;
    const kestrelle::Form3& f = kestrelle::form3();
    for (int i = 0; i < f.List1.ListCount(); ++i) {
        out += f.List1.List(i);
        out += '\n';
    }
    out += '\n';
    const kestrelle::ProgramState& p = kestrelle::program();
    for (std::int32_t k = 1; k <= p.FolderCount; ++k) {
        out += p.FolderList[static_cast<std::size_t>(k)];
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    const int status = std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    // The process ends here, its windows and Qt standing: taking them down
    // frees nothing the system would not, and Qt's offscreen platform, as
    // it goes, has fontconfig load its whole configuration (its font
    // database's end asks for it), the font database the walk never read.
    std::_Exit(status);
}
