// SPDX-License-Identifier: GPL-3.0-or-later
// kestrelle-catalogue, run as a user runs it, over trees real disks hold:
// names that cannot be shown as they are, a tree deeper than a path can
// reach. It lists what the catalogue lists, one entry a line.

#include "tests/support/deep_tree.h"
#include "tests/support/remove_tree.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

    ToolRun run(const fs::path& folder) const {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KESTRELLE_WINDIR", QString::fromStdString((root_ / "windows").string()));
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

}  // namespace
}  // namespace kestrelle::testing
