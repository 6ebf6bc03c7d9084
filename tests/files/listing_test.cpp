// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files/listing.h"

#include "platform/files/drive_map.h"
#include "platform/files/folder_contents.h"
#include "platform/files/folder_read_scope.h"
#include "platform/files/folder_walk_ahead.h"
#include "platform/common/directory_reader.h"
#include "tests/files/temp_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace kestrelle {
namespace {

using testing::TempTree;
using Names = std::vector<std::string>;

// Checks which names the lists of a folder show, and in what form. Masks are tried on bare names
// first, then contents are made from entries given by hand, and the ListingTree tests read real
// folders through a drive map. Lists are in lower case and byte order, and leave out hidden names,
// names that cannot be shown and links that lead out of the drive. Two tests look at what one read
// leaves for later use: the files of a walk, and the spelling of names on disk.
constexpr const char* kPictures = "*.bmp;*.ico;*.wmf;*.rle";

TEST(MatchesPattern, Masks) {
    struct Row {
        const char* name;
        const char* patterns;
        bool matches;
    };
    const Row rows[] = {
        {"SKY.BMP", "*.bmp", true},
        {"sky.bmpx", "*.bmp", false},
        {"sky.bmp.txt", "*.bmp", false},
        {"x.ico", " *.bmp ; *.ico ", true},
        {"x.gif", kPictures, false},
        {"e.rle", kPictures, true},
        {"f.dib", kPictures, false},
        {"a.b", "?.b", true},
        {"ab.b", "?.b", false},
        {"é.bmp", "?.bmp", true},  // '?' is one character, not one byte
        {"ÜBER.BMP", "über.*", true},
        {"noext", "*.*", true},
        {"noext", "*", true},
        {"x.bmp", "*.BMP", true},
        {".bmp", "*.bmp", true},  // '*' stands for no character too
        {"bmp", "*.bmp", false},
        {"xbmp", "*bmp", true},
        {"x.bmp", "*.b?p", true},
        {"x.bap", "*.b*p", true},
        {"abcbd", "a*b*d", true},
        {"abcbc", "a*b*d", false},
        {"anything", "", true},
        {"anything", " ; ", true},
        // Extensions are compared by the name's last bytes: names shorter
        // and longer than a word, capitals anywhere in the tail, endings of
        // several lengths in one pattern and endings longer than a word.
        {"a.BmP", "*.bmp", true},
        {"x.bmq", "*.bmp", false},
        {"ap", "*.bmp", false},
        {"photograph.JPEG", "*.bmp;*.jpeg", true},
        {"photograph.jpg", "*.bmp;*.jpeg", false},
        {"abcdefgh", "*abcdefgh", true},
        {"xABCDEFGH", "*abcdefgh", true},
        {"bcdefgh", "*abcdefgh", false},
        {"xabcdefgh", "*.abcdefgh", false},
        {"x.ABCDEFGH", "*.abcdefgh", true},
        {"x.abcdefgi", "*.bmp;*.abcdefgh", false},
        // A name that is not ASCII before an ASCII tail, and one whose tail
        // only its case-folded form matches (the Kelvin sign folds to 'k').
        {"über.BMP", "*.bmp", true},
        {"über.bmq", "*.bmp", false},
        {"x.\u212A", "*.k", true},
        {"x.\u212A", "*.k;*.bmp", true},
        {"x.\u212Ax", "*.k", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(matchesPattern(row.name, row.patterns), row.matches) << row.name << " against " << row.patterns;
}

// A read of a folder also tells every name beside its spelling on disk,
// sorted as the translation looks them up: the names the lists leave out too,
// names that fold alike both (the first in byte order first). A folder with a
// name that is not ASCII tells nothing: its folded forms are not its shown ones.
TEST(FolderContentsNames, EveryNameOnDiskWhenAllAreAscii) {
    using Type = DirectoryEntry::Type;
    DirectoryListing listing;
    listing.entries = {{"Sky.BMP", Type::File}, {"Sub", Type::Folder}, {".Hidden", Type::File},
                       {"a.BMP", Type::File},   {"A.bmp", Type::File},  {"fifo", Type::Other}};
    std::vector<NameOnDisk> names;
    const FolderContents contents = folderContents(listing, "c:\\", "/nowhere", "/nowhere", nullptr, &names);
    // a.BMP and A.bmp fold to the same name and are listed once, while the names told below hold
    // both.
    EXPECT_EQ(contents.files, (Names{"a.bmp", "sky.bmp"}));
    std::vector<std::pair<std::string, std::string>> told;
    for (const auto& name : names) told.emplace_back(name.folded, name.onDisk);
    // A.bmp comes before a.BMP because capitals have the lower byte values.
    EXPECT_EQ(told, (std::vector<std::pair<std::string, std::string>>{{".hidden", ".Hidden"},
                                                                      {"a.bmp", "A.bmp"},
                                                                      {"a.bmp", "a.BMP"},
                                                                      {"fifo", "fifo"},
                                                                      {"sky.bmp", "Sky.BMP"},
                                                                      {"sub", "Sub"}}));

    // One such name is enough: the six told before are in the same listing, and now none of them
    // is told.
    listing.entries.push_back({"Ünïcode.BMP", Type::File});
    std::vector<NameOnDisk> none;
    folderContents(listing, "c:\\", "/nowhere", "/nowhere", nullptr, &none);
    EXPECT_TRUE(none.empty());
}

// The lists' order is byte order of the shown names whatever the names
// share: a long common beginning, names that are the beginning of others,
// names alike up to and past the eighth byte after what all share, bytes
// above 0x7f, and names alike once in lower case; read in any order or in
// byte order already (whose lower-case order can still differ). Compared with a plain sort of the same names,
// on fixed rows and on many drawn ones.
TEST(FolderContentsNames, ByteOrderWhateverTheNamesShare) {
    using Type = DirectoryEntry::Type;
    const auto expected = [](const std::vector<std::string>& onDisk) {
        Names shown;
        for (const auto& name : onDisk) {
            std::string lower = name;
            for (char& c : lower)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            shown.push_back(lower);
        }
        std::sort(shown.begin(), shown.end());
        shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
        return shown;
    };
    // Read as the file system gives them, or already in byte order.
    const auto listed = [](std::vector<std::string> onDisk, Type type, bool ordered = false) {
        if (ordered) std::sort(onDisk.begin(), onDisk.end());
        DirectoryListing listing;
        for (const auto& name : onDisk) listing.entries.push_back({name, type});
        std::vector<NameOnDisk> told;
        FolderContents contents = folderContents(listing, "c:\\", "/nowhere", "/nowhere", nullptr, &told);
        return type == Type::File ? contents.files : contents.folders;
    };
    const std::vector<std::vector<std::string>> rows = {
        {"img_0002.bmp", "img_0010.bmp", "img_0001.bmp", "IMG_0001.BMP", "img_0001.bmpx"},
        {"img", "im", "img_", "i", "img_00000000", "img_0000000", "img_000000000"},
        {"prefix_abcdefgh_2", "prefix_abcdefgh_1", "prefix_abcdefgh", "prefix_abcdefgh_10"},
        {"caf\xc3\xa9", "cafe", "caf\xc3\xa8", "cafZ", "caf"},
        {"same", "SAME", "Same"},
        {"only"},
        {},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(listed(row, Type::File), expected(row)) << "files: " << ::testing::PrintToString(row);
        EXPECT_EQ(listed(row, Type::Folder), expected(row)) << "folders: " << ::testing::PrintToString(row);
        EXPECT_EQ(listed(row, Type::File, true), expected(row)) << "ordered: " << ::testing::PrintToString(row);
    }
    // Drawn names: a shared beginning of drawn length, then few letters, so
    // that many names are alike over the eight bytes compared first.
    std::uint64_t seed = 0x9e3779b97f4a7c15u;
    const auto next = [&seed] {
        seed += 0x9e3779b97f4a7c15u;
        std::uint64_t z = seed;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    };
    for (int round = 0; round < 50; ++round) {
        const std::string shared(next() % 12, 'p');
        std::vector<std::string> names;
        for (int i = 0, n = static_cast<int>(next() % 300); i < n; ++i) {
            std::string name = shared;
            static const char* const pieces[] = {"a", "A", "b", "B", "\xc3\xa9"};
            for (int k = 0, length = static_cast<int>(next() % 14); k < length; ++k) name += pieces[next() % 5];
            if (name.empty()) name = "e";
            names.push_back(name);
        }
        ASSERT_EQ(listed(names, Type::File), expected(names)) << "round " << round;
        ASSERT_EQ(listed(names, Type::File, true), expected(names)) << "round " << round << ", ordered";
    }
}

// Names that cannot be shown as they are, as real disks hold them: a Latin-1
// name from an old disk, control characters, a backslash. Each is listed in
// the form it shows in (U+FFFD in place of what cannot be shown) and found
// again on disk by its own bytes from that form, as a file to open and as a
// folder to go into; a name that shows as another does is listed once.
TEST(UnshowableNames, AreListedAsTheyShowAndOpenedByTheirOwnBytes) {
    TempTree tree;
    testing::HostScope host;
    const std::string fffd = "\xef\xbf\xbd";
    struct Row {
        const char* what;
        std::string onDisk;
        std::string shown;
    };
    const Row rows[] = {
        {"Latin-1", "Caf\xe9.bmp", "caf" + fffd + ".bmp"},
        {"two bytes that are no UTF-8", "\xff\xfe.bmp", fffd + fffd + ".bmp"},
        {"a UTF-8 sequence cut short", "cut\xc3.bmp", "cut" + fffd + ".bmp"},
        {"TAB", "tab\there.bmp", "tab" + fffd + "here.bmp"},
        {"newline", "new\nline.bmp", "new" + fffd + "line.bmp"},
        {"CR", "cr\rhere.bmp", "cr" + fffd + "here.bmp"},
        {"ESC", "esc\x1b[31m.bmp", "esc" + fffd + "[31m.bmp"},
        {"DEL", "del\x7f.bmp", "del" + fffd + ".bmp"},
        {"a C1 control", "nel\xc2\x85.bmp", "nel" + fffd + ".bmp"},
        {"backslash", "back\\slash.bmp", "back" + fffd + "slash.bmp"},
    };
    Names expected;
    for (const Row& row : rows) {
        tree.file("c/pics/" + row.onDisk, row.onDisk);
        expected.push_back(row.shown);
    }
    tree.file("c/pics/plain.bmp");
    expected.push_back("plain.bmp");
    std::sort(expected.begin(), expected.end());
    tree.file("c/pics/Old\xe9\tdir/inside.bmp", "inside");
    const DriveMap map({{'c', tree / "c", {}}});

    const auto files = listFiles(map, "c:\\pics", "*.bmp");
    ASSERT_TRUE(files.ok()) << files.error().message;
    EXPECT_EQ(*files, expected);
    for (const Row& row : rows) {
        const auto found = map.toHost("c:\\pics\\" + row.shown);
        ASSERT_TRUE(found.ok()) << row.what << ": " << found.error().message;
        EXPECT_EQ(testing::readAll(*found), row.onDisk) << row.what << ": another file was found";
    }

    const std::string folder = "old" + fffd + fffd + "dir";
    const auto folders = listFolders(map, "c:\\pics");
    ASSERT_TRUE(folders.ok()) << folders.error().message;
    EXPECT_EQ(*folders, Names{folder});
    const auto inside = listFiles(map, "c:\\pics\\" + folder, "*.bmp");
    ASSERT_TRUE(inside.ok()) << inside.error().message;
    EXPECT_EQ(*inside, Names{"inside.bmp"});
    const auto file = map.toHost("c:\\pics\\" + folder + "\\inside.bmp");
    ASSERT_TRUE(file.ok()) << file.error().message;
    EXPECT_EQ(testing::readAll(*file), "inside");
    // The way back: a host path in such a folder in drive-letter form.
    EXPECT_EQ(map.toDos(tree / "c/pics/Old\xe9\tdir/inside.bmp"), "c:\\pics\\Old" + fffd + fffd + "dir\\inside.bmp");

    // Two names that show alike: listed once, the first in byte order opened.
    tree.file("c/twins/x\x01.bmp", "first");
    tree.file("c/twins/x\x02.bmp", "second");
    const auto twins = listFiles(map, "c:\\twins", "*.bmp");
    ASSERT_TRUE(twins.ok()) << twins.error().message;
    EXPECT_EQ(*twins, Names{"x" + fffd + ".bmp"});
    const auto twin = map.toHost("c:\\twins\\x" + fffd + ".bmp");
    ASSERT_TRUE(twin.ok()) << twin.error().message;
    EXPECT_EQ(testing::readAll(*twin), "first");
}

class ListingTree : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"b.BMP", "a.bmp", "c.ico", "d.wmf", "e.rle", "f.dib", "g.txt",
                                 "X.bmp", "x.BMP", "Ünïcode.BMP", "zz.bmp",
                                 // not listed:
                                 ".hidden.bmp"})
            tree.file(std::string("c/pics/") + name);
        tree.dir("c/pics/Sub");
        tree.dir("c/pics/alpha");
        tree.dir("c/pics/.git");
        tree.dir("c/pics/folder.bmp");  // a folder is never a file
        tree.dir("c/empty");
        tree.file("outside/o.bmp");
        tree.link("c/pics/in.bmp", tree / "c/pics/a.bmp");
        tree.link("c/pics/out.bmp", tree / "outside/o.bmp");
        tree.link("c/pics/indir", tree / "c/pics/Sub");
        tree.link("c/pics/outdir", tree / "outside");
        tree.link("c/pics/dangling.bmp", tree / "c/none.bmp");
        map = DriveMap({{'c', tree / "c", {}}, {'d', tree / "gone", {}}});
    }
    TempTree tree;
    testing::HostScope host;  // the folders are read through the host
    DriveMap map;
};

TEST_F(ListingTree, FilesMatchingInLowerCaseAndByteOrder) {
    const auto files = listFiles(map, "C:\\PICS", kPictures);
    ASSERT_TRUE(files.ok()) << files.error().message;
    // X.bmp and x.BMP show as one x.bmp. Of the links to files only in.bmp is left. ünïcode.bmp
    // comes last because the first byte of ü is above every ASCII letter.
    EXPECT_EQ(*files, (Names{"a.bmp", "b.bmp", "c.ico", "d.wmf", "e.rle", "in.bmp",
                             "x.bmp", "zz.bmp", "ünïcode.bmp"}));
}

// A walk's read holds the files of its own pattern only: a list of another
// pattern cannot take them from it.
TEST_F(ListingTree, AWalksReadHoldsItsOwnFilesAndAListOfAnotherPatternReadsAgain) {
    FolderWalkAhead ahead(tree / "c", "*.rle;*.dib");
    const auto root = readFolder(map, "c:\\");
    ASSERT_TRUE(root.ok()) << root.error().message;
    ahead.follow(**root);
    ASSERT_TRUE(ahead.takeNext().ok());  // c:\empty
    const auto walked = ahead.takeNext();  // the walk's read of c:\pics
    ASSERT_TRUE(walked.ok()) << walked.error().message;
    EXPECT_EQ((*walked)->dosFolder, "c:\\pics");
    EXPECT_EQ(matchingFiles(**walked, "*.rle;*.dib"), (Names{"e.rle", "f.dib"}));
    EXPECT_TRUE(holdsFilesFor(**walked, "*.rle;*.dib"));
    EXPECT_FALSE(holdsFilesFor(**walked, kPictures));
    EXPECT_EQ((*walked)->folders, (Names{"alpha", "folder.bmp", "indir", "sub"}));
    EXPECT_FALSE(ahead.pending());

    const auto files = listFiles(map, "c:\\pics", kPictures);
    ASSERT_TRUE(files.ok()) << files.error().message;
    EXPECT_EQ(*files, (Names{"a.bmp", "b.bmp", "c.ico", "d.wmf", "e.rle", "in.bmp",
                             "x.bmp", "zz.bmp", "ünïcode.bmp"}));
}

// The reads come back in the order they were asked for, whatever the number
// of threads reading ahead and however the walk and the threads interleave:
// 600 folders asked for at once (more than one block of jobs), then the
// folders below them one by one as each is taken.
TEST(FolderWalkAhead, ReadsComeBackInTheOrderAskedWithAnyNumberOfReaders) {
    TempTree tree;
    testing::HostScope host;
    Names expected;
    for (int i = 0; i < 600; ++i) {
        const std::string name = "f" + std::to_string(1000 + i);
        tree.file("c/many/" + name + "/X" + std::to_string(i) + ".RLE");
        tree.file("c/many/" + name + "/inner/deep.rle");
        expected.push_back("c:\\many\\" + name);
    }
    const DriveMap map({{'c', tree / "c", {}}});
    const auto many = readFolder(map, "c:\\many");
    ASSERT_TRUE(many.ok()) << many.error().message;
    for (const int readers : {0, 1, 3}) {
        FolderWalkAhead ahead(tree / "c", "*.rle", {}, readers);
        EXPECT_EQ(ahead.readers(), readers);
        ahead.follow(**many);
        Names taken, inner;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const auto read = ahead.takeNext();
            ASSERT_TRUE(read.ok()) << read.error().message;
            taken.push_back((*read)->dosFolder);
            EXPECT_EQ((*read)->picked, Names{"x" + std::to_string(i) + ".rle"}) << (*read)->dosFolder;
            ahead.follow(**read);
        }
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const auto read = ahead.takeNext();
            ASSERT_TRUE(read.ok()) << read.error().message;
            inner.push_back((*read)->dosFolder);
        }
        EXPECT_FALSE(ahead.pending());
        EXPECT_FALSE(ahead.takeNext().ok()) << "a read that was never asked for";
        EXPECT_EQ(taken, expected) << readers << " readers";
        ASSERT_EQ(inner.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(inner[i], expected[i] + "\\inner") << readers;
    }
}

// A list's files shared with the folder's read are the files it would copy
// out of it; where every file matches (or the read picked them for the
// pattern) they are the read's own array.
TEST_F(ListingTree, SharedMatchingFilesAreTheMatchingFilesWithoutACopyWhereAllMatch) {
    const auto read = readFolder(map, "c:\\pics");
    ASSERT_TRUE(read.ok()) << read.error().message;
    for (const char* pattern : {kPictures, "*.bmp", "*", "*.none", "zz.bmp;a.bmp"}) {
        const auto shared = sharedMatchingFiles(*read, pattern);
        EXPECT_EQ(*shared, matchingFiles(**read, pattern)) << pattern;
        EXPECT_EQ(shared.get() == &(*read)->files, std::string_view(pattern) == "*") << pattern;
    }

    FolderWalkAhead ahead(tree / "c", "*.rle;*.dib");
    const auto root = readFolder(map, "c:\\");
    ASSERT_TRUE(root.ok()) << root.error().message;
    ahead.follow(**root);
    ASSERT_TRUE(ahead.takeNext().ok());  // c:\empty
    const auto walked = ahead.takeNext();
    ASSERT_TRUE(walked.ok()) << walked.error().message;
    const auto picked = sharedMatchingFiles(*walked, "*.rle;*.dib");
    EXPECT_EQ(*picked, (Names{"e.rle", "f.dib"}));
    EXPECT_EQ(picked.get(), &(*walked)->picked);
    EXPECT_EQ(*sharedMatchingFiles(*walked, "*.dib"), (Names{"f.dib"}));
}

// The names told for a folder, under the host folder its read gives, are
// what the translation of a name in it uses while the folder stays as it
// was: a name told against what is on disk (b.bmp as a.bmp) shows it.
TEST_F(ListingTree, TheTranslationUsesTheNamesAReadOfTheFolderTold) {
    const auto read = readFolder(map, "c:\\pics");
    ASSERT_TRUE(read.ok()) << read.error().message;
    // Shows what the disk says before other names are told, so that the different answer below can
    // come only from them.
    const auto told = map.toHost("c:\\pics\\b.bmp");
    ASSERT_TRUE(told.ok()) << told.error().message;
    EXPECT_EQ(*told, tree / "c/pics/b.BMP");

    // The names are told together with this reading of the folder, so nothing in pics may be
    // changed between here and the translation.
    const auto stamp = readDirectoryEntries((*read)->hostFolder);
    ASSERT_TRUE(stamp.ok());
    knowFolderNames((*read)->hostFolder, *stamp, {{"b.bmp", "a.bmp"}});
    const auto translated = map.toHost("c:\\pics\\b.bmp");
    ASSERT_TRUE(translated.ok()) << translated.error().message;
    EXPECT_EQ(*translated, tree / "c/pics/a.bmp");
}

TEST_F(ListingTree, Folders) {
    const auto folders = listFolders(map, "c:\\pics");
    ASSERT_TRUE(folders.ok()) << folders.error().message;
    // indir leads to a folder inside c: and is listed under its own name; .git, the name with a
    // control character and outdir are left out.
    EXPECT_EQ(*folders, (Names{"alpha", "folder.bmp", "indir", "sub"}));

    const auto top = listFolders(map, "c:\\");
    ASSERT_TRUE(top.ok());
    EXPECT_EQ(*top, (Names{"empty", "pics"}));
}

TEST_F(ListingTree, EmptyFolderIsNotAnError) {
    // An empty folder gives a result with no names, which a caller can tell from a folder that
    // could not be read.
    const auto folders = listFolders(map, "c:\\empty");
    const auto files = listFiles(map, "c:\\empty", "*.*");
    ASSERT_TRUE(folders.ok());
    ASSERT_TRUE(files.ok());
    EXPECT_TRUE(folders->empty());
    EXPECT_TRUE(files->empty());
}

TEST_F(ListingTree, FoldersThatCannotBeOpened) {
    // In order: a missing folder, a file, a link that leads out, a drive whose folder is missing,
    // a letter without a drive, and a path without a letter.
    const char* bad[] = {"c:\\missing", "c:\\pics\\a.bmp", "c:\\pics\\outdir", "d:\\", "q:\\", "pics"};
    for (const char* folder : bad) {
        EXPECT_FALSE(listFolders(map, folder).ok()) << folder;
        EXPECT_FALSE(listFiles(map, folder, "*.*").ok()) << folder;
    }
    const auto notReady = listFolders(map, "d:\\");
    EXPECT_NE(notReady.error().message.find("not ready"), std::string::npos) << notReady.error().message;
}

// The start folder read ahead owns its thread. A read dropped by a read of
// another folder first is still done when its object goes, so nothing reads
// through the host after that; one taken is the lists' only read.
TEST_F(ListingTree, TheStartFolderReadAheadIsDoneWhenItsObjectGoes) {
    host->settings["KESTRELLE_DRIVES"] = "c=" + (tree / "c").string();
    host->workingDir = tree / "c/pics";
    resetDriveMap();
    const std::string pics = (tree / "c/pics").string();
    std::atomic<int> finished{0};
    host->duringRead = [&](const std::filesystem::path& folder) {
        if (folder.string() != pics) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ++finished;
    };
    {
        const StartFolderAhead ahead;
        ASSERT_TRUE(listFolders("c:\\").ok());
    }
    EXPECT_EQ(finished.load(), 1) << "the read ahead was still under way when its object went";

    host->duringRead = {};
    host->directoryReads.clear();
    {
        const StartFolderAhead ahead;
        const auto files = listFiles("c:\\pics", kPictures);
        ASSERT_TRUE(files.ok()) << files.error().message;
        EXPECT_EQ(*files, (Names{"a.bmp", "b.bmp", "c.ico", "d.wmf", "e.rle", "in.bmp", "x.bmp", "zz.bmp",
                                 "ünïcode.bmp"}));
    }
    EXPECT_EQ(host->directoryReads[pics], 1);
}

// What the reads remember between calls is kept under locks: reads of
// different folders, each listing the files of its own pattern, on several
// threads at once each get what one thread alone gets.
TEST_F(ListingTree, ReadsOnSeveralThreadsAtOnceEachGetTheirOwnAnswer) {
    struct Ask {
        const char* folder;
        const char* patterns;
    };
    const Ask asks[] = {{"c:\\pics", "*.bmp"}, {"c:\\pics", "*.ico;*.rle"}, {"c:\\pics\\sub", "*.*"},
                        {"c:\\", kPictures}};
    std::vector<Names> alone;
    for (const Ask& ask : asks) {
        const auto files = listFiles(map, ask.folder, ask.patterns);
        ASSERT_TRUE(files.ok()) << ask.folder << ": " << files.error().message;
        alone.push_back(*files);
    }
    std::atomic<int> differing{0};
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < std::size(asks); ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                const auto files = listFiles(map, asks[t].folder, asks[t].patterns);
                if (!files || *files != alone[t] || !matchesPattern("x.bmp", "*.bmp") ||
                    matchesPattern("x.ico", "*.bmp"))
                    ++differing;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(differing.load(), 0);
}

}  // namespace
}  // namespace kestrelle
