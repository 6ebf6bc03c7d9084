// SPDX-License-Identifier: GPL-3.0-or-later
// The picture catalogue: the breadth-first walk of a drive and its folder
// numbers, the view switch, the entries' folders, walks that end early, and
// the activation check; FindListEntry's binary search over sorted lists.

#include "app/program.h"
#include "main_window/catalogue.h"
#include "main_window/form3.h"
#include "platform/files/drive_map.h"
#include "platform/files/listing.h"
#include "preview/form2.h"
#include "tests/main_window/main_window_fixture.h"
#include "tests/support/deep_tree.h"

#include <QFile>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace kestrelle::testing {
namespace {

using forms::runHandler;
using Names = std::vector<std::string>;
namespace fs = std::filesystem;

class CatalogueTest : public MainWindowTest {
protected:
    // Every entry of List1, in order.
    static Names entries() {
        Names out;
        for (int i = 0; i < form3().List1.ListCount(); ++i) out.push_back(form3().List1.List(i));
        return out;
    }
    static Names folders() {
        const ProgramState& p = program();
        return Names(p.FolderList.begin() + 1, p.FolderList.begin() + 1 + p.FolderCount);
    }
    static void check(bool on) {
        runHandler([on] { form3().ShowAllFiles.setValue(on ? 1 : 0); });
    }
    // Runs `step` at every yield of the walk (the event loop's next turns)
    // until it returns true.
    static QTimer* atEachYield(std::function<bool()> step) {
        auto* timer = new QTimer(&form3());
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, step] {
            if (step()) timer->deleteLater();
        });
        timer->start();
        return timer;
    }
    void makeFolders(const std::string& under, int count) {
        // f00000, f00001, ...: name order is creation order.
        for (int i = 0; i < count; ++i) {
            std::string name = std::to_string(i);
            fs::create_directories(driveC_ / under / ("f" + std::string(5 - name.size(), '0') + name));
        }
    }
    int readsOf(const fs::path& folder) const {
        const std::lock_guard<std::mutex> guard(host_->readsLock);  // a thread may read meanwhile
        auto it = host_->directoryReads.find(folder.lexically_normal().string());
        return it == host_->directoryReads.end() ? 0 : it->second;
    }
};

TEST_F(CatalogueTest, ThreePicturesAtTheRootMakeOneFolder) {
    // The fixture's pics folder would be a second folder in the list. With it gone the program
    // also needs another place to start, hence the working folder set to the root below.
    fs::remove_all(driveC_ / "pics");
    writeBitmap("b.bmp", pattern(7, 5));
    writeBitmap("a.bmp", pattern(9, 4));
    writeBitmap("c.ico.bmp", pattern(3, 3));
    host_->workingDir = driveC_;
    startProgram();
    Names progress;
    atEachYield([&] {
        // Label1 shows only while a walk is under way, so a sample is taken at a yield inside it.
        // One folder gives the single sample "0 / 1": none done, one known.
        if (form3().Label1.Visible()) progress.push_back(form3().Label1.Caption());
        return false;
    });

    check(true);

    EXPECT_EQ(folders(), Names{"c:\\"});
    EXPECT_EQ(entries(), (Names{"a.bmp\t\t1", "b.bmp\t\t1", "c.ico.bmp\t\t1"}));
    EXPECT_EQ(progress, Names{"0 / 1"});
    EXPECT_EQ(form3().List1.ListIndex(), 0);
    // Each picture has a size of its own, so the size tells which file is shown: 9 by 4 is a.bmp,
    // first in the sorted list although b.bmp was written first.
    EXPECT_EQ(form3().Picture1.clientPixels(), QSize(9, 4)) << "the first entry is previewed";
    EXPECT_FALSE(form3().Label1.Visible());
    EXPECT_EQ(form3().Label1.Caption(), "");
    EXPECT_TRUE(form3().Command2.Visible());
    // Straight after a walk the list is up to date, so the refresh button is shown but cannot be
    // pressed yet.
    EXPECT_FALSE(form3().Command2.Enabled());
    EXPECT_FALSE(form3().File1.Visible());
    EXPECT_TRUE(form3().List1.Visible() && form3().List1.Enabled());
    EXPECT_FALSE(form3().Dir1.Enabled());
    EXPECT_EQ(form3().Dir1.ForeColor(), qRgb(128, 128, 128));
}

TEST_F(CatalogueTest, FoldersAreNumberedBreadthFirstAndEveryPictureKindIsListed) {
    writeBitmap("a/x.bmp", pattern(4, 4));
    writeBitmap("a/deep/y.bmp", pattern(4, 4));
    writeBitmap("b/sky.bmp", pattern(5, 3));  // the second subfolder of the root: number 3
    writeBitmap("b/old.DIB", pattern(4, 4));  // the catalogue lists DIB files; File1 does not
    writeText("b/notes.txt", "no picture");
    writeBitmap("pics/sky.bmp", pattern(6, 2));
    // Only the last extension decides whether a file is listed, and the entry is in small letters:
    // this one becomes zebra.ico.rle.
    writeBitmap("pics/Zebra.ICO.rle", pattern(2, 2));
    writeBitmap("pics/éclair.wmf.bmp", pattern(2, 2));
    startProgram();

    check(true);

    // The root is 1, its subfolders follow in name order as 2, 3 and 4, and only then comes the
    // next level, so c:\a\deep is 5. A depth-first walk would have made it 3 and moved the others.
    EXPECT_EQ(folders(), (Names{"c:\\", "c:\\a", "c:\\b", "c:\\pics", "c:\\a\\deep"}));
    // Byte order of the UTF-8 text is code-point order: "é" after "z".
    EXPECT_EQ(entries(), (Names{"old.dib\t\t3", "sky.bmp\t\t3", "sky.bmp\t\t4", "x.bmp\t\t2", "y.bmp\t\t5",
                                "zebra.ico.rle\t\t4", "éclair.wmf.bmp\t\t4"}));
    std::string name, folder;
    // The split looks the number up in the folder list: 3 leads to c:\b. The name alone would not
    // do, as pics holds a sky.bmp too.
    SplitCatalogueEntry("sky.bmp\t\t3", name, folder);
    EXPECT_EQ(name, "sky.bmp");
    EXPECT_EQ(folder, "c:\\b");
}

TEST_F(CatalogueTest, TwoFilesOfOneNamePreviewEachFromItsOwnFolder) {
    writeBitmap("a/sky.bmp", pattern(11, 3));
    writeBitmap("b/sky.bmp", pattern(13, 5));
    startProgram();
    check(true);
    ASSERT_EQ(entries(), (Names{"sky.bmp\t\t2", "sky.bmp\t\t3"}));

    // The two entries differ only in their folder number. Row 1 carries 3, which is c:\b, whose
    // picture is 13 by 5; a lookup by name alone could show the 11 by 3 picture of c:\a instead.
    runHandler([] { form3().List1.setListIndex(1); });
    EXPECT_EQ(form3().Picture1.clientPixels(), QSize(13, 5));
    EXPECT_EQ(form3().Dir1.Path(), "c:\\b") << "the folder list follows the entry";
    runHandler([] { form3().List1.setListIndex(0); });
    EXPECT_EQ(form3().Picture1.clientPixels(), QSize(11, 3));
    EXPECT_EQ(form3().File1.Path(), "c:\\a");

    // The second column shows the folder the number stands for.
    const QModelIndex row = form3().List1.view()->model()->index(1, 0);
    // The model gives the name without tabs and number under the display role, and the folder's
    // path under a role of its own, while List1.List(i) still returns the raw entry.
    EXPECT_EQ(row.data(Qt::DisplayRole).toString(), "sky.bmp");
    EXPECT_EQ(row.data(forms::kDetailRole).toString(), "c:\\b");
}

TEST_F(CatalogueTest, TheCatalogueIsReusedAndFollowsTheFileList) {
    writeBitmap("pics/p.bmp", pattern(8, 8));
    writeBitmap("pics/q.bmp", pattern(9, 9));
    writeBitmap("other/o.bmp", pattern(10, 3));
    startProgram();
    // Selecting the second file before the switch leaves File1 on something other than its first
    // row, so the catalogue starts from a real choice in the file view.
    runHandler([] { form3().File1.setListIndex(1); });  // q.bmp

    check(true);
    ASSERT_EQ(entries(), (Names{"o.bmp\t\t2", "p.bmp\t\t3", "q.bmp\t\t3"}));
    // Choosing this entry also moves Dir1 and File1 to c:\other. That is why the file view, once
    // it is back, stands on o.bmp and not on q.bmp, which was selected before the switch.
    runHandler([] { form3().List1.setListIndex(0); });  // o.bmp in c:\other
    ASSERT_EQ(form3().Picture1.clientPixels(), QSize(10, 3));

    // Back to the file view: the last catalogue picture is selected there.
    check(false);
    EXPECT_TRUE(form3().File1.Visible() && form3().File1.Enabled());
    EXPECT_FALSE(form3().List1.Visible() || form3().List1.Enabled());
    EXPECT_FALSE(form3().Command2.Visible());
    EXPECT_TRUE(form3().Dir1.Enabled());
    EXPECT_EQ(form3().Dir1.ForeColor(), qRgb(0, 0, 0));
    EXPECT_EQ(form3().File1.Path(), "c:\\other");
    EXPECT_EQ(form3().File1.FileName(), "o.bmp");

    // Checked again: no second walk; the entry of File1's file is selected.
    runHandler([] { form3().Dir1.setPath("c:\\pics"); });
    runHandler([] { form3().File1.setListIndex(0); });  // p.bmp
    // The counts are emptied after the folder change, so they hold only what the second
    // check(true) reads. A walk has to begin by reading the root, and a count of 0 there shows
    // that none took place.
    host_->directoryReads.clear();
    check(true);
    EXPECT_EQ(readsOf(driveC_), 0) << "the drive was walked again";
    EXPECT_EQ(form3().List1.Text(), "p.bmp\t\t3");
    EXPECT_EQ(form3().Picture1.clientPixels(), QSize(8, 8));
}

TEST_F(CatalogueTest, RefreshListIsEnabledOnlyByComingBack) {
    writeBitmap("pics/p.bmp", pattern(8, 8));
    startProgram();
    host_->active = form3().window();
    // This tick lets the program note that its own window is active. The later ticks are judged
    // against that state, since coming back means a change from inactive to active.
    runHandler([] { form3().Timer1_Timer(); });
    check(true);
    ASSERT_FALSE(form3().Command2.Enabled());

    runHandler([] { form3().Timer1_Timer(); });
    EXPECT_FALSE(form3().Command2.Enabled()) << "still in the program: nothing happens";
    host_->active = nullptr;  // another application
    // Leaving is noticed only by a tick, not when host_->active changes. A tick that finds the
    // program inactive records this and leaves the button disabled.
    runHandler([] { form3().Timer1_Timer(); });
    EXPECT_EQ(program().OwnWindowActive, False);
    EXPECT_FALSE(form3().Command2.Enabled());
    // The viewer counts as a window of the program just as the main form does, so returning to
    // either one enables the button.
    host_->active = form2().window();  // back, to the viewer
    writeBitmap("pics/new.bmp", pattern(3, 3));
    runHandler([] { form3().Timer1_Timer(); });
    EXPECT_EQ(program().OwnWindowActive, True);
    EXPECT_TRUE(form3().Command2.Enabled());

    // Coming back only allows a refresh; the click does the new walk. It picks up new.bmp, written
    // while the program was inactive, and disables the button again.
    runHandler([] { form3().Command2_Click(); });
    EXPECT_FALSE(form3().Command2.Enabled());
    EXPECT_EQ(entries(), (Names{"new.bmp\t\t2", "p.bmp\t\t2"}));
}

TEST_F(CatalogueTest, TheActivationCheckRestsUntilTheActiveWindowChanges) {
    host_->tellsActiveWindow = true;
    writeBitmap("pics/a.bmp", pattern(5, 5));
    host_->active = form3().window();
    startProgram();
    ASSERT_TRUE(host_->activeWindowChanged) << "the main window does not watch the active window";
    // Its first tick finds nothing to do and rests (waited for: a loaded
    // machine may let the 10 ms go by late).
    EXPECT_TRUE(QTest::qWaitFor([] { return form3().Timer1.parked(); }, 5000))
        << "nothing changed, yet Timer1 still ticks";
    EXPECT_EQ(form3().Timer1.Interval(), 10);

    // Away and back: each change wakes it, and its next tick acts.
    host_->active = nullptr;
    host_->activeWindowChanged();
    EXPECT_FALSE(form3().Timer1.parked());
    EXPECT_TRUE(QTest::qWaitFor([] { return program().OwnWindowActive == False; }, 5000)) << "the leave was not seen";
    EXPECT_TRUE(form3().Timer1.parked());
    const int before = readsOf(driveC_ / "pics");
    host_->active = form2().window();
    host_->activeWindowChanged();
    EXPECT_FALSE(form3().Timer1.parked());
    EXPECT_TRUE(QTest::qWaitFor([] { return program().OwnWindowActive == True; }, 5000)) << "the return was not seen";
    EXPECT_EQ(readsOf(driveC_ / "pics"), before + 1) << "coming back did not refresh File1";
    EXPECT_TRUE(form3().Timer1.parked());
}

TEST_F(CatalogueTest, ALeaveTheHostSawCountsThoughTheUserIsBackByTheNextTick) {
    writeBitmap("pics/a.bmp", pattern(5, 5));
    startProgram();
    host_->active = form3().window();
    runHandler([] { form3().Timer1_Timer(); });
    ASSERT_EQ(program().OwnWindowActive, True);
    const fs::path pics = driveC_ / "pics";

    // Away and back between two ticks (the user quick, or the program kept
    // from ticking by a busy machine): the main window is active at both,
    // and the host saw another application's in between.
    writeBitmap("pics/b.bmp", pattern(6, 6));
    host_->leftSinceAsked = true;
    const int before = readsOf(pics);
    runHandler([] { form3().Timer1_Timer(); });
    EXPECT_EQ(program().OwnWindowActive, False) << "the leave was missed";
    runHandler([] { form3().Timer1_Timer(); });
    EXPECT_EQ(program().OwnWindowActive, True);
    EXPECT_EQ(readsOf(pics), before + 1) << "coming back did not refresh File1";
    EXPECT_EQ(fileList(), (Names{"a.bmp", "b.bmp"}));

    // Counted once: the ticks after it find nothing to do.
    runHandler([] { form3().Timer1_Timer(); });
    runHandler([] { form3().Timer1_Timer(); });
    EXPECT_EQ(readsOf(pics), before + 1);
}

TEST_F(CatalogueTest, AMessageBoxOfTheProgramIsNoOtherApplication) {
    writeBitmap("pics/a.bmp", pattern(5, 5));
    writeText("pics/broken.bmp", "not a picture");
    startProgram();
    host_->active = form3().window();
    runHandler([] { form3().Timer1_Timer(); });
    // The user picks the broken file; its message box is the active window.
    QWidget box;
    // The box is neither of the program's forms, so the tick inside the hook sees a foreign active
    // window. If it were recorded as leaving, the tick after the box closes would be a return:
    // File1 would be refreshed, broken.bmp loaded again and a second box opened.
    host_->onMessageBox = [&](const MessageBoxRequest&) { host_->active = &box; runHandler([] { form3().Timer1_Timer(); }); };
    runHandler([] { form3().File1.setListIndex(1); });
    ASSERT_EQ(host_->messageBoxes.size(), 1u);
    host_->onMessageBox = nullptr;
    host_->active = form3().window();
    runHandler([] { form3().Timer1_Timer(); });
    EXPECT_EQ(host_->messageBoxes.size(), 1u) << "closing the box counted as coming back: the picture was loaded again";
    EXPECT_EQ(program().OwnWindowActive, True);
}

TEST_F(CatalogueTest, ComingBackReReadsTheFolderAndKeepsOrReplacesTheSelection) {
    writeBitmap("pics/a.bmp", pattern(5, 5));
    writeBitmap("pics/b.bmp", pattern(6, 6));
    startProgram();
    host_->active = form3().window();
    runHandler([] { form3().File1.setListIndex(1); });
    const fs::path pics = driveC_ / "pics";

    host_->active = nullptr;
    runHandler([] { form3().Timer1_Timer(); });
    writeBitmap("pics/c.bmp", pattern(7, 7));
    // The baseline comes after the tick that noticed the program leaving, so exactly one read is
    // left for the return.
    const int before = readsOf(pics);
    host_->active = form3().window();
    runHandler([] { form3().Timer1_Timer(); });
    EXPECT_EQ(readsOf(pics), before + 1) << "the folder is read again, once";
    EXPECT_EQ(fileList(), (Names{"a.bmp", "b.bmp", "c.bmp"}));
    // The selection is kept by file name through the new read. b.bmp is still selected although
    // the list has grown from two files to three.
    EXPECT_EQ(form3().File1.FileName(), "b.bmp");
    EXPECT_EQ(form3().Picture1.clientPixels(), QSize(6, 6));

    host_->active = nullptr;
    runHandler([] { form3().Timer1_Timer(); });
    // The selected file itself goes this time. The refresh cannot find b.bmp again and falls back
    // to the first row, whose 5 by 5 picture replaces the old preview.
    fs::remove(pics / "b.bmp");
    host_->active = form2().window();
    runHandler([] { form3().Timer1_Timer(); });
    EXPECT_EQ(form3().File1.FileName(), "a.bmp") << "the file went: the first one is selected";
    EXPECT_EQ(form3().Picture1.clientPixels(), QSize(5, 5));
}

// Names a real disk may hold that cannot be shown as they are: each picture
// is listed, in the file list and in the catalogue, with U+FFFD where its name
// cannot be shown, and a click previews that very file (each is of its own
// size); a folder of such a name is walked and followed like any other.
TEST_F(CatalogueTest, NamesThatCannotBeShownAsTheyAreAreListedAndPreviewedFromTheirOwnFiles) {
    const std::string fffd = "\xef\xbf\xbd";
    struct Row {
        std::string onDisk, shown;
        QSize size;
    };
    const Row rows[] = {
        {"pics/caf\xe9.bmp", "caf" + fffd + ".bmp", {3, 2}},
        {"pics/tab\there.bmp", "tab" + fffd + "here.bmp", {4, 2}},
        {"pics/new\nline.bmp", "new" + fffd + "line.bmp", {5, 2}},
        {"pics/cr\rhere.bmp", "cr" + fffd + "here.bmp", {6, 2}},
        {"pics/back\\slash.bmp", "back" + fffd + "slash.bmp", {7, 2}},
        {"pics/old\xe9\x1b/esc\x1b.bmp", "esc" + fffd + ".bmp", {8, 2}},
    };
    for (const Row& row : rows) writeBitmap(row.onDisk, pattern(row.size.width(), row.size.height()));
    startProgram();
    const std::string oldFolder = "c:\\pics\\old" + fffd + fffd;
    EXPECT_EQ(fileList(), (Names{"back" + fffd + "slash.bmp", "caf" + fffd + ".bmp", "cr" + fffd + "here.bmp",
                                 "new" + fffd + "line.bmp", "tab" + fffd + "here.bmp"}));
    for (int i = 0; i < 5; ++i) {
        runHandler([i] { form3().File1.setListIndex(i); });
        EXPECT_TRUE(host_->messageBoxes.empty()) << form3().File1.FileName() << ": " << host_->messageBoxes.front().text;
    }

    check(true);

    EXPECT_EQ(folders(), (Names{"c:\\", "c:\\pics", oldFolder}));
    Names expected;
    for (const Row& row : rows) expected.push_back(row.shown + "\t\t" + (row.shown.starts_with("esc") ? "3" : "2"));
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(entries(), expected);
    for (const Row& row : rows) {
        const int index = static_cast<int>(std::find(expected.begin(), expected.end(),
                                                     row.shown + "\t\t" + (row.shown.starts_with("esc") ? "3" : "2")) -
                                           expected.begin());
        runHandler([index] { form3().List1.setListIndex(index); });
        EXPECT_EQ(form3().Picture1.clientPixels(), row.size) << row.shown;
    }
    EXPECT_EQ(form3().Dir1.Path(), oldFolder) << "the folder list follows an entry into that folder";
    EXPECT_TRUE(host_->messageBoxes.empty()) << host_->messageBoxes.front().text;
}

TEST_F(CatalogueTest, AFolderReachedAgainThroughALinkIsWalkedOnce) {
    writeBitmap("a/x.bmp", pattern(4, 4));
    // Three links lead back to folders already known: one from a to itself, one from the root to
    // a, and one from a up to the root. A walk that told folders apart by path alone would go
    // round through loop and up without end.
    fs::create_directory_symlink(driveC_ / "a", driveC_ / "a" / "loop");
    fs::create_directory_symlink(driveC_ / "a", driveC_ / "b");
    fs::create_directory_symlink(driveC_, driveC_ / "a" / "up");
    startProgram();

    check(true);

    // The real folder a comes before b in name order, so it is reached first and keeps number 2.
    // The link b gets no number, and x.bmp is listed once.
    EXPECT_EQ(folders(), (Names{"c:\\", "c:\\a", "c:\\pics"}));
    EXPECT_EQ(entries(), Names{"x.bmp\t\t2"});
}

TEST_F(CatalogueTest, UnreadableFoldersAreSkippedSilently) {
    writeBitmap("a/x.bmp", pattern(4, 4));
    writeBitmap("locked/y.bmp", pattern(4, 4));
    writeBitmap("locked/inner/z.bmp", pattern(4, 4));
    host_->unreadableFolders.insert((driveC_ / "locked").string());
    startProgram();

    check(true);

    // A folder that cannot be read uses up no number: pics directly follows a as number 3. Since
    // locked is never opened, its subfolder inner is not found either.
    EXPECT_EQ(folders(), (Names{"c:\\", "c:\\a", "c:\\pics"}));
    EXPECT_EQ(entries(), Names{"x.bmp\t\t2"});
    EXPECT_TRUE(host_->messageBoxes.empty());
}

TEST_F(CatalogueTest, EveryFolderIsReadOnceInAWalk) {
    writeBitmap("a/x.bmp", pattern(4, 4));
    writeBitmap("a/b/y.bmp", pattern(4, 4));
    makeFolders("many", 25);
    startProgram();
    // The reads made by the start are dropped, so the counts below belong to the walk and the
    // preview after it.
    host_->directoryReads.clear();

    check(true);

    // The 30 are the root, its three subfolders a, many and pics, then a\b and the 25 folders
    // under many.
    ASSERT_EQ(program().FolderCount, 30);
    EXPECT_EQ(host_->directoryReads.size(), 30u);
    // The first entry (x.bmp) is previewed at the end, and the folder list
    // follows it into c:\a: that is one more read of that folder, shared by
    // the folder and file lists.
    for (const auto& [folder, reads] : host_->directoryReads)
        EXPECT_EQ(reads, folder == (driveC_ / "a").string() ? 2 : 1) << folder;
}

TEST_F(CatalogueTest, MoreThanTenThousandFolders) {
    makeFolders("many", 10050);
    writeBitmap("many/f10049/last.bmp", pattern(3, 2));
    startProgram();

    check(true);

    EXPECT_EQ(program().FolderCount, 10053);  // the root, many, pics and 10050 below
    // The root, many and pics take 1 to 3, so f00000 is 4 and f10049 is 4 + 10049 = 10053. The
    // number must survive at five digits, both in the entry's text and when the preview turns it
    // back into a folder.
    ASSERT_EQ(entries(), Names{"last.bmp\t\t10053"});
    EXPECT_EQ(folders().back(), "c:\\many\\f10049");
    EXPECT_EQ(form3().Picture1.clientPixels(), QSize(3, 2));
}

// A tree deeper than a path can reach (2,000 levels, a path of about 8,000
// bytes at the bottom): the walk goes on to its bottom, the picture there is
// listed under the last folder's number, and a click on it previews it and
// takes the folder list down to it.
TEST_F(CatalogueTest, ATreeDeeperThanAPathReachesIsWalkedToItsBottom) {
    writeBitmap("pics/p.bmp", pattern(6, 6));
    QFile written(QString::fromStdString(writeBitmap("bottom.bmp", pattern(5, 3)).string()));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const std::string bottom = written.readAll().toStdString();
    fs::remove(driveC_ / "bottom.bmp");
    const int deepest = makeDeepChain(driveC_ / "deep", "lvl", 2000);
    ASSERT_GE(deepest, 0);
    ASSERT_TRUE(writeFileAt(deepest, "Bottom.BMP", bottom));
    ::close(deepest);
    startProgram();

    check(true);

    ASSERT_EQ(program().FolderCount, 2003) << "the walk stopped at " << folders().back().size() << " characters";
    EXPECT_GT(folders().back().size(), 8000u);
    ASSERT_EQ(entries(), (Names{"bottom.bmp\t\t2003", "p.bmp\t\t3"}));
    EXPECT_EQ(form3().Picture1.clientPixels(), QSize(5, 3)) << "the picture at the bottom was not previewed";
    EXPECT_EQ(form3().Dir1.Path(), folders().back());
    EXPECT_EQ(form3().File1.ListCount(), 1);
    EXPECT_TRUE(host_->messageBoxes.empty()) << host_->messageBoxes.front().text;
}

TEST_F(CatalogueTest, ADriveChangeDuringTheWalkEndsItAndTheNewDriveIsWalkedOnce) {
    // Forty folders keep the walk busy long enough to reach a second yield, where the drive
    // changes. The only picture is in the last of them, so it would show if the c: walk ran on.
    makeFolders("many", 40);
    writeBitmap("many/f00039/c-only.bmp", pattern(3, 2));
    const fs::path d = root_ / "d";
    // The part after the or runs only if the first write fails; it makes the folder and writes
    // again. Either way d exists afterwards, which the next write needs.
    ASSERT_TRUE(picture::writeBitmapFile(pattern(4, 3), d / "one" / "d1.bmp").ok() ||
                (fs::create_directories(d / "one"), picture::writeBitmapFile(pattern(4, 3), d / "one" / "d1.bmp").ok()));
    ASSERT_TRUE(picture::writeBitmapFile(pattern(5, 3), d / "d0.bmp").ok());
    addDrives("d=" + d.string());
    startProgram();
    int yields = 0;
    atEachYield([&] {
        if (++yields < 2) return false;
        // The drive is changed from inside the running walk. That walk has to drop its own results
        // and give way to one of d:, and check(true) below comes back after both are settled.
        chooseDrive('d');
        return true;
    });

    check(true);

    // The numbers begin again at 1 for the new drive, with no c: folder left in front of them.
    // Each d: picture appears once, so the two walks did not both fill the list.
    EXPECT_EQ(folders(), (Names{"d:\\", "d:\\one"}));
    EXPECT_EQ(entries(), (Names{"d0.bmp\t\t1", "d1.bmp\t\t2"}));
    EXPECT_EQ(program().LastDrive, form3().Drive1.Drive());
    EXPECT_EQ(form3().ShowAllFiles.Caption(), "Show all usable images on D");
    EXPECT_FALSE(form3().Label1.Visible());
    EXPECT_TRUE(form3().Command2.Visible());
    EXPECT_EQ(form3().Picture1.clientPixels(), QSize(5, 3));
}

TEST_F(CatalogueTest, LeavingTheCatalogueAndChangingDriveEndsTheWalk) {
    makeFolders("many", 40);
    const fs::path d = root_ / "d";
    fs::create_directories(d);
    addDrives("d=" + d.string());
    writeBitmap("pics/p.bmp", pattern(6, 6));
    startProgram();
    int yields = 0;
    atEachYield([&] {
        if (++yields < 2) return false;
        // The catalogue is left first and the drive changed second, so no walk of d: is wanted.
        // The interrupted walk must also not finish as usual, which would show Command2 and the
        // catalogue over the file view.
        check(false);
        chooseDrive('d');
        return true;
    });

    check(true);

    EXPECT_TRUE(entries().empty()) << "nothing of c: was listed after the change";
    EXPECT_FALSE(form3().Label1.Visible());
    EXPECT_FALSE(form3().Command2.Visible()) << "the file view has no Refresh List";
    EXPECT_TRUE(form3().File1.Visible());
}

// Unticking the box during a walk ends the walk as a change of drive does:
// the file view it brings back is usable at once (the folder list black and
// enabled, a click opens a folder), and no part of a catalogue is left to be
// taken for the whole when the box is ticked again.
TEST_F(CatalogueTest, UntickingDuringTheWalkEndsItAndLeavesTheFileViewUsable) {
    makeFolders("many", 40);
    writeBitmap("many/f00039/inner/late.bmp", pattern(3, 2));  // numbered last, 44
    writeBitmap("pics/p.bmp", pattern(6, 6));
    startProgram();
    int yields = 0;
    atEachYield([&] {
        if (++yields < 2) return false;
        check(false);
        return true;
    });

    check(true);

    EXPECT_LT(program().FolderCount, 44) << "the walk went on to the end";
    EXPECT_TRUE(entries().empty()) << "a part of the catalogue was kept";
    EXPECT_TRUE(form3().File1.Visible() && form3().File1.Enabled());
    EXPECT_FALSE(form3().List1.Visible() || form3().List1.Enabled());
    EXPECT_TRUE(form3().Dir1.Enabled()) << "the folder list was left disabled";
    EXPECT_EQ(form3().Dir1.ForeColor(), qRgb(0, 0, 0));
    EXPECT_FALSE(form3().Command2.Visible());
    EXPECT_FALSE(form3().Label1.Visible());
    runHandler([] { form3().Dir1.setPath("c:\\"); });
    clickRow(form3().Dir1.view(), dirRow("c:\\many"));
    EXPECT_EQ(form3().File1.Path(), "c:\\many") << "a click in the folder list opened nothing";

    check(true);
    EXPECT_EQ(program().FolderCount, 44);
    EXPECT_EQ(entries(), (Names{"late.bmp\t\t44", "p.bmp\t\t3"}));
    EXPECT_FALSE(form3().Dir1.Enabled());
}

// Unticked and ticked again before the walk noticed: the walk gives way to a
// new one, and the catalogue view ends as a walk from a single tick does.
TEST_F(CatalogueTest, TickedAgainDuringTheWalkItPutAwayTheDriveIsWalkedWhole) {
    makeFolders("many", 40);
    writeBitmap("many/f00039/inner/late.bmp", pattern(3, 2));  // numbered last, 44
    writeBitmap("pics/p.bmp", pattern(6, 6));                  // listed before the yield
    startProgram();
    int yields = 0;
    atEachYield([&] {
        if (++yields < 2) return false;
        check(false);
        check(true);
        return true;
    });

    check(true);

    EXPECT_EQ(program().FolderCount, 44);
    EXPECT_EQ(entries(), (Names{"late.bmp\t\t44", "p.bmp\t\t3"}));
    EXPECT_FALSE(form3().File1.Visible());
    EXPECT_TRUE(form3().List1.Visible() && form3().List1.Enabled());
    EXPECT_FALSE(form3().Dir1.Enabled());
    EXPECT_EQ(form3().Dir1.ForeColor(), qRgb(128, 128, 128));
    EXPECT_TRUE(form3().Command2.Visible());
    EXPECT_FALSE(form3().Command2.Enabled());
    EXPECT_EQ(form3().Picture1.clientPixels(), QSize(3, 2)) << "the first entry is previewed";
}

// The catalogue shows what the walk has found while the walk goes on, and
// catches up whole at its end: the view is not left behind until the last
// folder, nor rebuilt at every yield. (The pause stands for the time a walk
// of a large drive takes between two catch-ups.)
TEST_F(CatalogueTest, TheListShowsEntriesWhileTheWalkFillsIt) {
    makeFolders("many", 60);
    // One picture below every tenth folder: found as the walk opens them.
    for (int i = 0; i < 6; ++i) writeBitmap("many/f000" + std::to_string(i) + "0/sub/p" + std::to_string(i) + ".bmp", pattern(2, 2));
    startProgram();
    const QAbstractItemModel* model = form3().List1.view()->model();
    int shownDuring = 0, yields = 0;
    bool paused = false;
    atEachYield([&] {
        if (!form3().Label1.Visible()) return false;  // no walk: nothing to see
        ++yields;
        if (!paused && form3().List1.ListCount() > 0) {
            QThread::msleep(200);
            paused = true;
        } else if (paused) {
            shownDuring = std::max(shownDuring, model->rowCount());
        }
        return false;
    });

    check(true);

    EXPECT_GT(shownDuring, 0) << "the list showed nothing until the walk ended (" << yields << " yields)";
    EXPECT_LT(shownDuring, 6) << "the walk ended before a yield";
    EXPECT_EQ(model->rowCount(), 6);
    EXPECT_EQ(form3().List1.ListCount(), 6);
}

TEST_F(CatalogueTest, ExitDuringTheWalkEndsEverything) {
    makeFolders("many", 40);
    writeBitmap("many/f00039/late.bmp", pattern(3, 2));
    writeBitmap("pics/p.bmp", pattern(6, 6));
    startProgram();
    // Remembered before the walk, because a completed walk would preview its first entry and
    // change the size.
    const QSize previewed = form3().Picture1.clientPixels();
    int yields = 0;
    atEachYield([&] {
        if (++yields < 2) return false;
        runHandler([] { form3().Command3_Click(); });
        return true;
    });

    check(true);

    EXPECT_EQ(host_->ends, 1);
    EXPECT_LT(program().FolderCount, 44) << "the walk went on after the end";
    EXPECT_EQ(form3().Picture1.clientPixels(), previewed) << "something was previewed after the end";
}

TEST_F(CatalogueTest, ClearListBoxEmptiesAndPutsEverythingBack) {
    startProgram();
    form3().List1.AddItem("x\t\t1");
    form3().List1.AddItem("y\t\t1");
    form3().TileChecked.SetFocus();
    QCoreApplication::processEvents();
    QWidget* focused = QApplication::focusWidget();
    // The list starts hidden, so finding it hidden afterwards shows that its earlier state was
    // restored and not just switched on.
    ASSERT_FALSE(form3().List1.Visible());

    ClearListBox(form3().List1);

    EXPECT_EQ(form3().List1.ListCount(), 0);
    EXPECT_FALSE(form3().List1.Visible());
    EXPECT_FALSE(form3().List1.Enabled());
    EXPECT_EQ(QApplication::focusWidget(), focused);
}

struct FindCase {
    const char* name;
    Names list;
    std::string text;
    int found;
};

TEST_F(CatalogueTest, FindListEntrySearchesInTheListsOwnOrder) {
    startProgram();
    const FindCase cases[] = {
        {"empty list", {}, "a", -1},
        {"one entry, found", {"a"}, "a", 0},
        {"one entry, absent", {"a"}, "b", -1},
        {"the first", {"a", "b", "c", "d"}, "a", 0},
        {"the last (of four: the classic search missed it)", {"a", "b", "c", "d"}, "d", 3},
        {"the last of two", {"a", "b"}, "b", 1},
        {"absent in the middle", {"a", "c", "e"}, "d", -1},
        {"past every entry", {"a", "b"}, "z", -1},
        {"before every entry", {"b", "c"}, "a", -1},
        {"the empty text", {"a", "b"}, "", -1},
        {"code-point order", {"sky.bmp\t\t2", "zebra.bmp\t\t1", "éclair.bmp\t\t1"}, "éclair.bmp\t\t1", 2},
    };
    // The form's own Click is set aside while each case puts in a counter. It is put back before
    // the loop over lengths, whose searches raise Click too, as the counter refers to a variable
    // that ends with its case.
    const auto click = form3().List1.Click;
    for (const auto& c : cases) {
        runHandler([] { ClearListBox(form3().List1); });
        ASSERT_EQ(form3().List1.ListCount(), 0) << c.name;
        for (const auto& e : c.list) form3().List1.AddItem(e);
        int clicks = 0;
        form3().List1.Click = [&] { ++clicks; };
        // A hit returns the row, selects it and raises Click once. A miss returns -1, leaves
        // nothing selected and raises no Click.
        EXPECT_EQ(FindListEntry(form3().List1, c.text), c.found) << c.name;
        EXPECT_EQ(form3().List1.ListIndex(), c.found) << c.name << ": the selection";
        EXPECT_EQ(clicks, c.found >= 0 ? 1 : 0) << c.name << ": Click raised";
    }
    form3().List1.Click = click;
    // Every entry of lists of every length up to 17 is found: the middle
    // is rounded half to even, and no entry is out of the search's reach.
    for (int n = 1; n <= 17; ++n) {
        runHandler([] { ClearListBox(form3().List1); });
        ASSERT_EQ(form3().List1.ListCount(), 0);
        // The entries are single letters in rising order, as the search needs: a list of 17 runs
        // from a to q.
        for (int k = 0; k < n; ++k) form3().List1.AddItem(std::string(1, static_cast<char>('a' + k)));
        for (int k = 0; k < n; ++k)
            EXPECT_EQ(FindListEntry(form3().List1, std::string(1, static_cast<char>('a' + k))), k) << n << " " << k;
    }
}

TEST_F(CatalogueTest, AStartAndAFolderChangeReadEachFolderOnce) {
    writeBitmap("pics/p.bmp", pattern(6, 6));
    fs::create_directories(driveC_ / "pics" / "sub");
    writeBitmap("other/o.bmp", pattern(6, 6));
    startProgram();
    EXPECT_EQ(readsOf(driveC_ / "pics"), 1) << "Dir1, File1, Dir2 and File2 share one read";
    host_->directoryReads.clear();

    runHandler([] { form3().Dir1.setPath("c:\\other"); });

    // Comparing the whole map also shows that nothing else was read, neither the root nor the
    // folder being left.
    EXPECT_EQ(host_->directoryReads, (std::map<std::string, int>{{(driveC_ / "other").string(), 1}}));
    EXPECT_EQ(fileList(), Names{"o.bmp"});
}

// The start folder read ahead on its own thread is the start's only read of
// it: the lists, the first picture previewed (its name translated from the
// names the read told) and the folder list all take that one read, and they
// show what a start without it shows.
TEST_F(CatalogueTest, TheStartFolderReadAheadIsTheStartsOnlyReadOfIt) {
    writeBitmap("pics/B.BMP", pattern(9, 7));
    writeBitmap("pics/a.bmp", pattern(6, 6));
    fs::create_directories(driveC_ / "pics" / "sub");
    startProgram();
    const Names plainFiles = fileList();
    const QSize plainPreview = form3().Picture1.Picture().size();
    destroyWindows();
    resetProgramState();
    resetDriveMap();
    host_->directoryReads.clear();

    const StartFolderAhead ahead;
    startProgram();

    EXPECT_EQ(readsOf(driveC_ / "pics"), 1);
    EXPECT_EQ(fileList(), plainFiles);
    EXPECT_EQ(fileList(), (Names{"a.bmp", "b.bmp"}));
    EXPECT_EQ(form3().Picture1.Picture().size(), plainPreview);
    EXPECT_EQ(form3().Picture1.Picture().size(), QSize(6, 6));
    EXPECT_EQ(form3().Dir1.ListCount(), 1) << "the folder list shows sub";
}

// A read ahead that failed stands in for nothing: the lists' own read of the
// folder reports it as it always does. One of another folder drops it: the
// start folder's next read is a read of its own, which sees what was put
// there since; the dropped read's thread is done when its object ends.
TEST_F(CatalogueTest, AStartReadThatFailedOrWasDroppedStandsInForNothing) {
    host_->unreadableFolders.insert((driveC_ / "pics").string());
    {
        const StartFolderAhead ahead;
        const auto failed = readFolder("c:\\pics");
        ASSERT_FALSE(failed.ok());
        EXPECT_NE(failed.error().message.find("Permission denied"), std::string::npos) << failed.error().message;
        EXPECT_EQ(readsOf(driveC_ / "pics"), 2) << "the thread's read and the list's own";
    }
    host_->unreadableFolders.clear();
    host_->directoryReads.clear();

    writeBitmap("other/o.bmp", pattern(3, 3));
    {
        const StartFolderAhead ahead;
        const auto other = readFolder("c:\\other");
        ASSERT_TRUE(other.ok()) << other.error().message;
        EXPECT_EQ((*other)->files, Names{"o.bmp"});
        writeBitmap("pics/new.bmp", pattern(3, 3));
        const auto again = readFolder("c:\\pics");
        ASSERT_TRUE(again.ok()) << again.error().message;
        EXPECT_EQ((*again)->files, Names{"new.bmp"});
    }
    EXPECT_EQ(readsOf(driveC_ / "pics"), 2) << "the thread's read and the list's own";
}

}  // namespace
}  // namespace kestrelle::testing
