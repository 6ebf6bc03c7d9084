#include "platform/files/drive_map.h"

#include "tests/files/temp_tree.h"

#include <gtest/gtest.h>

namespace kestrelle {
namespace {

namespace fs = std::filesystem;
using testing::HostScope;
using testing::TempTree;

TEST(DriveMapSetting, ParsesEntriesAndSkipsMalformedOnes) {
    std::vector<std::string> problems;
    const auto drives = DriveMap::parseSetting(
        " c=/tmp/x ; D = /tmp/y/;;e;ff=/a;1=/b;g=relative;c=/again;h=/", &problems);
    ASSERT_EQ(drives.size(), 3u);
    EXPECT_EQ(drives[0].letter, 'c');
    EXPECT_EQ(drives[0].folder, "/tmp/x");
    EXPECT_EQ(drives[0].label, "x");
    EXPECT_EQ(drives[1].letter, 'd');
    EXPECT_EQ(drives[1].folder, "/tmp/y/");  // lexically normal keeps the trailing slash
    EXPECT_EQ(drives[1].label, "y");
    EXPECT_EQ(drives[2].letter, 'h');
    EXPECT_EQ(drives[2].label, "");
    // e (no '='), ff, 1 (not letters), g (relative), c again.
    EXPECT_EQ(problems.size(), 5u);
}

TEST(DriveMapDefault, HomeVolumesInNameOrderAndRoot) {
    HostScope host;
    host->settings = {{"HOME", "/home/alice"}, {"USER", "alice"}};
    host->volumes = {"/media/alice/usb", "/mnt/data", "/run/media/alice/Camera"};
    const DriveMap map = DriveMap::fromHost(*host);
    EXPECT_EQ(map.driveTexts(),
              (std::vector<std::string>{"c: [alice]", "d: [camera]", "e: [data]", "f: [usb]", "z:"}));
    EXPECT_EQ(map.find('E')->folder, "/mnt/data");
    EXPECT_EQ(map.find('z')->folder, "/");
    EXPECT_EQ(map.find('q'), nullptr);
    EXPECT_EQ(map.driveText('q'), "");
}

TEST(DriveMapDefault, SettingReplacesTheMap) {
    HostScope host;
    host->settings = {{"HOME", "/home/alice"}, {"KESTRELLE_DRIVES", "c=/tmp/x;d=/tmp/y"},
                      {"KESTRELLE_WINDIR", "/tmp/x/win"}};
    host->volumes = {"/media/alice/usb"};
    EXPECT_EQ(DriveMap::fromHost(*host).driveTexts(), (std::vector<std::string>{"c: [x]", "d: [y]"}));
}

// c: over a small tree, plus folders outside it that links point to.
class DriveTree : public ::testing::Test {
protected:
    void SetUp() override {
        tree.file("c/Pics/Sky.BMP", "sky");
        tree.dir("c/Pics/sub");
        tree.file("c/docs/readme.txt");
        tree.dir("c/Both");
        tree.dir("c/both");
        tree.file("c/.secret/x.bmp");
        tree.file("outside/stolen.bmp");
        tree.link("c/link_in", tree / "c/Pics");
        tree.link("c/link_out", tree / "outside");
        tree.link("c/Pics/up_and_out", "../../outside");
        tree.link("c/dangling_out", tree / "outside/none.bmp");
        map = DriveMap({{'c', tree / "c", "c"}, {'d', tree / "no-such-folder", "gone"}});
    }
    TempTree tree;
    DriveMap map;
};

TEST_F(DriveTree, ToHost) {
    struct Row {
        const char* name;
        const char* dos;
        const char* host;  // relative to the tree; nullptr: an error
    };
    const Row rows[] = {
        {"root", "c:\\", "c"},
        {"bare drive", "C:", "c"},
        {"nested, mixed case on disk", "c:\\pics\\sky.bmp", "c/Pics/Sky.BMP"},
        {"upper case asked, forward slashes", "C:/PICS/SUB", "c/Pics/sub"},
        {"exact match before another case", "c:\\both", "c/both"},
        {"exact match, the other case", "c:\\Both", "c/Both"},
        {"neither exact: first in byte order", "c:\\BOTH", "c/Both"},
        {"missing last name is a file to write", "c:\\pics\\new.bmp", "c/Pics/new.bmp"},
        {"hidden names are reachable, only unlisted", "c:\\.secret\\x.bmp", "c/.secret/x.bmp"},
        {".. stops at the root", "c:\\pics\\..\\..\\..\\docs\\readme.txt", "c/docs/readme.txt"},
        {".. past the root does not reach the parent", "c:\\..\\outside\\stolen.bmp", nullptr},
        {"link inside the drive", "c:\\link_in\\sky.bmp", "c/Pics/Sky.BMP"},
        {"link leading out", "c:\\link_out", nullptr},
        {"through a link leading out", "c:\\link_out\\stolen.bmp", nullptr},
        {"relative link climbing out", "c:\\pics\\up_and_out\\stolen.bmp", nullptr},
        {"dangling link leading out", "c:\\dangling_out", nullptr},
        {"missing folder on the way", "c:\\nothing\\sky.bmp", nullptr},
        {"a file used as a folder", "c:\\docs\\readme.txt\\x", nullptr},
        {"drive whose folder is missing", "d:\\", nullptr},
        {"no such drive", "q:\\", nullptr},
        {"no drive letter", "pics\\sky.bmp", nullptr},
    };
    for (const auto& row : rows) {
        const auto result = map.toHost(row.dos);
        if (!row.host) {
            EXPECT_FALSE(result.ok()) << row.name << ": got " << (result ? result->string() : "");
            continue;
        }
        ASSERT_TRUE(result.ok()) << row.name << ": " << result.error().message;
        EXPECT_EQ(*result, tree / row.host) << row.name;
    }
}

TEST_F(DriveTree, CaseInsensitiveLookupSeesTheFolderChange) {
    // Names looked for in another case are remembered per folder; a change
    // in the folder (a rename, a new file) must be seen at once.
    ASSERT_TRUE(map.toHost("c:\\pics\\sky.bmp").ok());
    std::filesystem::rename(tree / "c/Pics/Sky.BMP", tree / "c/Pics/SKY.bmp");
    auto renamed = map.toHost("c:\\pics\\sky.bmp");
    ASSERT_TRUE(renamed.ok());
    EXPECT_EQ(*renamed, std::filesystem::canonical(tree / "c/Pics") / "SKY.bmp");
    tree.file("c/Pics/New.Bmp", "new");
    auto added = map.toHost("c:\\pics\\new.bmp");
    ASSERT_TRUE(added.ok());
    EXPECT_EQ(added->filename(), "New.Bmp");
}

TEST_F(DriveTree, NotReadyDrive) {
    EXPECT_TRUE(map.checkReady('c').ok());
    const Status d = map.checkReady('d');
    ASSERT_FALSE(d.ok());
    EXPECT_NE(d.error().message.find("not ready"), std::string::npos) << d.error().message;
    EXPECT_FALSE(map.checkReady('q').ok());
}

TEST_F(DriveTree, ToDos) {
    DriveMap withRoot({{'c', tree / "c", "c"}, {'z', "/", {}}});
    EXPECT_EQ(withRoot.toDos(tree / "c/Pics/Sky.BMP"), "c:\\Pics\\Sky.BMP");
    EXPECT_EQ(withRoot.toDos(tree / "c"), "c:\\");
    EXPECT_EQ(withRoot.toDos(tree / "c/link_in/Sky.BMP"), "c:\\Pics\\Sky.BMP");  // links resolved
    EXPECT_EQ(withRoot.toDos(tree / "c/Pics/../docs"), "c:\\docs");
    // The closest drive wins: outside c: only z: holds it.
    const std::string outside = withRoot.toDos(tree / "outside").value_or("");
    EXPECT_EQ(outside.substr(0, 3), "z:\\");
    EXPECT_EQ(withRoot.toHost(outside).value(), tree / "outside");

    EXPECT_EQ(map.toDos(tree / "outside"), std::nullopt);
    tree.dir("c/bad\tname");
    EXPECT_EQ(map.toDos(tree / "c/bad\tname"), std::nullopt);
}

TEST_F(DriveTree, ReachGivesAnOutsideFolderTheFirstFreeLetterFromW) {
    EXPECT_EQ(map.reach(tree / "c/Pics"), 'c');
    EXPECT_EQ(map.reach(tree / "outside"), 'w');
    EXPECT_EQ(map.driveText('w'), "w: [outside]");
    EXPECT_EQ(map.toDos(tree / "outside/stolen.bmp"), "w:\\stolen.bmp");

    DriveMap crowded({{'w', "/tmp/w", {}}, {'x', "/tmp/x", {}}, {'y', "/tmp/y", {}}});
    EXPECT_EQ(crowded.reach(tree / "outside"), 'v');
}

TEST(DriveMapProcess, StartFolderAndWindowsDirectoryDrive) {
    TempTree tree;
    tree.dir("c/pics/Deep");
    tree.dir("elsewhere");
    HostScope host;
    host->settings = {{"KESTRELLE_DRIVES", "c=" + (tree / "c").string()},
                      {"KESTRELLE_WINDIR", (tree / "win").string()}};

    host->workingDir = tree / "c/pics/Deep";
    EXPECT_EQ(startFolder(), "c:\\pics\\Deep");
    // It is also c:'s current folder; other drives start at their roots.
    EXPECT_EQ(driveMap().currentFolder('C'), "c:\\pics\\Deep");
    EXPECT_EQ(driveMap().currentFolder('w'), "w:\\");
    driveMap().setCurrentFolder("W:/x/");
    EXPECT_EQ(driveMap().currentFolder('w'), "w:\\x");
    driveMap().setCurrentFolder("q:\\nowhere");  // no such drive: ignored
    EXPECT_EQ(driveMap().currentFolder('q'), "q:\\");

    // Outside every drive, the lists start at c:'s root.
    resetDriveMap();
    host->workingDir = tree / "elsewhere";
    EXPECT_EQ(startFolder(), "c:\\");

    // The Windows directory, outside every drive, has a drive from the start.
    EXPECT_EQ(driveMap().driveTexts(), (std::vector<std::string>{"c: [c]", "w: [win]"}));
}

}  // namespace
}  // namespace kestrelle
