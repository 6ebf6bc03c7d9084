// SPDX-License-Identifier: GPL-3.0-or-later
// kestrelle --restore: the wallpaper "Change Kestrelle" recorded, handed to
// the desktop again through the same host call without a window; and the
// login entry that runs it, written and removed.

#include "app/restore.h"
#include "main_window/form3.h"
#include "platform/autostart/autostart_entry.h"
#include "platform/common/temporary_file.h"
#include "platform/files/dos_path.h"
#include "platform/files/drive_map.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/windows_directory.h"
#include "preview/form2.h"
#include "tests/support/program_fixture.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

namespace kestrelle::testing {
namespace {

namespace fs = std::filesystem;

using RestoreTest = ProgramTest;

// The round trip runs through the real form: Command1 records the choice in WIN.INI and sends a
// request to the host, then restoreWallpaper() must build the same request from the record alone.
// Running it with tile 1 and then 0 shows that the flag is read back and not merely left on.
TEST_F(RestoreTest, SetsAgainWhatChangeKestrelleInstalled) {
    writeBitmap("pics/sky.bmp", pattern(40, 30));
    // The three decimal numbers are red, green and blue, so "0 128 128" has to come back as
    // qRgb(0, 128, 128).
    ASSERT_TRUE(writeProfileString("colors", "Background", "0 128 128").ok());
    startProgram();
    for (int tile : {1, 0}) {
        SCOPED_TRACE(tile);
        form3().TileChecked.setValue(tile);
        form3().Command1.press();
        ASSERT_FALSE(host_->wallpapers.empty());
        // This is a copy, since the list is cleared before the two requests are compared and a
        // reference would dangle.
        const WallpaperRequest changed = host_->wallpapers.back();
        // The user's choice: where the desktop forgets it, it is to come back at login.
        EXPECT_TRUE(changed.keepAtLogin);
        host_->wallpapers.clear();

        // The list is empty at this point, so the single request found afterwards can only come
        // from the restore.
        const Status restored = restoreWallpaper();
        ASSERT_TRUE(restored.ok()) << restored.error().message;
        ASSERT_EQ(host_->wallpapers.size(), 1u);
        const WallpaperRequest& again = host_->wallpapers[0];
        EXPECT_EQ(again.file, changed.file);
        EXPECT_EQ(again.tiled, tile == 1);
        EXPECT_EQ(again.color, qRgb(0, 128, 128));
        // Restoring is not a new choice: it writes no login entry.
        EXPECT_FALSE(again.keepAtLogin);
        host_->wallpapers.clear();
    }
}

TEST_F(RestoreTest, NeedsNoWindowAndShowsNoMessage) {
    writeBitmap("pics/sky.bmp", pattern(8, 8));
    // The record is written straight into the profile and startProgram() is not called, so no form
    // exists that could supply the file, the tiling or the colour.
    ASSERT_TRUE(writeProfileString("Desktop", "Wallpaper", "c:\\pics\\sky.bmp").ok());
    ASSERT_TRUE(writeProfileString("Desktop", "TileWallPaper", "1").ok());
    const Status restored = restoreWallpaper();
    ASSERT_TRUE(restored.ok()) << restored.error().message;
    ASSERT_EQ(host_->wallpapers.size(), 1u);
    // The DOS path is resolved through the drive map: c:\pics\sky.bmp becomes pics/sky.bmp under
    // the folder that stands for drive c:.
    EXPECT_EQ(host_->wallpapers[0].file, driveC_ / "pics/sky.bmp");
    EXPECT_TRUE(host_->wallpapers[0].tiled);
    EXPECT_EQ(host_->wallpapers[0].color, qRgb(0, 0, 0));  // no Background: black
    // A form created on the way, even a hidden one, would show up here as a top-level widget.
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
    EXPECT_TRUE(host_->messageBoxes.empty());
}

TEST_F(RestoreTest, SaysWhyNothingCanBeRestored) {
    writeBitmap("pics/sky.bmp", pattern(8, 8));
    // Each row gives one recorded value and one answer of the desktop, with the whole error text
    // expected from them.
    struct Row {
        const char* name;
        const char* recorded;  // nullptr: no Wallpaper key
        const char* refusal;   // the desktop's error, nullptr when it accepts
        std::string message;
    };
    const std::string winIni = (windows_ / "WIN.INI").string();
    const Row rows[] = {
        {"nothing recorded", nullptr, nullptr, "no wallpaper is recorded in " + winIni},
        {"recorded as none", "(None)", nullptr, "no wallpaper is recorded in " + winIni},
        {"the file is gone", "c:\\pics\\gone.bmp", nullptr,
         "the recorded wallpaper c:\\pics\\gone.bmp (" + (driveC_ / "pics/gone.bmp").string() + ") is missing"},
        {"a folder, not a file", "c:\\pics", nullptr,
         "the recorded wallpaper c:\\pics (" + (driveC_ / "pics").string() + ") is missing"},
        {"no such drive", "q:\\sky.bmp", nullptr,
         "the recorded wallpaper q:\\sky.bmp cannot be reached: there is no drive q:"},
        {"the desktop refuses", "c:\\pics\\sky.bmp", "xfconf-query failed",
         "can't set the desktop wallpaper: xfconf-query failed"},
    };
    // The rows share one fixture, so the profile, the host's answer and the recorded requests are
    // set anew in every pass.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::error_code ec;
        // WIN.INI is deleted rather than edited, so a null record leaves no Wallpaper key behind
        // from the row before. The error_code overload reports a failure without throwing.
        fs::remove(windows_ / "WIN.INI", ec);
        if (row.recorded) {
            ASSERT_TRUE(writeProfileString("Desktop", "Wallpaper", row.recorded).ok());
        }
        // Success is assigned as well, or a refusal would carry over into a later row.
        host_->wallpaperResult = row.refusal ? Status(makeError(row.refusal)) : Status::success();
        host_->wallpapers.clear();
        const Status restored = restoreWallpaper();
        ASSERT_FALSE(restored.ok());
        EXPECT_EQ(restored.error().message, row.message);
        // Only the refusal of the desktop comes after a request was made. In the other rows the
        // error is found first and the host must not be called at all.
        EXPECT_EQ(host_->wallpapers.size(), row.refusal ? 1u : 0u);
    }
}

// Something in WIN.INI's place that cannot be read as one: --restore says
// what it is, as "Change Kestrelle" does, rather than that nothing is recorded.
TEST_F(RestoreTest, WinIniThatCannotBeReadIsNamedWithItsReason) {
    writeBitmap("pics/sky.bmp", pattern(8, 8));
    // The program starts before WIN.INI is replaced, so that in each row both readers,
    // restoreWallpaper() and the form's button, meet the same obstacle.
    startProgram();
    // The presses below need a picture to install; without one they could stop for a reason that
    // has nothing to do with WIN.INI.
    ASSERT_FALSE(form2().DestinationPic.Picture().empty());
    const fs::path winIni = windows_ / "WIN.INI";
    const fs::path outside = root_ / "outside.ini";
    // The target is a well-formed profile that names an existing bitmap, so only the place the
    // link leads to can be the ground for refusing it. The unnamed stream is closed at the end of
    // the statement, which flushes the text.
    std::ofstream(outside) << "[Desktop]\nWallpaper=c:\\pics\\sky.bmp\n";
    // make puts the obstacle in WIN.INI's place, and reason is the text that both the returned
    // error and the message box must contain.
    struct Row {
        const char* name;
        std::function<void()> make;
        std::string reason;
        // z: is the root folder, as by default, so that links into /dev and
        // /proc lead inside a drive and are followed.
        bool rootDrive = true;
    };
    const Row rows[] = {
        {"over 16 MB",
         [&] {
             // The beginning is a usable profile and the rest is one long comment, so size alone
             // decides. 16u << 20 is 16777216 bytes; the filling is one byte more than that, and
             // the header comes on top.
             std::ofstream out(winIni, std::ios::binary);
             out << "[Desktop]\r\nWallpaper=c:\\pics\\sky.bmp\r\n" << std::string((16u << 20) + 1, ';');
         },
         "it is larger than 16 MB, too large for a profile"},
        {"a link outside every drive", [&] { fs::create_symlink(outside, winIni); },
         "it is a link that leads outside every drive (to " + outside.string() + "), and such a link is not followed",
         false},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(winIni.c_str(), 0600), 0); }, "it is not a regular file"},
        {"a folder", [&] { fs::create_directory(winIni); }, "Is a directory"},
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", winIni); }, "it is not a regular file"},
        {"a link to /proc/self/pagemap", [&] { fs::create_symlink("/proc/self/pagemap", winIni); },
         "it is larger than 16 MB, too large for a profile"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // remove_all copes with whatever the row before left, be it a file, a FIFO or a folder. It
        // removes a link itself and does not follow it, so /dev/zero and the outside file stay
        // untouched.
        fs::remove_all(winIni);
        row.make();
        // With rootDrive the setting reads "c=<folder>;z=/", so every absolute path lies on some
        // drive. Without it only c: exists, and outside.ini under the root folder lies on none.
        host_->settings["KESTRELLE_DRIVES"] = "c=" + driveC_.string() + (row.rootDrive ? ";z=/" : "");
        // The drive map has to be reset after the setting changes and before the first read, so
        // that the row is judged by its own drives.
        resetDriveMap();
        host_->wallpapers.clear();
        host_->messageBoxes.clear();

        const Status restored = restoreWallpaper();
        ASSERT_FALSE(restored.ok());
        // The error is compared whole, with the profile named as the user sees it, which keeps the
        // wording from falling back to "no wallpaper is recorded".
        EXPECT_EQ(restored.error().message, "can't read " + profileNameForUser() + ": " + row.reason);
        EXPECT_TRUE(host_->wallpapers.empty());

        // The button reads the same WIN.INI but words its message in its own way, so only the
        // reason is looked for in the box. One box per press is allowed, and no wallpaper may be
        // set.
        form3().Command1.press();
        ASSERT_EQ(host_->messageBoxes.size(), 1u);
        EXPECT_NE(host_->messageBoxes[0].text.find(row.reason), std::string::npos) << host_->messageBoxes[0].text;
        EXPECT_TRUE(host_->wallpapers.empty());
    }
    // The loop clears WIN.INI only at the start of a pass, so the last row's link is taken away
    // here.
    fs::remove_all(winIni);
}

// The classic editors of old disks ended WIN.INI's lines with a CR alone.
TEST_F(RestoreTest, WinIniOfCrLinesIsReadAndWrittenBackInItsOwnLineEnds) {
    writeBitmap("pics/sky.bmp", pattern(8, 8));
    const fs::path winIni = windows_ / "WIN.INI";
    // The program has not been started yet, so the Windows directory is made here before the file
    // is written into it.
    fs::create_directories(windows_);
    // The text holds a foreign section, blank lines and a closing comment, so that the comparison
    // at the end notices anything lost, moved or given other line ends.
    const std::string before =
        "[windows]\rload=clock.exe\r\r[Desktop]\rWallpaper=c:\\pics\\sky.bmp\rTileWallPaper=1\r\r"
        "[colors]\rBackground=0 128 128\r; the end\r";
    std::ofstream(winIni, std::ios::binary) << before;
    // Reading comes first, while the file is still exactly as written above. A reader that knew
    // only LF would take the whole text for a single line and find no Desktop section.
    const Status restored = restoreWallpaper();
    ASSERT_TRUE(restored.ok()) << restored.error().message;
    ASSERT_EQ(host_->wallpapers.size(), 1u);
    EXPECT_EQ(host_->wallpapers[0].file, driveC_ / "pics/sky.bmp");
    EXPECT_TRUE(host_->wallpapers[0].tiled);
    EXPECT_EQ(host_->wallpapers[0].color, qRgb(0, 128, 128));

    startProgram();
    // The file says TileWallPaper=1, so choosing 0 makes the write change a value that is already
    // there.
    form3().TileChecked.setValue(0);
    form3().Command1.press();
    ASSERT_TRUE(host_->messageBoxes.empty()) << host_->messageBoxes[0].text;
    // Opened without the Text flag, so the bytes arrive untranslated and a stray LF would be seen.
    QFile in(QString::fromStdString(winIni.string()));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const std::string after = in.readAll().toStdString();
    const std::string bitmap = dos::join(windowsDirectory(), "RIZOZIRE.BMP");
    // Only the two values under [Desktop] differ from the text before: Wallpaper now names the
    // bitmap in the Windows directory and TileWallPaper is 0. No LF may appear anywhere.
    EXPECT_EQ(after, "[windows]\rload=clock.exe\r\r[Desktop]\rWallpaper=" + bitmap +
                         "\rTileWallPaper=0\r\r[colors]\rBackground=0 128 128\r; the end\r");
}

TEST_F(RestoreTest, NulInTheRecordedWallpaperIsNamedWhole) {
    using namespace std::string_literals;
    writeBitmap("pics/a", pattern(8, 8));  // what the text before the NUL names
    fs::create_directories(windows_);
    // The s suffix makes a std::string that keeps its length; as a plain literal the text would
    // end at the NUL and the file would be cut short.
    std::ofstream(windows_ / "WIN.INI", std::ios::binary)
        << "[Desktop]\r\nWallpaper=c:\\pics\\a\0b.bmp\r\n"s;
    // Because pics/a exists, code that passed the path on as a C string would find that file and
    // succeed with the wrong picture. The failure shows that the NUL is noticed before the path is
    // used.
    const Status restored = restoreWallpaper();
    ASSERT_FALSE(restored.ok());
    // The expected text is a std::string too, so the comparison goes past the NUL and covers
    // "b.bmp" and the words after it.
    EXPECT_EQ(restored.error().message,
              "the recorded wallpaper c:\\pics\\a\0b.bmp holds a NUL character, which no file name can"s);
    EXPECT_TRUE(host_->wallpapers.empty());
}

// Temporary files a writer killed in the middle of a change left in the
// Windows directory: removed at start when they are provably ours and dead.
TEST_F(RestoreTest, LeftoverTemporariesOfDeadWritersAreRemovedAtStart) {
    fs::create_directories(windows_);
    // Creates a small file of the given name in the Windows directory and returns its path for the
    // checks below.
    auto make = [&](const std::string& name) {
        std::ofstream(windows_ / name) << "left over";
        return windows_ / name;
    };
    // The names that count are a dot, the name of the file being written, another dot and six
    // letters or digits, such as Ab3xY9.
    const fs::path deadBitmap = make(".RIZOZIRE.BMP.Ab3xY9");
    const fs::path deadProfile = make(".WIN.INI.q1W2e3");
    const fs::path live = make(".RIZOZIRE.BMP.LiVe00");
    // Each name misses the pattern in one way: five characters instead of six, something after the
    // six, no leading dot, a hyphen among the six, and a base name that is not ours.
    const fs::path notOurs[] = {make(".RIZOZIRE.BMP.Ab3xY"), make(".RIZOZIRE.BMP.Ab3xY9.old"),
                                make("RIZOZIRE.BMP.Ab3xY9"), make(".RIZOZIRE.BMP.Ab-xY9"), make(".OTHER.BMP.Ab3xY9")};
    // The name fits, but it is a link and not a regular file, so it has to stay.
    fs::create_symlink(deadBitmap, windows_ / ".RIZOZIRE.BMP.LiNk00");
    make("RIZOZIRE.BMP");
    // Another process at work on it: it holds its lock.
    const int holder = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    // flock belongs to the open file description, so a second open of the file meets this lock
    // even within the same process. That lets the test play the other writer without starting one.
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    // Made before this process started, as a leftover is.
    setProcessStartForTesting(std::chrono::system_clock::now() + std::chrono::seconds(1));

    // With the process start set one second ahead, the files made above count as older than the
    // process. Age therefore rules out none of them, and name, kind and lock decide.
    removeLeftoverTemporaries();
    EXPECT_FALSE(fs::exists(deadBitmap));
    EXPECT_FALSE(fs::exists(deadProfile));
    EXPECT_TRUE(fs::exists(live));
    for (const fs::path& kept : notOurs) EXPECT_TRUE(fs::exists(kept)) << kept;
    // is_symlink looks at the link itself. exists would follow it to the bitmap just removed and
    // report false.
    EXPECT_TRUE(fs::is_symlink(windows_ / ".RIZOZIRE.BMP.LiNk00"));
    EXPECT_TRUE(fs::exists(windows_ / "RIZOZIRE.BMP"));
    ::close(holder);

    // One made by this process after it started is not a leftover.
    setProcessStartForTesting(std::chrono::system_clock::now() - std::chrono::hours(1));
    // The name fits and nobody holds a lock, so its age is all that keeps this file: it is newer
    // than the start, now set an hour back.
    const fs::path fresh = make(".RIZOZIRE.BMP.nEw123");
    removeLeftoverTemporaries();
    EXPECT_TRUE(fs::exists(fresh));
}

// The login entry over a private configuration folder.
class AutostartTest : public ProgramTest {
protected:
    // The base SetUp must run first, since it provides root_ and host_. Pointing XDG_CONFIG_HOME
    // below root_ keeps the tests out of the real user's autostart folder.
    void SetUp() override {
        ProgramTest::SetUp();
        config_ = root_ / "config";
        host_->settings["XDG_CONFIG_HOME"] = config_.string();
        bin_ = root_ / "bin";
        fs::create_directories(bin_);
        program_ = bin_ / "kestrelle";
        std::ofstream(program_) << "#!/bin/sh\n";
        // Execute permission matters, because the search along PATH passes by files that cannot be
        // run.
        fs::permissions(program_, fs::perms::owner_all);
    }
    fs::path entry() const { return config_ / "autostart/kestrelle-restore.desktop"; }
    // A file that cannot be opened reads as empty text, so a missing entry makes the text checks
    // fail instead of throwing.
    static std::string read(const fs::path& file) {
        QFile in(QString::fromStdString(file.string()));
        if (!in.open(QIODevice::ReadOnly)) return {};
        return in.readAll().toStdString();
    }
    fs::path config_, bin_, program_;
};

TEST_F(AutostartTest, EntryFileFollowsTheBaseDirectoryRules) {
    struct Row {
        const char* name;
        std::map<std::string, std::string> settings;
        std::string file;
    };
    const Row rows[] = {
        {"XDG_CONFIG_HOME", {{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/a"}}, "/cfg/autostart/kestrelle-restore.desktop"},
        {"unset: HOME/.config", {{"HOME", "/home/a"}}, "/home/a/.config/autostart/kestrelle-restore.desktop"},
        {"relative: ignored", {{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "/home/a/"}},
         "/home/a/.config/autostart/kestrelle-restore.desktop"},
        {"empty: ignored", {{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/a"}},
         "/home/a/.config/autostart/kestrelle-restore.desktop"},
        {"no home either", {}, ""},
        {"a relative home", {{"HOME", "home"}}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The whole map is replaced, so the XDG_CONFIG_HOME from SetUp does not leak into the rows
        // that leave it out.
        host_->settings = row.settings;
        // An empty path means that there is no usable folder. The home "/home/a/" must give the
        // same path as "/home/a", without a doubled slash.
        EXPECT_EQ(autostart::entryFile(*host_).string(), row.file);
    }
}

TEST_F(AutostartTest, ExecArgumentsAreQuotedAsDesktopEntriesAsk) {
    struct Row {
        const char* argument;
        const char* written;
    };
    // Two layers of escaping add up here. Inside quotes $ becomes \$, and the string rules of
    // desktop entries then double the backslash, giving \\$. A single backslash thus ends as four.
    // A percent sign is doubled but does not call for quotes by itself, while a space or an
    // apostrophe does.
    const Row rows[] = {
        {"kestrelle", "kestrelle"},
        {"/usr/bin/kestrelle", "/usr/bin/kestrelle"},
        {"/opt/my apps/kestrelle", "\"/opt/my apps/kestrelle\""},
        {"/opt/it's/k", "\"/opt/it's/k\""},
        {"/opt/$HOME/k", "\"/opt/\\\\$HOME/k\""},
        {"/opt/a\"b/k", "\"/opt/a\\\\\"b/k\""},
        {"/opt/back\\slash/k", "\"/opt/back\\\\\\\\slash/k\""},
        {"/opt/100%/k", "/opt/100%%/k"},
        {"/opt/100% sure/k", "\"/opt/100%% sure/k\""},
        {"/opt/line\nbreak/k", "\"/opt/line\\nbreak/k\""},
    };
    for (const Row& row : rows) EXPECT_EQ(autostart::execArgument(row.argument), row.written) << row.argument;
}

TEST_F(AutostartTest, ProgramIsNamedByItsNameOnlyWhenThePathFindsIt) {
    const fs::path other = root_ / "other";
    fs::create_directories(other);
    std::ofstream(other / "kestrelle") << "#!/bin/sh\n";
    fs::permissions(other / "kestrelle", fs::perms::owner_all);
    // A file of that name that cannot be run: a shell passes it by.
    const fs::path data = root_ / "data";
    fs::create_directories(data);
    std::ofstream(data / "kestrelle") << "not a program\n";
    struct Row {
        const char* name;
        std::string path;
        std::string command;
    };
    const Row rows[] = {
        {"on the path", "/nonexistent:" + bin_.string(), "kestrelle"},
        {"not on the path", "/nonexistent:/usr/bin", program_.string()},
        {"another kestrelle comes first", other.string() + ":" + bin_.string(), program_.string()},
        {"a kestrelle that cannot run comes first", data.string() + ":" + bin_.string(), "kestrelle"},
        {"only a relative entry finds it", "bin", program_.string()},
        {"no PATH", "", program_.string()},
    };
    // From this folder the relative entry "bin" does lead to the program, yet the full path is
    // expected: a relative PATH entry depends on where the session starts.
    host_->workingDir = root_;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host_->settings["PATH"] = row.path;
        // The short name is right only if the first runnable kestrelle on PATH is this very
        // program; otherwise the entry would start another one or none.
        EXPECT_EQ(autostart::programCommand(*host_, program_), row.command);
    }
}

TEST_F(AutostartTest, InstallWritesAValidEntryOnceAndRemoveTakesItAway) {
    // Nothing is found on this PATH, so the entry has to carry the full path of the program.
    host_->settings["PATH"] = "/nonexistent";
    const Status installed = autostart::install(*host_, program_);
    ASSERT_TRUE(installed.ok()) << installed.error().message;
    const std::string text = read(entry());
    // The line breaks on both sides make this match a complete line and not a part of a longer
    // one; TryExec below is matched the same way.
    EXPECT_NE(text.find("\nExec=" + program_.string() + " --restore\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nTryExec=" + program_.string() + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nNotShowIn=GNOME;KDE;XFCE;MATE;"), std::string::npos) << text;

    // The validator is optional: where it is not installed, only the text checks above apply.
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (!validator.isEmpty()) {
        QProcess check;
        check.start(validator, {QString::fromStdString(entry().string())});
        ASSERT_TRUE(check.waitForFinished(30000));
        EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
        EXPECT_EQ(check.readAllStandardOutput().toStdString(), "");
    }

    // The same entry again: the file is left as it is.
    struct stat before {}, after {};
    ASSERT_EQ(::stat(entry().c_str(), &before), 0);
    ASSERT_TRUE(autostart::install(*host_, program_).ok());
    ASSERT_EQ(::stat(entry().c_str(), &after), 0);
    // Replacing the file with a newly made one would normally give another inode number, so equal
    // numbers show that the entry was not replaced.
    EXPECT_EQ(before.st_ino, after.st_ino);

    // The program found on the path from now on: the entry names it so.
    host_->settings["PATH"] = bin_.string();
    ASSERT_TRUE(autostart::install(*host_, program_).ok());
    EXPECT_NE(read(entry()).find("\nExec=kestrelle --restore\n"), std::string::npos) << read(entry());

    // The value tells whether there was an entry to remove: true the first time, false the second.
    // Finding nothing is not an error.
    auto removed = autostart::remove(*host_);
    ASSERT_TRUE(removed.ok()) << removed.error().message;
    EXPECT_TRUE(*removed);
    EXPECT_FALSE(fs::exists(entry()));
    removed = autostart::remove(*host_);
    ASSERT_TRUE(removed.ok());
    EXPECT_FALSE(*removed);
}

TEST_F(AutostartTest, InstallSaysWhyItCannotWrite) {
    // A file where the autostart folder should be.
    fs::create_directories(config_);
    std::ofstream(config_ / "autostart") << "";
    // A folder cannot be created where a plain file stands, so the install must fail and name the
    // path that is in its way.
    const Status installed = autostart::install(*host_, program_);
    ASSERT_FALSE(installed.ok());
    EXPECT_NE(installed.error().message.find((config_ / "autostart").string()), std::string::npos)
        << installed.error().message;

    // Both variables have to go, since HOME would otherwise serve as the fallback for the
    // configuration folder.
    host_->settings.erase("XDG_CONFIG_HOME");
    host_->settings.erase("HOME");
    const Status nowhere = autostart::install(*host_, program_);
    ASSERT_FALSE(nowhere.ok());
    EXPECT_NE(nowhere.error().message.find("XDG_CONFIG_HOME"), std::string::npos) << nowhere.error().message;
}

}  // namespace
}  // namespace kestrelle::testing
