// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files/drive_map.h"
#include "platform/files/volumes.h"

#include "tests/files/temp_tree.h"
#include "tests/support/deep_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>

namespace kestrelle {
namespace {

namespace fs = std::filesystem;
using testing::HostScope;
using testing::TempTree;

// Exercises the map between drive letters and host folders. Maps are built from the drive setting,
// from the home folder and mounted volumes, or straight from a list of drives; the tests then
// check letters, labels, readiness and the translation of paths in both directions. Tests that go
// through a host fill in its settings and volumes before the map is made, because the map is built
// from them. Path translation runs on a small real tree with links leading in and out of the
// drive. Only the last test uses the process-wide map, which it resets halfway.
TEST(DriveMapSetting, ParsesEntriesAndSaysWhyEachMalformedOneIsLeftOut) {
    std::vector<std::string> problems;
    const auto drives = DriveMap::parseSetting(
        " c=/tmp/x ; D = /tmp/y/;;e;ff=/a;1=/b;g=relative;C=/again;h=/;i=", &problems);
    ASSERT_EQ(drives.size(), 3u);
    EXPECT_EQ(drives[0].letter, 'c');
    EXPECT_EQ(drives[0].folder, "/tmp/x");
    EXPECT_EQ(drives[0].label, "x");
    EXPECT_EQ(drives[1].letter, 'd');
    EXPECT_EQ(drives[1].folder, "/tmp/y/");  // lexically normal keeps the trailing slash
    EXPECT_EQ(drives[1].label, "y");
    EXPECT_EQ(drives[2].letter, 'h');
    EXPECT_EQ(drives[2].label, "");
    const std::vector<std::string> expected = {
        "\"e\" is left out: it is not LETTER=FOLDER",
        "\"ff=/a\" is left out: \"ff\" is not a drive letter (a to z)",
        "\"1=/b\" is left out: \"1\" is not a drive letter (a to z)",
        "\"g=relative\" is left out: \"relative\" is not an absolute folder (it starts with /)",
        "\"C=/again\" is left out: drive c: is given twice; the first, \"c=/tmp/x\", is used",
        "\"i=\" is left out: \"\" is not an absolute folder (it starts with /)",
    };
    EXPECT_EQ(problems, expected);
}

TEST(DriveMapSetting, AMapOfBadEntriesKeepsTheGoodOnesAndSaysWhatWasLeftOut) {
    TempTree tree;
    tree.dir("pics");
    HostScope host;
    host->settings["KESTRELLE_DRIVES"] = "garbage;c=relative/dir;d=" + (tree.root() / "pics").string();
    // The Windows directory is the same folder as d:, so it needs no drive of its own and the map
    // stays at one drive.
    host->settings["KESTRELLE_WINDIR"] = (tree.root() / "pics").string();
    const DriveMap map = DriveMap::fromHost(*host);
    ASSERT_EQ(map.drives().size(), 1u);
    EXPECT_EQ(map.drives()[0].letter, 'd');
    // The problems are asked of the host and not of the map, and they follow the setting as it is
    // at the call: once it is erased below, there are none.
    EXPECT_EQ(DriveMap::settingProblems(*host),
              (std::vector<std::string>{"\"garbage\" is left out: it is not LETTER=FOLDER",
                                        "\"c=relative/dir\" is left out: \"relative/dir\" is not an absolute folder "
                                        "(it starts with /)"}));
    host->settings.erase("KESTRELLE_DRIVES");
    EXPECT_TRUE(DriveMap::settingProblems(*host).empty());
}

// What the system's storage list holds on a typical desktop, and which of
// its mounts a user keeps pictures on.
TEST(Volumes, OnlyRemovableMediaAndExtraDisksBecomeDrives) {
    struct Row {
        const char* root;
        const char* device;
        const char* fileSystem;
        bool drive;
    };
    // Neither the file system nor the place decides alone. ext4 makes a drive at /mnt/data and
    // /data but not at / or /home, and nfs4 does at /mnt/nas but not at /srv/nas. Under /run/media
    // the user's name counts: alice gets Camera, while bob's Other is left out.
    const Row rows[] = {
        {"/", "/dev/nvme0n1p2", "ext4", false},
        {"/boot/efi", "/dev/nvme0n1p1", "vfat", false},
        {"/home", "/dev/nvme0n1p3", "ext4", false},
        {"/run/user/1000", "tmpfs", "tmpfs", false},
        {"/run/user/1000/doc", "portal", "fuse.portal", false},
        {"/snap/core22/864", "/dev/loop3", "squashfs", false},
        {"/var/lib/docker/overlay2/1f/merged", "overlay", "overlay", false},
        {"/tmp", "tmpfs", "tmpfs", false},
        {"/media/alice/USB STICK", "/dev/sdb1", "vfat", true},
        {"/media/cdrom0", "/dev/sr0", "iso9660", true},
        {"/mnt/data", "/dev/sdc1", "ext4", true},
        {"/mnt/nas", "nas:/pictures", "nfs4", true},
        {"/run/media/alice/Camera", "/dev/sdd1", "exfat", true},
        {"/run/media/bob/Other", "/dev/sde1", "vfat", false},
        {"/run/media", "tmpfs", "tmpfs", false},
        {"/data", "/dev/sdf1", "ext4", true},
        {"/data/", "/dev/sdf1", "ext4", true},
        {"/srv/nas", "nas:/share", "nfs4", false},
        {"/live/image", "/dev/sr1", "squashfs", false},
        {"relative", "/dev/sdg1", "ext4", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(isUserVolume({row.root, {}, row.device, row.fileSystem}, "alice"), row.drive) << row.root;

    // The same mount point twice (mounted over) is one volume.
    const auto volumes = userVolumes({{"/mnt/x", "A", "/dev/sdb1", "vfat"}, {"/mnt/x/", "B", "/dev/sdc1", "vfat"},
                                      {"/", {}, "/dev/sda1", "ext4"}},
                                     "alice");
    // Three mounts go in and one comes out: / is no user volume, and "/mnt/x/" is the same place
    // as "/mnt/x" despite its slash. The entry listed first is the one kept, hence label A.
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0].label, "A");
}

TEST(DriveMapDefault, VolumesInNameOrderWithTheirOwnLabels) {
    HostScope host;
    // The Windows directory lies inside the home folder, so c: already reaches it and no w: drive
    // appears in the texts below.
    host->settings = {{"HOME", "/home/alice"}, {"USER", "alice"}, {"KESTRELLE_WINDIR", "/home/alice/win"}};
    host->volumes = {
        {"/media/alice/usb", "USB STICK", "/dev/sdb1", "vfat"},
        {"/mnt/data", "", "/dev/sdc1", "ext4"},                      // no label: the folder's name
        {"/run/media/alice/Camera", "EOS_DIGITAL", "/dev/sdd1", "exfat"},
        {"/data", "Archive", "/dev/sde1", "ext4"},                   // a name shared with /mnt/data
        {"/mnt/odd", "bad\tlabel", "/dev/sdf1", "vfat"},            // a label that cannot be shown
        {"/mnt/Stale", "Old", "server:/x", "nfs4", false},           // listed, but not answering
    };
    // Letters go out from d: in order of the folder's name, not of the label or the whole path,
    // and without regard to case: Camera, data, data, odd, Stale, usb. Byte order would have put
    // Stale before data. Of the two folders named data, /data comes first although /mnt/data is
    // listed before it. The label that cannot be shown gives way to the folder's name, odd.
    const DriveMap map = DriveMap::fromHost(*host);
    EXPECT_EQ(map.driveTexts(), (std::vector<std::string>{"c: [alice]", "d: [EOS_DIGITAL]", "e: [Archive]",
                                                          "f: [data]", "g: [odd]", "h: [Old]", "i: [USB STICK]",
                                                          "z:"}));
    // A drive is found by its letter in either case; a letter without a drive gives a null
    // pointer, and an empty text from driveText.
    EXPECT_EQ(map.find('E')->folder, "/data");
    EXPECT_EQ(map.find('f')->folder, "/mnt/data");
    EXPECT_TRUE(map.find('i')->volume);
    EXPECT_FALSE(map.find('c')->volume);
    EXPECT_EQ(map.find('z')->folder, "/");
    EXPECT_EQ(map.find('q'), nullptr);
    EXPECT_EQ(map.driveText('q'), "");

    // A volume that does not answer still has its letter and label in the list; only the readiness
    // check tells it apart, and its message names the mount point.
    const Status stale = map.checkReady('h');
    ASSERT_FALSE(stale.ok());
    EXPECT_EQ(stale.error().message, "drive h: is not ready (the volume at /mnt/Stale does not answer)");
}

TEST(DriveMapVolumes, ReadAgainTheyKeepTheirLettersAndNewOnesFillTheGaps) {
    TempTree tree;
    const std::string camera = tree.dir("media/Camera").string();
    const std::string stick = tree.dir("media/STICK").string();
    const std::string disk = tree.dir("media/disk").string();
    HostScope host;
    host->settings = {{"HOME", tree.dir("home").string()}, {"USER", "alice"},
                      {"KESTRELLE_WINDIR", (tree / "home/win").string()}};
    host->volumes = {{stick, "STICK", "/dev/sdb1", "vfat"}, {disk, "", "/dev/sdc1", "ext4"}};
    DriveMap map = DriveMap::fromHost(*host);
    ASSERT_EQ(map.driveTexts(), (std::vector<std::string>{"c: [alice]", "d: [disk]", "e: [STICK]", "z:"}));
    // Set so that the end of the test can tell a drive that was kept from one made anew: a kept d:
    // would still be at d:\photos.
    map.setCurrentFolder("d:\\photos");

    // One reading of the mounted volumes and what the map must look like after it. The rows build
    // on each other, since each starts from the map the row before left, so they cannot be
    // reordered or removed singly.
    struct Step {
        const char* name;
        std::vector<MountedVolume> mounted;
        std::optional<char> shown;  // the drive the list shows
        // What refreshVolumes returns. It is true for a change of readiness too: when the shown
        // stick is taken away the texts stay the same, but e: is no longer ready.
        bool changed;
        std::vector<std::string> texts;
        std::vector<char> notReady;
    };
    // Traced by letter: the camera gets f: although its name sorts first, because d: and e: are in
    // use. The disk leaves and frees d:. The stick keeps e: and its old text while e: is the shown
    // drive, and takes the text NEW NAME once c: is shown. The disk then returns to d:, the first
    // gap.
    const Step steps[] = {
        {"nothing new", {{stick, "STICK", "/dev/sdb1", "vfat"}, {disk, "", "/dev/sdc1", "ext4"}}, 'c', false,
         {"c: [alice]", "d: [disk]", "e: [STICK]", "z:"}, {}},
        {"a camera plugged in sorts first but takes the next letter",
         {{camera, "EOS", "/dev/sdd1", "exfat"}, {stick, "STICK", "/dev/sdb1", "vfat"}, {disk, "", "/dev/sdc1", "ext4"}},
         'c', true, {"c: [alice]", "d: [disk]", "e: [STICK]", "f: [EOS]", "z:"}, {}},
        {"the disk taken away", {{camera, "EOS", "/dev/sdd1", "exfat"}, {stick, "STICK", "/dev/sdb1", "vfat"}}, 'e',
         true, {"c: [alice]", "e: [STICK]", "f: [EOS]", "z:"}, {}},
        {"the shown stick taken away stays, not ready", {{camera, "EOS", "/dev/sdd1", "exfat"}}, 'e', true,
         {"c: [alice]", "e: [STICK]", "f: [EOS]", "z:"}, {'e'}},
        {"the stick relabelled while shown keeps its text",
         {{camera, "EOS", "/dev/sdd1", "exfat"}, {stick, "NEW NAME", "/dev/sdb1", "vfat"}}, 'e', true,
         {"c: [alice]", "e: [STICK]", "f: [EOS]", "z:"}, {}},
        {"the camera stops answering", {{camera, "EOS", "/dev/sdd1", "exfat", false}, {stick, "NEW NAME", "/dev/sdb1", "vfat"}},
         'c', true, {"c: [alice]", "e: [NEW NAME]", "f: [EOS]", "z:"}, {'f'}},
        {"the disk back: the first free letter", {{camera, "EOS", "/dev/sdd1", "exfat"}, {stick, "NEW NAME", "/dev/sdb1", "vfat"},
          {disk + "/", "", "/dev/sdc1", "ext4"}},
         'c', true, {"c: [alice]", "d: [disk]", "e: [NEW NAME]", "f: [EOS]", "z:"}, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The folders stay on disk through all steps and only the list passed here changes, so a
        // drive that is not ready is known from the list and not from a missing folder.
        EXPECT_EQ(map.refreshVolumes(step.mounted, step.shown), step.changed);
        EXPECT_EQ(map.driveTexts(), step.texts);
        // Covers c: and z: as well, which must stay ready whatever happens to the volumes.
        for (const auto& drive : map.drives()) {
            const bool expectReady = std::find(step.notReady.begin(), step.notReady.end(), drive.letter) ==
                                     step.notReady.end();
            EXPECT_EQ(map.checkReady(drive.letter).ok(), expectReady) << drive.letter;
        }
    }
    // The disk came back as a new drive: it starts at its root, not where
    // the drive of that letter was before.
    EXPECT_EQ(map.currentFolder('d'), "d:\\");
    // The last step gave this mount point with a trailing slash, which the drive's folder does not
    // keep.
    EXPECT_EQ(map.find('d')->folder, disk);

    // A map from the setting has no volumes to follow.
    host->settings["KESTRELLE_DRIVES"] = "c=" + camera;
    DriveMap fixed = DriveMap::fromHost(*host);
    // The stick is mounted but gets no letter, and the return value says that nothing changed. The
    // w: below is the Windows directory, which lies outside the camera's folder.
    EXPECT_FALSE(fixed.refreshVolumes({{stick, "STICK", "/dev/sdb1", "vfat"}}));
    EXPECT_EQ(fixed.driveTexts(), (std::vector<std::string>{"c: [Camera]", "w: [win]"}));
}

// c: is the user's home: from HOME, else from the password database; with
// neither there is no c:, never a c: over "/".
TEST(DriveMapDefault, HomeFromThePasswordDatabaseWhenHomeIsUnset) {
    struct Row {
        const char* name;
        std::map<std::string, std::string> settings;
        std::optional<fs::path> accountHome;
        std::vector<std::string> drives;
        const char* c;  // c:'s folder, nullptr: none
    };
    // HOME wins over the password database, and an empty HOME counts as unset. The label is the
    // user's name where USER is set, so bob labels /home/pw; without USER it is the folder's last
    // name, pw.
    const Row rows[] = {
        {"HOME", {{"HOME", "/home/alice"}, {"USER", "alice"}}, "/home/pw", {"c: [alice]", "z:"}, "/home/alice"},
        {"HOME unset", {{"USER", "bob"}}, "/home/pw", {"c: [bob]", "z:"}, "/home/pw"},
        {"HOME empty, no USER", {{"HOME", ""}}, "/home/pw", {"c: [pw]", "z:"}, "/home/pw"},
        {"no home anywhere", {}, std::nullopt, {"z:"}, nullptr},
    };
    HostScope host;
    for (const auto& row : rows) {
        host->settings = row.settings;
        // Must follow the assignment above, which replaces all settings and with them the value
        // from the round before.
        host->settings["KESTRELLE_WINDIR"] = "/";  // inside z:, no drive of its own
        host->accountHome = row.accountHome;
        const DriveMap map = DriveMap::fromHost(*host);
        EXPECT_EQ(map.driveTexts(), row.drives) << row.name;
        if (row.c) {
            ASSERT_NE(map.find('c'), nullptr) << row.name;
            EXPECT_EQ(map.find('c')->folder, row.c) << row.name;
        }
    }
}

TEST(DriveMapDefault, SettingReplacesTheMap) {
    HostScope host;
    host->settings = {{"HOME", "/home/alice"}, {"KESTRELLE_DRIVES", "c=/tmp/x;d=/tmp/y"},
                      {"KESTRELLE_WINDIR", "/tmp/x/win"}};
    host->volumes = {{"/media/alice/usb", "USB", "/dev/sdb1", "vfat"}};
    // Neither the home folder, the mounted USB volume nor z: is added to what the setting names.
    // The Windows directory is inside /tmp/x, so it brings no w: either.
    EXPECT_EQ(DriveMap::fromHost(*host).driveTexts(), (std::vector<std::string>{"c: [x]", "d: [y]"}));
}

// c: over a small tree, plus folders outside it that links point to.
class DriveTree : public ::testing::Test {
protected:
    // Both and both are two separate folders, so the tree needs a file system that tells case
    // apart.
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
        // A relative link is resolved from the folder it stands in: from c/Pics, two steps up is
        // the top of the tree, beside c.
        tree.link("c/Pics/up_and_out", "../../outside");
        tree.link("c/dangling_out", tree / "outside/none.bmp");
        // The folder of d: is never made, which gives the tests a drive that exists in the map but
        // is not ready.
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
    // Only the last name may be missing, since it may be a file about to be written; a missing
    // folder before it is an error. A ".." at the root stays there: in pics\..\..\.. the first
    // undoes pics and the other two do nothing. For the same reason c:\..\outside is looked for as
    // c/outside, which does not exist. Links inside the drive come back resolved, so
    // link_in\sky.bmp gives a path in c/Pics.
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
        // Ends the test on an error, because the next line reads the value, which is there only on
        // success.
        ASSERT_TRUE(result.ok()) << row.name << ": " << result.error().message;
        EXPECT_EQ(*result, tree / row.host) << row.name;
    }
}

// A name about to be replaced: a link at the last name is the link itself,
// wherever it leads; the folders on the way follow toHost's rules.
TEST_F(DriveTree, ToHostEntry) {
    struct Row {
        const char* name;
        const char* dos;
        const char* host;  // relative to the tree; nullptr: an error
    };
    // The difference from toHost is the last name alone: link_out is an error there and c/link_out
    // here. In link_in\new.bmp the link is a folder on the way, so it is followed to c/Pics.
    const Row rows[] = {
        {"a plain file", "c:\\pics\\sky.bmp", "c/Pics/Sky.BMP"},
        {"a link leading out is the link", "c:\\link_out", "c/link_out"},
        {"a link inside is the link, not its folder", "c:\\link_in", "c/link_in"},
        {"a dangling link is the link", "c:\\dangling_out", "c/dangling_out"},
        {"through a link inside on the way", "c:\\link_in\\new.bmp", "c/Pics/new.bmp"},
        {"through a link leading out on the way", "c:\\link_out\\stolen.bmp", nullptr},
        {"missing folder on the way", "c:\\nothing\\x.bmp", nullptr},
    };
    for (const auto& row : rows) {
        const auto result = map.toHostEntry(row.dos);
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
    // The lookup before this has made the map read the folder's names, so an answer from
    // remembered names would now give the old spelling.
    std::filesystem::rename(tree / "c/Pics/Sky.BMP", tree / "c/Pics/SKY.bmp");
    auto renamed = map.toHost("c:\\pics\\sky.bmp");
    ASSERT_TRUE(renamed.ok());
    EXPECT_EQ(*renamed, std::filesystem::canonical(tree / "c/Pics") / "SKY.bmp");
    tree.file("c/Pics/New.Bmp", "new");
    auto added = map.toHost("c:\\pics\\new.bmp");
    ASSERT_TRUE(added.ok());
    // Success alone would prove nothing, since a missing last name is accepted as a file to write
    // and would come back as new.bmp. The spelling on disk shows that the new file was seen.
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
    // Both drives hold everything under c, so the checks below also show that c: is preferred to
    // z: there.
    DriveMap withRoot({{'c', tree / "c", "c"}, {'z', "/", {}}});
    // The result keeps the spelling on disk and is not put in display case.
    EXPECT_EQ(withRoot.toDos(tree / "c/Pics/Sky.BMP"), "c:\\Pics\\Sky.BMP");
    EXPECT_EQ(withRoot.toDos(tree / "c"), "c:\\");
    EXPECT_EQ(withRoot.toDos(tree / "c/link_in/Sky.BMP"), "c:\\Pics\\Sky.BMP");  // links resolved
    EXPECT_EQ(withRoot.toDos(tree / "c/Pics/../docs"), "c:\\docs");
    // The closest drive wins: outside c: only z: holds it.
    const std::string outside = withRoot.toDos(tree / "outside").value_or("");
    EXPECT_EQ(outside.substr(0, 3), "z:\\");
    // Where the temporary tree lies is not known here, so only the drive is compared as text; the
    // rest is checked by translating back.
    EXPECT_EQ(withRoot.toHost(outside).value(), tree / "outside");

    // Without a z: over the root no drive holds the folder, and there is no drive-letter form for
    // it.
    EXPECT_EQ(map.toDos(tree / "outside"), std::nullopt);
    // A name that cannot be shown as it is: in the form it shows in, which
    // leads back to it.
    tree.dir("c/bad\tname");
    EXPECT_EQ(map.toDos(tree / "c/bad\tname"), "c:\\bad\xef\xbf\xbdname");
    EXPECT_EQ(map.toHost("c:\\bad\xef\xbf\xbdname").value(), tree / "c/bad\tname");
}

// Deeper than a path can reach (1,500 levels, 7,500 bytes): a file at the
// bottom is found in any case, and a link there that leads out of the drive
// is refused.
TEST_F(DriveTree, PathsDeeperThanOneCallReaches) {
    // Gives an open descriptor of the lowest folder. The file and the link are made relative to
    // it, because the full path is longer than a system call accepts; each level adds five bytes,
    // "Lvl_" and a separator.
    const int bottom = testing::makeDeepChain(tree / "c/deep", "Lvl_", 1500);
    ASSERT_GE(bottom, 0);
    ASSERT_TRUE(testing::writeFileAt(bottom, "Sky.BMP", "deep sky"));
    ASSERT_EQ(::symlinkat((tree / "outside").c_str(), bottom, "out"), 0);
    ::close(bottom);
    std::string dos = "c:\\deep";
    // Lower case at each level, so none of the 1,500 folders matches exactly and each must be
    // found by its other spelling.
    for (int level = 0; level < 1500; ++level) dos += "\\lvl_";
    const std::filesystem::path host = testing::deepChainPath(tree / "c/deep", "Lvl_", 1500);

    const auto found = map.toHost(dos + "\\sky.bmp");
    ASSERT_TRUE(found.ok()) << found.error().message.substr(0, 200);
    EXPECT_EQ(*found, host / "Sky.BMP");
    EXPECT_FALSE(map.toHost(dos + "\\out\\stolen.bmp").ok()) << "a link out of the drive was followed";
    const auto missing = map.toHost(dos + "\\none\\x.bmp");
    EXPECT_FALSE(missing.ok());
}

TEST_F(DriveTree, ReachGivesAnOutsideFolderTheFirstFreeLetterFromW) {
    EXPECT_EQ(map.reach(tree / "c/Pics"), 'c');
    EXPECT_EQ(map.reach(tree / "outside"), 'w');
    EXPECT_EQ(map.driveText('w'), "w: [outside]");
    EXPECT_EQ(map.toDos(tree / "outside/stolen.bmp"), "w:\\stolen.bmp");

    DriveMap crowded({{'w', "/tmp/w", {}}, {'x', "/tmp/x", {}}, {'y', "/tmp/y", {}}});
    // With w, x and y taken the search goes down to v; z is free in this map but is not given out.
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
    // The working folder is given in drive-letter form with its spelling on disk, and asking for
    // it also sets the current folder checked next.
    EXPECT_EQ(startFolder(), "c:\\pics\\Deep");
    // It is also c:'s current folder; other drives start at their roots.
    EXPECT_EQ(driveMap().currentFolder('C'), "c:\\pics\\Deep");
    EXPECT_EQ(driveMap().currentFolder('w'), "w:\\");
    // The path is normalised, with a small drive letter, backslashes and no slash at the end. It
    // is not checked on disk: the folder of w: was never made.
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
