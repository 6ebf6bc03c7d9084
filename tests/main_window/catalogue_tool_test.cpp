// SPDX-License-Identifier: GPL-3.0-or-later
// kestrelle-catalogue, run as a user runs it, over trees real disks hold:
// names that cannot be shown as they are, a tree deeper than a path can
// reach. It lists what the catalogue lists, one entry a line.

#include "tests/common/as_user.h"
#include "tests/support/deep_tree.h"
#include "tests/support/remove_tree.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace kestrelle::testing {
namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int status = -1;
    std::string out, err;
};

class CatalogueTool : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        root_ = fs::path(dir_.path().toStdString());
        drive_ = root_ / "drive";
        fs::create_directories(drive_);
    }
    void TearDown() override { removeTree(root_); }

    // The tool over a folder; `setUp` may change the environment and where
    // the list goes before it starts.
    ToolRun run(const fs::path& folder,
                const std::function<void(QProcess&, QProcessEnvironment&)>& setUp = {}) const {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KESTRELLE_WINDIR", QString::fromStdString((root_ / "windows").string()));
        if (setUp) setUp(p, env);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KESTRELLE_CATALOGUE_TOOL), {QString::fromStdString(folder.string())});
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return {-1, "", "hung"};
        }
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput().toStdString(),
                p.readAllStandardError().toStdString()};
    }
    void write(const std::string& relative, const std::string& bytes = "BM") const {
        const fs::path file = drive_ / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }

    QTemporaryDir dir_;
    fs::path root_, drive_;
};

// Every picture of a tree of names an old disk or a careless program leaves
// is listed, U+FFFD where the name cannot be shown, the lines intact.
TEST_F(CatalogueTool, ListsNamesThatCannotBeShownAsTheyAre) {
    const std::string fffd = "\xef\xbf\xbd";
    write("caf\xe9.bmp");
    write("tab\there.bmp");
    write("new\nline.bmp");
    write("cr\rhere.ico");
    write("esc\x1b.wmf");
    write("back\\slash.rle");
    write("plain.bmp");
    write("old\xe9/in.dib");

    const ToolRun got = run(drive_);

    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.out, "back" + fffd + "slash.rle\t\t1\n" +  //
                           "caf" + fffd + ".bmp\t\t1\n" +      //
                           "cr" + fffd + "here.ico\t\t1\n" +   //
                           "esc" + fffd + ".wmf\t\t1\n" +      //
                           "in.dib\t\t2\n" +                   //
                           "new" + fffd + "line.bmp\t\t1\n" +  //
                           "plain.bmp\t\t1\n" +                //
                           "tab" + fffd + "here.bmp\t\t1\n" +  //
                           "\nc:\\\nc:\\old" + fffd + "\n");
}

// The windows the tool walks on are never drawn, so it reads no fonts: with
// a font configuration that is not there, fontconfig (had it been started,
// at the start of Qt or as Qt ends) would say so on standard error.
TEST_F(CatalogueTool, ReadsNoFontConfiguration) {
    write("sky.bmp");

    const ToolRun got = run(drive_, [&](QProcess&, QProcessEnvironment& env) {
        env.insert("FONTCONFIG_FILE", QString::fromStdString((root_ / "no-such-fonts.conf").string()));
    });

    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.out, "sky.bmp\t\t1\n\nc:\\\n");
}

// A list that cannot be written (a full disk) ends with status 1, though the
// tool ends without taking its windows down.
TEST_F(CatalogueTool, AListThatCannotBeWrittenIsStatusOne) {
    for (int i = 0; i < 2000; ++i) write("pictures/picture " + std::to_string(i) + ".bmp");

    const ToolRun got = run(drive_, [](QProcess& p, QProcessEnvironment&) { p.setStandardOutputFile("/dev/full"); });

    EXPECT_EQ(got.status, 1) << got.err;
}

// A chain of 2,000 folders: the walk reaches its bottom (paths of 8,000
// bytes and more) and lists the picture there under the last number.
TEST_F(CatalogueTool, WalksATreeDeeperThanAPathReaches) {
    const int bottom = makeDeepChain(drive_, "lvl", 2000);
    ASSERT_GE(bottom, 0);
    ASSERT_TRUE(writeFileAt(bottom, "bottom.bmp", "BM"));
    ::close(bottom);

    const ToolRun got = run(drive_);

    ASSERT_EQ(got.status, 0) << got.err;
    const auto entriesEnd = got.out.find("\n\n");
    ASSERT_NE(entriesEnd, std::string::npos);
    EXPECT_EQ(got.out.substr(0, entriesEnd + 1), "bottom.bmp\t\t2001\n");
    std::string last = "c:\\lvl";
    for (int level = 1; level < 2000; ++level) last += "\\lvl";
    EXPECT_TRUE(got.out.ends_with("\n" + last + "\n")) << "the walk stopped short of the bottom";
}

// Real mounts below the folder walked, in a mount namespace of the test's own
// (skipped where it cannot have one): a proc file system, a tmpfs holding a
// picture and a link to the proc mount are stayed out of, at once and
// without a word; a disk mounted there (a folder of this machine's own disk,
// bound) is walked like any folder.
TEST_F(CatalogueTool, StaysOutOfPseudoAndMemoryFileSystems) {
    QProcess probe;
    probe.start("unshare", {"--mount", "--propagation", "private", "true"});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        GTEST_SKIP() << "no mount namespace of its own here (needs root)";
    write("top.bmp");
    write("proc/.keep");
    write("ram/.keep");
    write("disk/.keep");
    write("../elsewhere/bound.bmp");
    fs::create_directory_symlink(drive_ / "proc", drive_ / "link");
    const std::string script =
        "mount -t proc proc \"$1/proc\" && mount -t tmpfs kestrelle-test \"$1/ram\" && "
        "printf BM > \"$1/ram/in-memory.bmp\" && mount --bind \"$2\" \"$1/disk\" && exec \"$3\" \"$1\"";

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KESTRELLE_WINDIR", QString::fromStdString((root_ / "windows").string()));
    p.setProcessEnvironment(env);
    p.start("unshare", {"--mount", "--propagation", "private", "sh", "-c", QString::fromStdString(script), "sh",
                        QString::fromStdString(drive_.string()), QString::fromStdString((root_ / "elsewhere").string()),
                        QStringLiteral(KESTRELLE_CATALOGUE_TOOL)});
    ASSERT_TRUE(p.waitForFinished(60000));
    const std::string out = p.readAllStandardOutput().toStdString(), err = p.readAllStandardError().toStdString();
    ASSERT_EQ(p.exitCode(), 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(out, "bound.bmp\t\t2\ntop.bmp\t\t1\n\nc:\\\nc:\\disk\n");
}

// A folder the user may not read (another user's home, as a user meets it
// walking z:) is passed over without a word: nothing on standard error,
// status 0, the rest listed.
TEST_F(CatalogueTool, PassesOverFoldersItMayNotReadWithoutAWord) {
    if (runAsUnprivilegedUser([] { return 0; }) != 0) GTEST_SKIP() << "cannot run as an unprivileged user here";
    write("mine/a.bmp");
    write("theirs/secret.bmp");
    write("theirs/deeper/more.bmp");
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    for (const char* folder : {"", "mine"}) fs::permissions(drive_ / folder, fs::perms::all);
    fs::permissions(drive_ / "theirs", fs::perms::owner_all);  // the tests' user's, mode 700
    const fs::path out = root_ / "out", err = root_ / "err";
    for (const fs::path& file : {out, err}) {
        std::ofstream(file).flush();
        giveToUnprivilegedUser(file);
    }
    const fs::path runtime = root_ / "runtime";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    giveToUnprivilegedUser(runtime);
    const std::string tool = KESTRELLE_CATALOGUE_TOOL, folder = drive_.string();
    const int status = runAsUnprivilegedUser([&] {
        const int o = ::open(out.c_str(), O_WRONLY | O_TRUNC), e = ::open(err.c_str(), O_WRONLY | O_TRUNC);
        if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) return 254;
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("HOME", "/nonexistent", 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::execl(tool.c_str(), tool.c_str(), folder.c_str(), static_cast<char*>(nullptr));
        return 253;
    });
    auto text = [](const fs::path& file) {
        QFile in(QString::fromStdString(file.string()));
        return in.open(QIODevice::ReadOnly) ? in.readAll().toStdString() : std::string("<unreadable>");
    };
    EXPECT_EQ(status, 0) << "ended by a signal (-1) or with a status; it said: " << text(err);
    EXPECT_EQ(text(err), "");
    EXPECT_EQ(text(out), "a.bmp\t\t2\n\nc:\\\nc:\\mine\n");
}

}  // namespace
}  // namespace kestrelle::testing
