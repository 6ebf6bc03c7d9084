// SPDX-License-Identifier: GPL-3.0-or-later
// The programs' command lines, run as a user runs them: each row gives the
// options and the environment, and the stream the answer must go to, its
// text and the exit status. kestrelle-picture and kestrelle-catalogue
// answer help, version and nonsense as kestrelle does.

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#ifndef KESTRELLE_PROGRAM
#error "KESTRELLE_PROGRAM must name the program under test"
#endif

namespace {

// Runs the built programs as child processes and compares their exit status, standard output and
// standard error with the expected text. The fixture gives each test its own temporary folder,
// cleanEnvironment() builds an environment whose home, runtime, configuration and Windows folders
// lie in it, and run() starts a program there and returns an Outcome. Tests prepare files under
// root_ before the run and look at them again afterwards. Where the program is expected to keep
// running, the test drives QProcess itself and kills it. A status of -1 means a crash or no
// finish, so it matches no expected status.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// An X display number that no server holds here.
std::string unusedDisplay() {
    // Either trace of a server rules a number out, the socket or the lock file: if
    // /tmp/.X6000-lock exists, the answer is ":6001". Starting at 6000 keeps well away from the
    // low numbers real sessions use.
    for (int n = 6000;; ++n) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        if (!std::filesystem::exists(socket) && !std::filesystem::exists(lock)) return ":" + std::to_string(n);
    }
}

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a temporary folder its path would be empty, and the lines below would try to
        // create /home and /runtime at the root of the file system. A fatal failure here also
        // keeps the test body from running.
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.path().toStdString();
        std::filesystem::create_directories(root_ + "/home");
        std::filesystem::create_directories(root_ + "/runtime");
        // Qt complains on standard error about a runtime folder that others can enter, and that
        // would upset the tests that compare the error text exactly. The config and windows
        // folders are not made here: a test that needs files in them creates them itself.
        std::filesystem::permissions(root_ + "/runtime", std::filesystem::perms::owner_all);
    }

    // The program with nothing of the caller's session: no display, no
    // desktop, a private home and Windows directory.
    QProcessEnvironment cleanEnvironment() const {
        // The environment starts empty and takes over four named variables, rather than copying
        // the caller's and removing some. A DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM of the
        // developer's session therefore cannot change a result. The sanitizer options are kept so
        // that an instrumented program runs under the settings given to the test run.
        const QProcessEnvironment mine = QProcessEnvironment::systemEnvironment();
        QProcessEnvironment env;
        for (const char* keep : {"PATH", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
            if (mine.contains(keep)) env.insert(keep, mine.value(keep));
        env.insert("HOME", QString::fromStdString(root_ + "/home"));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(root_ + "/runtime"));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(root_ + "/config"));
        env.insert("KESTRELLE_WINDIR", QString::fromStdString(root_ + "/windows"));
        return env;
    }

    static Outcome run(const QStringList& arguments, const QProcessEnvironment& env,
                       const QString& program = QStringLiteral(KESTRELLE_PROGRAM)) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(program, arguments);
        Outcome r;
        // The wait also fails when the program could not be started at all, so a wrong path ends
        // up here too. The second wait, after the kill, collects the ended child before the
        // QProcess goes out of scope. The returned status is still -1.
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            r.err = "did not finish";
            return r;
        }
        // After a crash the exit code means nothing, so it is replaced by -1, which a normal exit
        // cannot give.
        r.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        r.out = process.readAllStandardOutput().toStdString();
        r.err = process.readAllStandardError().toStdString();
        return r;
    }

    // Deletes the folder and its contents when the fixture is destroyed. GoogleTest makes a new
    // fixture for each test, so files left by one test are not seen by another.
    QTemporaryDir dir_;
    std::string root_;
};

TEST_F(CommandLineTest, OptionsAnswerOnTheRightStreamWithTheRightStatus) {
    const std::string tryHelp = "Try 'kestrelle --help' for more information.\n";
    // Two rows use this number, one through DISPLAY and one through -display. On a number with a
    // live server the program would open its windows instead of reporting an error.
    const std::string display = unusedDisplay();
    struct Row {
        const char* name;
        QStringList arguments;
        std::map<QString, QString> environment;  // added to the clean one; "" removes
        int status;
        std::string out;  // exactly, or the start when outStarts
        // Set for the help rows: they pin the usage lines at the top and leave the wording below
        // them free to change.
        bool outStarts;
        std::string err;  // exactly
    };
    const std::string version = "kestrelle " KESTRELLE_VERSION "\n";
    const std::string usage = "Usage: kestrelle [QT-OPTION...]\n"
                              "       kestrelle --restore [--forget]\n"
                              "       kestrelle --next [--random] [PLACE]\n"
                              "       kestrelle --rotate-every INTERVAL [--random] [PLACE]\n"
                              "       kestrelle --rotate INTERVAL [--random] [PLACE]\n"
                              "       kestrelle -h|--help | -v|--version\n";
    // The status tells three cases apart. 0 is an answer on standard output; 2 is a command line
    // that makes no sense, and its message ends with the hint to try --help; 1 is a well-formed
    // request that could not be carried out, without that hint. The rows also fix which complaint
    // wins: --help beats a valid option such as --restore, but an unknown option or a stray
    // argument beats --help. A new row should keep to this pattern.
    const Row rows[] = {
        {"--version", {"--version"}, {}, 0, version, false, ""},
        {"-v", {"-v"}, {}, 0, version, false, ""},
        {"--help", {"--help"}, {}, 0, usage, true, ""},
        {"-h, with another option", {"-h", "--restore"}, {}, 0, usage, true, ""},
        {"--help among Qt's options", {"-style", "fusion", "--help", "--reverse"}, {}, 0, usage, true, ""},
        {"--version among Qt's options", {"-display=:0", "-v", "-qmljsdebugger=port:0"}, {}, 0, version, false, ""},
        {"--version with an argument", {"--version", "extra"}, {}, 2, "", false,
         "kestrelle: unexpected argument 'extra' beside --version\n" + tryHelp},
        {"--help with an argument", {"--help", "extra"}, {}, 2, "", false,
         "kestrelle: unexpected argument 'extra' beside --help\n" + tryHelp},
        {"--help with a place", {"--next", "c:\\pics", "--help"}, {}, 2, "", false,
         "kestrelle: unexpected argument 'c:\\pics' beside --help\n" + tryHelp},
        {"Qt's options beside --next", {"--next", "-style", "fusion", "c:\\a", "--", "-reverse"}, {}, 2, "", false,
         "kestrelle: unexpected argument '-reverse': one place at most\n" + tryHelp},
        {"Qt's option without its value", {"--restore", "-platform"}, {}, 2, "", false,
         "kestrelle: Qt's option '-platform' needs a value\n" + tryHelp},
        {"a Qt option's value is not the program's", {"-session", "--bogus", "--version"}, {}, 0, version, false, ""},
        {"a word after -- is an argument", {"--", "-reverse"}, {}, 2, "", false,
         "kestrelle: unexpected argument '-reverse': the program takes no file or folder names\n" + tryHelp},
        {"a value for a Qt option without one", {"-reverse=yes"}, {}, 2, "", false,
         "kestrelle: Qt's option '-reverse' takes no value\n" + tryHelp},
        {"a Qt option whose value follows '='", {"-qmljsdebugger", "port:0"}, {}, 2, "", false,
         "kestrelle: Qt's option '-qmljsdebugger' takes its value after '='\n" + tryHelp},
        {"an unknown word with one dash", {"-platfrom", "offscreen"}, {}, 2, "", false,
         "kestrelle: Unknown option 'platfrom'.\n" + tryHelp},
        {"unknown long option", {"--bogus"}, {}, 2, "", false, "kestrelle: Unknown option 'bogus'.\n" + tryHelp},
        {"unknown short option", {"-x"}, {}, 2, "", false, "kestrelle: Unknown option 'x'.\n" + tryHelp},
        {"unknown option beside --help", {"--help", "--bogus"}, {}, 2, "", false,
         "kestrelle: Unknown option 'bogus'.\n" + tryHelp},
        {"a value for an option without one", {"--restore=yes"}, {}, 2, "", false,
         "kestrelle: Unexpected value after '--restore'.\n" + tryHelp},
        {"a file name", {"sky.bmp"}, {}, 2, "", false,
         "kestrelle: unexpected argument 'sky.bmp': the program takes no file or folder names\n" + tryHelp},
        {"--forget alone", {"--forget"}, {}, 2, "", false,
         "kestrelle: --forget is used together with --restore\n" + tryHelp},
        {"--next with --restore", {"--next", "--restore"}, {}, 2, "", false,
         "kestrelle: --next, --rotate-every, --rotate and --restore are used one at a time\n" + tryHelp},
        {"--next with --rotate-every", {"--next", "--rotate-every", "1h"}, {}, 2, "", false,
         "kestrelle: --next, --rotate-every, --rotate and --restore are used one at a time\n" + tryHelp},
        {"--random alone", {"--random"}, {}, 2, "", false,
         "kestrelle: --random is used together with --next, --rotate-every or --rotate\n" + tryHelp},
        {"two places", {"--next", "c:\\a", "c:\\b"}, {}, 2, "", false,
         "kestrelle: unexpected argument 'c:\\b': one place at most\n" + tryHelp},
        {"an interval without a unit", {"--rotate-every", "30"}, {}, 2, "", false,
         "kestrelle: the interval '30' is not a number and a unit (30m, 2h, 1d; s for seconds), or off\n" + tryHelp},
        {"an interval of another unit", {"--rotate-every", "2w"}, {}, 2, "", false,
         "kestrelle: the interval '2w' is not a number and a unit (30m, 2h, 1d; s for seconds), or off\n" + tryHelp},
        {"a zero interval", {"--rotate", "0m"}, {}, 2, "", false,
         "kestrelle: the interval '0m' is not a number and a unit (30m, 2h, 1d; s for seconds)\n" + tryHelp},
        {"--rotate off", {"--rotate", "off"}, {}, 2, "", false,
         "kestrelle: the interval 'off' is not a number and a unit (30m, 2h, 1d; s for seconds)\n" + tryHelp},
        {"--rotate-every without an interval", {"--rotate-every"}, {}, 2, "", false,
         "kestrelle: Missing value after '--rotate-every'.\n" + tryHelp},
        {"--next with no desktop", {"--next", "c:\\pics"}, {}, 1, "", false,
         "kestrelle: there is no desktop to set the wallpaper on (neither WAYLAND_DISPLAY nor DISPLAY is set); "
         "nothing was changed\n"},
        {"--next on a compositor it has no way into", {"--next", "c:\\pics"},
         {{"XDG_CURRENT_DESKTOP", "Deepin"}, {"WAYLAND_DISPLAY", "wayland-9"}}, 1, "", false,
         "kestrelle: Kestrelle cannot set the wallpaper on Deepin: this desktop is not supported; nothing was "
         "changed\n"},
        {"no display set", {}, {}, 1, "", false,
         "kestrelle: cannot show the windows: no X display is set (DISPLAY is empty)\n"},
        {"xcb asked, no display set", {}, {{"QT_QPA_PLATFORM", "xcb"}}, 1, "", false,
         "kestrelle: cannot show the windows: no X display is set (DISPLAY is empty)\n"},
        {"a display nobody serves", {}, {{"DISPLAY", QString::fromStdString(display)}}, 1, "", false,
         "kestrelle: cannot show the windows: the X display \"" + display + "\" cannot be reached\n"},
        {"a fallback list that cannot start", {}, {{"QT_QPA_PLATFORM", "xcb;wayland"}}, 1, "", false,
         "kestrelle: cannot show the windows: no X display is set (DISPLAY is empty)\n"},
        {"-display names a display nobody serves", {"-display", QString::fromStdString(display)}, {}, 1, "", false,
         "kestrelle: cannot show the windows: the X display \"" + display + "\" cannot be reached\n"},
        {"--platform xcb wins over QT_QPA_PLATFORM", {"--platform", "xcb"}, {{"QT_QPA_PLATFORM", "offscreen"}}, 1, "",
         false, "kestrelle: cannot show the windows: no X display is set (DISPLAY is empty)\n"},
        {"a platform Qt has no plugin for", {}, {{"QT_QPA_PLATFORM", "nosuchplatform"}}, 1, "", false,
         "kestrelle: cannot show the windows: Qt's platform plugin \"nosuchplatform\" is not installed\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Built afresh for each row, so that a variable added for one row, such as
        // QT_QPA_PLATFORM, does not carry over to the next. The folders under root_ are shared by
        // all the rows.
        QProcessEnvironment env = cleanEnvironment();
        for (const auto& [key, value] : row.environment) env.insert(key, value);
        const Outcome r = run(row.arguments, env);
        EXPECT_EQ(r.status, row.status) << r.err;
        // substr() gives back the whole text when it is shorter than asked for, so output that is
        // cut short or empty fails the comparison instead of throwing.
        if (row.outStarts)
            EXPECT_EQ(r.out.substr(0, row.out.size()), row.out) << r.out;
        else
            EXPECT_EQ(r.out, row.out);
        EXPECT_EQ(r.err, row.err);
    }
}

// Qt's offscreen platform needs no display: given -platform, the program
// starts its windows there instead of saying that no display is set, and
// runs until it is ended.
TEST_F(CommandLineTest, PlatformOptionIsHandedToQt) {
    // run() is no use here: it treats a program that is still going after its time limit as a
    // failure, and going on is what this test expects.
    QProcess process;
    process.setProcessEnvironment(cleanEnvironment());
    process.start(QStringLiteral(KESTRELLE_PROGRAM), {"-platform", "offscreen"});
    // A program that never started would also make waitForFinished() return false, and the
    // expectation below would then pass for the wrong reason.
    ASSERT_TRUE(process.waitForStarted());
    // Without the option the same environment ends it at once with status 1.
    EXPECT_FALSE(process.waitForFinished(3000)) << process.readAllStandardError().toStdString();
    // The read in the failure message above is evaluated only if that expectation fails, so in the
    // passing case the error output is still there to be read here.
    const std::string err = process.readAllStandardError().toStdString();
    EXPECT_EQ(err.find("cannot show the windows"), std::string::npos) << err;
    process.kill();
    process.waitForFinished();
}

// Crosses three programs with seven command lines. The expected texts are put together from the
// program's name, so a program that answers under another name, or words an error differently,
// fails its row.
TEST_F(CommandLineTest, EveryProgramAnswersHelpVersionAndNonsenseAlike) {
    struct Program {
        const char* name;
        QString path;
        std::string synopsis;  // the first line of --help
    };
    const Program programs[] = {
        {"kestrelle", QStringLiteral(KESTRELLE_PROGRAM), "Usage: kestrelle [QT-OPTION...]\n"},
        {"kestrelle-picture", QStringLiteral(KESTRELLE_PICTURE_TOOL), "Usage: kestrelle-picture info FILE\n"},
        {"kestrelle-catalogue", QStringLiteral(KESTRELLE_CATALOGUE_TOOL), "Usage: kestrelle-catalogue HOSTFOLDER\n"},
    };
    for (const Program& program : programs) {
        SCOPED_TRACE(program.name);
        const std::string name = program.name;
        const std::string tryHelp = "Try '" + name + " --help' for more information.\n";
        struct Row {
            const char* what;
            QStringList arguments;
            int status;
            std::string out;  // the start of it
            std::string err;  // exactly
        };
        const Row rows[] = {
            {"--help", {"--help"}, 0, program.synopsis, ""},
            {"-h", {"-h"}, 0, program.synopsis, ""},
            {"--version", {"--version"}, 0, name + " " KESTRELLE_VERSION "\n", ""},
            {"-v", {"-v"}, 0, name + " " KESTRELLE_VERSION "\n", ""},
            {"an unknown option", {"--bogus"}, 2, "", name + ": Unknown option 'bogus'.\n" + tryHelp},
            {"an unknown word with one dash", {"-bogus"}, 2, "", name + ": Unknown option 'bogus'.\n" + tryHelp},
            {"a value for --version", {"--version=2"}, 2, "", name + ": Unexpected value after '--version'.\n" + tryHelp},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            QProcessEnvironment env = cleanEnvironment();
            // With no runtime folder set, a warning from Qt's start-up would land on standard
            // error. The exact comparison of that stream below thus also shows that these answers
            // come without one.
            env.remove("XDG_RUNTIME_DIR");
            const Outcome r = run(row.arguments, env, program.path);
            EXPECT_EQ(r.status, row.status) << r.err;
            // An empty expectation needs a check of its own: as a prefix, the empty text would
            // match whatever the program printed.
            if (row.out.empty()) {
                EXPECT_EQ(r.out, "");
            } else {
                EXPECT_EQ(r.out.substr(0, row.out.size()), row.out);
            }
            EXPECT_EQ(r.err, row.err);
        }
        // An argument beside --version: the start of the message differs
        // (the tools take arguments of their own), the status does not.
        const Outcome extra = run({"--version", "extra"}, cleanEnvironment(), program.path);
        EXPECT_EQ(extra.status, 2);
        EXPECT_EQ(extra.out, "");
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means that the message begins with this text.
        EXPECT_EQ(extra.err.rfind(name + ": unexpected argument 'extra'", 0), 0u) << extra.err;
    }
}

// kestrelle-catalogue walks its folder as drive c:, given as a drive map
// entry: a folder name that would change the map (a ';' and another entry
// after it, a blank the entry loses) is refused, not walked as something
// else.
TEST_F(CommandLineTest, TheCatalogueToolRefusesAFolderTheDriveMapCannotHold) {
    // Pasted into a map entry, the first name would turn c=ROOT/x;d=/etc into two drives, c: on
    // ROOT/x and d: on /etc. Its slash makes it two nested folders on disk, "x;d=" and "etc"
    // inside it. The second name would lose its last blank and point to a different folder.
    for (const std::string name : {"x;d=/etc", "trailing "}) {
        SCOPED_TRACE(name);
        const std::string folder = root_ + "/" + name;
        // The folder really exists, so the refusal can come only from its name and not from a
        // missing folder.
        std::filesystem::create_directories(folder);
        // QProcess hands the arguments over as a list, with no shell between, so the ';' and the
        // trailing blank reach the tool as they are.
        const Outcome r = run({QString::fromStdString(folder)}, cleanEnvironment(),
                              QStringLiteral(KESTRELLE_CATALOGUE_TOOL));
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "kestrelle-catalogue: " + folder +
                             ": a folder whose path holds a ';' or ends in a blank cannot be walked as drive c:\n"
                             "Try 'kestrelle-catalogue --help' for more information.\n");
    }
}

// Qt warns on its way up when XDG_RUNTIME_DIR is not set (it looks for a
// Wayland socket there); the tools open no window and say nothing of it.
TEST_F(CommandLineTest, ToolsAtWorkSayNothingOfAMissingRuntimeFolder) {
    QProcessEnvironment env = cleanEnvironment();
    env.remove("XDG_RUNTIME_DIR");
    const QString samples = QStringLiteral(KESTRELLE_SAMPLES);
    const Outcome info = run({"info", samples + "/aurora.bmp"}, env, QStringLiteral(KESTRELLE_PICTURE_TOOL));
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(info.out, "format: bitmap\nsize: 120x80\ndepth: 24\n");
    EXPECT_EQ(info.err, "");
    const Outcome walk = run({samples}, env, QStringLiteral(KESTRELLE_CATALOGUE_TOOL));
    EXPECT_EQ(walk.status, 0);
    // Only the first line is pinned, which leaves room for other samples to be listed after it.
    // The empty error stream checked next is what the test is about.
    EXPECT_EQ(walk.out.rfind("aurora.bmp\t\t1\n", 0), 0u) << walk.out;
    EXPECT_EQ(walk.err, "");
}

// Entries of KESTRELLE_DRIVES that make no drive are named on standard
// error once, when the program starts, whichever way it starts; the drives
// of the other entries are used.
TEST_F(CommandLineTest, BadDriveEntriesAreNamedOnceAtStart) {
    const std::string pictures = root_ + "/pictures";
    std::filesystem::create_directories(pictures);
    QProcessEnvironment env = cleanEnvironment();
    // Four entries: one without '=', one with a relative folder, a good one for d:, and a second
    // one for d:. Three are reported, in the order they stand here. /tmp is a real absolute
    // folder, so the last can be refused only because d: is already taken.
    env.insert("KESTRELLE_DRIVES", QString::fromStdString("garbage;c=relative/dir;d=" + pictures + ";d=/tmp"));
    const std::string said =
        "kestrelle: KESTRELLE_DRIVES: \"garbage\" is left out: it is not LETTER=FOLDER\n"
        "kestrelle: KESTRELLE_DRIVES: \"c=relative/dir\" is left out: \"relative/dir\" is not an absolute folder "
        "(it starts with /)\n"
        "kestrelle: KESTRELLE_DRIVES: \"d=/tmp\" is left out: drive d: is given twice; the first, \"d=" + pictures +
        "\", is used\n";

    const Outcome restore = run({"--restore"}, env);
    EXPECT_EQ(restore.status, 1);
    // --restore fails here because no wallpaper is recorded, not because of the drive map: the
    // drive lines come first and the command's own message follows them.
    EXPECT_EQ(restore.err, said + "kestrelle: no wallpaper is recorded in " + root_ + "/windows/WIN.INI\n");

    // The windows, on Qt's offscreen platform: the same lines, once, while
    // the program goes on.
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(KESTRELLE_PROGRAM), {"-platform", "offscreen"});
    // Needed for the same reason as in PlatformOptionIsHandedToQt: the next expectation would also
    // hold for a program that never started.
    ASSERT_TRUE(process.waitForStarted());
    EXPECT_FALSE(process.waitForFinished(3000));
    process.kill();
    process.waitForFinished();
    // After them, Qt's offscreen platform says what it cannot do.
    const std::string err = process.readAllStandardError().toStdString();
    // The lines have to open the error output, and the search after them starts behind the
    // expected text, so a second mention of the variable anywhere later fails the test.
    EXPECT_EQ(err.substr(0, said.size()), said) << err;
    EXPECT_EQ(err.find("KESTRELLE_DRIVES", said.size()), std::string::npos) << err;
}

TEST_F(CommandLineTest, HelpNamesEveryOptionAndSetting) {
    const Outcome r = run({"--help"}, cleanEnvironment());
    // Fatal, so that a failed --help gives one clear message instead of one for each missing word.
    ASSERT_EQ(r.status, 0) << r.err;
    // "--rotate " carries a trailing blank so that "--rotate-every" does not satisfy it; without
    // the blank, help that had lost --rotate would still pass.
    for (const char* word : {"--help", "--version", "--restore", "--forget", "--next", "--random", "--rotate-every",
                             "--rotate ", "[Kestrelle] RotateFrom", "kestrelle-next.timer",
                             "autostart/kestrelle-rotate.desktop", "WIN.INI", "RIZOZIRE.BMP",
                             "autostart/kestrelle-restore.desktop", "[Kestrelle] ExtraPictures", "KESTRELLE_WINDIR", "KESTRELLE_DRIVES",
                             "KESTRELLE_WINVER", "KESTRELLE_PBRUSH", "KESTRELLE_QPA", "-platform NAME"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word << " missing from:\n" << r.out;
    // Qt's own options are not the program's: they are not offered.
    EXPECT_EQ(r.out.find("--help-all"), std::string::npos) << r.out;
}

TEST_F(CommandLineTest, RestoreWithNothingRecordedSaysSoAndFails) {
    // The request is well formed, so the status is 1 and no hint about --help follows. The windows
    // folder does not exist yet in this test, and the message still names the WIN.INI path that
    // KESTRELLE_WINDIR leads to.
    const Outcome r = run({"--restore"}, cleanEnvironment());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "kestrelle: no wallpaper is recorded in " + root_ + "/windows/WIN.INI\n");
}

// What the program writes to the terminal is the whole message, whatever
// WIN.INI holds, and a change killed half-way leaves nothing for long.
TEST_F(CommandLineTest, RestoreWritesTheWholeMessageAndClearsLeftovers) {
    using namespace std::string_literals;
    const std::string windows = root_ + "/windows";
    std::filesystem::create_directories(windows);
    // The s suffix makes a std::string that keeps the NUL inside the literal; as a plain character
    // array the output would stop at "c:\\pics\\a". The temporary stream is closed at the end of
    // the statement, so the file is complete before the program reads it.
    std::ofstream(windows + "/WIN.INI", std::ios::binary)
        << "[Desktop]\r\nWallpaper=c:\\pics\\a\0b\x1b[31m.bmp\r\n"s;
    const std::string leftover = windows + "/.RIZOZIRE.BMP.Ab3xY9";
    std::ofstream(leftover) << std::string(4096, 'x');
    const Outcome r = run({"--restore"}, cleanEnvironment());
    EXPECT_EQ(r.status, 1);
    // The unprintable characters come out as \x00 and \x1B, so the text does not end at the NUL,
    // and the escape character cannot make the terminal change colour.
    EXPECT_EQ(r.err,
              "kestrelle: the recorded wallpaper c:\\pics\\a\\x00b\\x1B[31m.bmp holds a NUL character, which no file "
              "name can\n");
    // The leftover goes even though the command itself fails with status 1: clearing up does not
    // depend on a successful restore.
    EXPECT_FALSE(std::filesystem::exists(leftover));
}

TEST_F(CommandLineTest, ForgetRemovesTheLoginEntryOnce) {
    const std::string entry = root_ + "/config/autostart/kestrelle-restore.desktop";
    std::filesystem::create_directories(root_ + "/config/autostart");
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=x\nExec=kestrelle --restore\n";
    // A bystander in the same folder: it shows that --forget removes its own entry and not the
    // autostart folder or the other entries in it.
    const std::string other = root_ + "/config/autostart/other.desktop";
    std::ofstream(other) << "[Desktop Entry]\n";

    const Outcome first = run({"--restore", "--forget"}, cleanEnvironment());
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "Removed " + entry + ": the wallpaper is no longer set again at login.\n");
    EXPECT_EQ(first.err, "");
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_TRUE(std::filesystem::exists(other));

    // The options are given the other way round to show that their order does not matter. Having
    // nothing left to remove is not an error: the status is 0 again and the answer goes to
    // standard output, so a script can repeat the command without harm.
    const Outcome again = run({"--forget", "--restore"}, cleanEnvironment());
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "There is no login entry to remove (" + entry + ").\n");
}

}  // namespace
