// SPDX-License-Identifier: GPL-3.0-or-later
// The drive, folder and file lists of the main window: how a choice flows
// from drive to folder to file, how an unreadable drive is refused, and what
// a drive change does to the catalogue list and the "Show all" caption.

#include "app/program.h"
#include "main_window/form3.h"
#include "tests/main_window/main_window_fixture.h"

#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

namespace kestrelle::testing {
namespace {

using forms::runHandler;

// Drives the main window's drive, folder and file lists and checks what follows from a choice: the
// files listed, the preview, the catalogue list and the caption that names the drive. The fixture
// sets up three drives, one of them unreadable, before startProgram is called. From there a test
// acts by clicks, keys or direct handler calls and reads the result from the form's controls.
// program().LastDrive holds the drive last accepted; it decides whether a change counts as new and
// where the list returns after a refusal.
class BrowserTest : public MainWindowTest {
protected:
    // c:\pics with two pictures of different sizes, and a readable d: with
    // one picture at its root and a folder d:\photos; e: has no folder.
    void SetUp() override {
        MainWindowTest::SetUp();
        // The pictures all differ in size, so the size of the preview is enough to tell which file
        // was loaded.
        writeBitmap("pics/a.bmp", pattern(20, 10));
        writeBitmap("pics/b.bmp", pattern(31, 12));
        const auto d = root_ / "d";
        std::filesystem::create_directories(d / "photos");
        ASSERT_TRUE(picture::writeBitmapFile(pattern(9, 7), d / "root.bmp").ok());
        ASSERT_TRUE(picture::writeBitmapFile(pattern(5, 4), d / "photos" / "p.bmp").ok());
        // The folder behind e: is never created, which makes it the drive that is not ready.
        addDrives("d=" + d.string() + ";e=" + (root_ / "no-such-media").string());
    }

    // Fills the catalogue list the way a previous drive would have left it.
    static void fillCatalogue() {
        form3().List1.AddItem("x.bmp\t\t1");
        form3().List1.AddItem("y.bmp\t\t1");
    }
};

TEST_F(BrowserTest, StartingOnAnotherDriveNamesItInTheCatalogueOption) {
    // Set before the start, because the program takes its first drive and folder from the working
    // folder.
    host_->workingDir = root_ / "d" / "photos";
    startProgram();
    EXPECT_EQ(form3().Dir1.Path(), "d:\\photos");
    EXPECT_EQ(form3().ShowAllFiles.Caption(), "Show all usable images on D");
    EXPECT_EQ(program().LastDrive, form3().Drive1.Drive());
}

TEST_F(BrowserTest, ChoosingTheDriveAlreadyAcceptedChangesNothing) {
    startProgram();
    fillCatalogue();
    // A caption whose letter no drive has, so a rewrite would show.
    form3().ShowAllFiles.setCaption("Show all usable images on Q");
    // The folder is moved away from c:\pics, where the program started, so that reopening the
    // drive would show as a jump back.
    runHandler([] { form3().Dir1.setPath("c:\\"); });
    // This is the condition under test: the drive shown is already the accepted one, so the
    // handler must leave everything as it is.
    ASSERT_EQ(program().LastDrive, form3().Drive1.Drive());

    runHandler([] { form3().Drive1_Change(); });

    EXPECT_TRUE(host_->messageBoxes.empty());
    EXPECT_EQ(form3().List1.ListCount(), 2);
    EXPECT_EQ(form3().ShowAllFiles.Caption(), "Show all usable images on Q");
    // The folder list was not sent back to the drive's current folder.
    EXPECT_EQ(form3().Dir1.Path(), "c:\\");
}

TEST_F(BrowserTest, ADriveThatIsNotReadyIsRefusedAndTheListsStepBack) {
    startProgram();
    fillCatalogue();
    const std::string cText = form3().Drive1.Drive();
    const std::string caption = form3().ShowAllFiles.Caption();
    const auto filesBefore = fileList();
    // The entry's full text is taken from the list, since the message repeats it as shown.
    const std::string eText = form3().Drive1.List(driveIndex('e'));
    std::string driveDuringMessage;
    // Runs while the message is up, which is the only time the refused drive can be observed: by
    // the time chooseDrive returns, the list has stepped back.
    host_->onMessageBox = [&](const MessageBoxRequest&) {
        driveDuringMessage = form3().Drive1.Drive();
    };

    chooseDrive('e');

    // Asserted, not just expected, because the next lines index into the list of messages.
    ASSERT_EQ(host_->messageBoxes.size(), 1u);
    EXPECT_EQ(host_->messageBoxes[0].text, "Error reading drive " + eText);
    EXPECT_EQ(host_->messageBoxes[0].caption, kApplicationTitle);
    EXPECT_EQ(host_->messageBoxes[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(host_->messageBoxes[0].icon, MessageIcon::None);
    // The message names the refused drive while the list still shows it.
    EXPECT_EQ(driveDuringMessage, eText);
    EXPECT_EQ(form3().Drive1.Drive(), cText);
    // The combo box on screen is compared as well as the control's property, so the two cannot
    // drift apart unnoticed.
    EXPECT_EQ(qobject_cast<QComboBox*>(form3().Drive1.widget())->currentText().toStdString(), cText);
    EXPECT_EQ(program().LastDrive, cText);
    EXPECT_EQ(form3().Dir1.Path(), "c:\\pics");
    EXPECT_EQ(form3().File1.Path(), "c:\\pics");
    EXPECT_EQ(fileList(), filesBefore);
    EXPECT_EQ(form3().List1.ListCount(), 2);
    EXPECT_EQ(form3().ShowAllFiles.Caption(), caption);
}

TEST_F(BrowserTest, AReadableDriveIsOpenedAndEmptiesTheCatalogue) {
    startProgram();
    fillCatalogue();
    const std::string caption = form3().ShowAllFiles.Caption();
    // The caption ends in the drive letter, and the comparison after the change relies on
    // replacing just that last character.
    ASSERT_EQ(caption.back(), 'C');

    chooseDrive('d');

    EXPECT_TRUE(host_->messageBoxes.empty());
    EXPECT_EQ(program().LastDrive, form3().Drive1.Drive());
    EXPECT_EQ(form3().Drive1.Drive().front(), 'd');
    EXPECT_EQ(form3().Dir1.Path(), "d:\\");
    EXPECT_EQ(form3().File1.Path(), "d:\\");
    EXPECT_EQ(fileList(), std::vector<std::string>{"root.bmp"});
    EXPECT_EQ(form3().List1.ListCount(), 0);
    EXPECT_EQ(form3().ShowAllFiles.Caption(), caption.substr(0, caption.size() - 1) + "D");

    // A file at the drive's root previews from the root's path.
    clickRow(form3().File1.view(), fileRow("root.bmp"));
    EXPECT_EQ(form3().Picture1.Picture().size(), QSize(9, 7));
    EXPECT_TRUE(host_->messageBoxes.empty());
}

TEST_F(BrowserTest, ADriveReopensOnTheFolderItWasLeftIn) {
    startProgram();
    chooseDrive('d');
    // Leaves d: in a folder other than its root, so coming back there cannot be mistaken for the
    // default.
    runHandler([] { form3().Dir1.setPath("d:\\photos"); });
    chooseDrive('c');
    // c: too has kept its own folder, so the current folder is remembered for each drive
    // separately.
    EXPECT_EQ(form3().Dir1.Path(), "c:\\pics");

    chooseDrive('d');

    EXPECT_EQ(form3().Dir1.Path(), "d:\\photos");
    EXPECT_EQ(fileList(), std::vector<std::string>{"p.bmp"});
}

TEST_F(BrowserTest, TheKeyboardInTheDriveListGoesThroughTheSameChecks) {
    startProgram();
    const std::string dText = form3().Drive1.List(driveIndex('d'));
    QWidget* drives = form3().Drive1.widget();
    // Keyboard focus is only given inside an active window, so the activation has to be processed
    // first.
    form3().window()->activateWindow();
    QCoreApplication::processEvents();
    // The focus is put elsewhere so that the next setFocus really enters the drive list and raises
    // its focus event.
    form3().File1.view()->setFocus(Qt::TabFocusReason);
    // Entering the drive list notes the drive it shows.
    program().LastDrive = "stale";
    drives->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    ASSERT_TRUE(drives->hasFocus());
    EXPECT_EQ(program().LastDrive, form3().Drive1.Drive());

    // The drives stand in the order c:, d:, e:, so each press moves to the next one.
    QTest::keyClick(drives, Qt::Key_Down);  // d:, readable
    QCoreApplication::processEvents();
    EXPECT_EQ(form3().Drive1.Drive(), dText);
    EXPECT_EQ(form3().Dir1.Path(), "d:\\");
    EXPECT_TRUE(host_->messageBoxes.empty());

    QTest::keyClick(drives, Qt::Key_Down);  // e:, not ready: back to d:
    QCoreApplication::processEvents();
    ASSERT_EQ(host_->messageBoxes.size(), 1u);
    // Only the start of the text is compared, because more may follow the drive letter in the
    // entry.
    EXPECT_EQ(host_->messageBoxes[0].text.rfind("Error reading drive e:", 0), 0u);
    EXPECT_EQ(form3().Drive1.Drive(), dText);
    // The list returns to the drive accepted last, d:, and not to c:, where the program started.
    EXPECT_EQ(program().LastDrive, dText);
    EXPECT_EQ(form3().Dir1.Path(), "d:\\");
}

TEST_F(BrowserTest, OneClickOnAFolderOpensIt) {
    writeBitmap("pics/sub/s.bmp", pattern(3, 3));
    writeBitmap("top.bmp", pattern(3, 3));
    startProgram();
    struct Row { const char* name; const char* folder; std::vector<std::string> files; };
    // The order of the rows matters: each click starts from the folder opened by the one before,
    // so c:\pics is an ancestor only once c:\pics\sub is open.
    const Row rows[] = {
        {"subfolder", "c:\\pics\\sub", {"s.bmp"}},
        {"ancestor", "c:\\pics", {"a.bmp", "b.bmp"}},
        {"root", "c:\\", {"top.bmp"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The row number is looked up anew each time, since opening a folder changes what the list
        // contains.
        clickRow(form3().Dir1.view(), dirRow(row.folder));
        EXPECT_EQ(form3().Dir1.Path(), row.folder);
        EXPECT_EQ(form3().File1.Path(), row.folder);
        EXPECT_EQ(fileList(), row.files);
    }
    EXPECT_TRUE(host_->messageBoxes.empty());
}

TEST_F(BrowserTest, AFolderThatVanishedLeavesBothListsWhereTheyWere) {
    std::filesystem::create_directories(driveC_ / "pics" / "gone");
    startProgram();
    // The row is found while the folder still exists. Deleting the folder afterwards leaves an
    // entry in the list that leads nowhere.
    const int row = dirRow("c:\\pics\\gone");
    std::filesystem::remove_all(driveC_ / "pics" / "gone");

    clickRow(form3().Dir1.view(), row);

    EXPECT_EQ(form3().Dir1.Path(), "c:\\pics");
    // The highlight is back on the open folder, not on the one that failed.
    EXPECT_EQ(form3().Dir1.ListIndex(), -1);
    EXPECT_EQ(form3().File1.Path(), "c:\\pics");
    EXPECT_EQ(fileList(), (std::vector<std::string>{"a.bmp", "b.bmp"}));
    EXPECT_TRUE(host_->messageBoxes.empty());

    // Once the folder is back, the same entry opens it.
    writeBitmap("pics/gone/g.bmp", pattern(3, 3));
    clickRow(form3().Dir1.view(), row);
    EXPECT_EQ(form3().Dir1.Path(), "c:\\pics\\gone");
    EXPECT_EQ(fileList(), std::vector<std::string>{"g.bmp"});
}

TEST_F(BrowserTest, AClickOnAFilePreviewsIt) {
    startProgram();
    // The first file is previewed at the start, so the different size after the click shows that
    // the click loaded a new picture.
    ASSERT_EQ(form3().Picture1.Picture().size(), QSize(20, 10));

    clickRow(form3().File1.view(), fileRow("b.bmp"));

    EXPECT_EQ(form3().File1.FileName(), "b.bmp");
    EXPECT_EQ(form3().Picture1.Picture().size(), QSize(31, 12));
    EXPECT_TRUE(host_->messageBoxes.empty());
}

TEST_F(BrowserTest, ADoubleClickPreviewsOnceBeforeTheHandOff) {
    startProgram();
    int clicks = 0;
    QSize previewAtDoubleClick;
    std::string fileAtDoubleClick;
    // The original handlers are copied before they are replaced. The wrappers call these copies;
    // calling through the control would make them call themselves.
    auto click = form3().File1.Click;
    auto doubleClick = form3().File1.DblClick;
    form3().File1.Click = [&] {
        ++clicks;
        click();
    };
    form3().File1.DblClick = [&] {
        // Noted before the original double-click handler runs, so the values show what the first
        // click alone had done.
        previewAtDoubleClick = form3().Picture1.Picture().size();
        fileAtDoubleClick = form3().File1.FileName();
        doubleClick();
    };

    // A double click as the window system delivers it: a click, then the
    // second press that it reports as a double click.
    QWidget* viewport = form3().File1.view()->viewport();
    const QPoint b = rowCentre(form3().File1.view(), fileRow("b.bmp"));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, b);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, b);
    // Lets work that was queued for the event loop run before the results are read.
    QTest::qWait(0);

    EXPECT_EQ(fileAtDoubleClick, "b.bmp");
    EXPECT_EQ(previewAtDoubleClick, QSize(31, 12));
    // The second press must not count as another click, or the picture would be loaded twice.
    EXPECT_EQ(clicks, 1);
}

TEST_F(BrowserTest, KeyboardSelectionPreviewsLikeAClick) {
    // With a third file the list is a, b, c, so moving by one row and jumping to the end give
    // different results.
    writeBitmap("pics/c.bmp", pattern(8, 6));
    startProgram();
    ASSERT_EQ(form3().File1.ListIndex(), 0);
    struct Step { const char* name; int key; int index; QSize size; };
    // Each step goes on from the row where the last one ended: "up" goes from 2 to 1, and typing B
    // moves from the last row back to b.bmp.
    const Step steps[] = {
        {"down", Qt::Key_Down, 1, {31, 12}},
        {"down again", Qt::Key_Down, 2, {8, 6}},
        {"up", Qt::Key_Up, 1, {31, 12}},
        {"home", Qt::Key_Home, 0, {20, 10}},
        {"end", Qt::Key_End, 2, {8, 6}},
        {"type-ahead", Qt::Key_B, 1, {31, 12}},
    };
    QListView* view = form3().File1.view();
    view->setFocus();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        QTest::keyClick(view, static_cast<Qt::Key>(step.key));
        QCoreApplication::processEvents();
        EXPECT_EQ(form3().File1.ListIndex(), step.index);
        EXPECT_EQ(form3().Picture1.Picture().size(), step.size);
    }
}

TEST_F(BrowserTest, TheFileListShowsOnlyTheFourKindsInLowerCaseAndCodePointOrder) {
    // The names mix upper and lower case and include near misses: "g.bmp.txt" ends in another
    // extension, and "bmp" has none at all. "e.dib" and "f.png" are pictures by name but not of
    // the listed kinds.
    for (const char* name : {"A.BMP", "b.Ico", "C.WMF", "d.rle", "e.dib", "f.png", "g.bmp.txt", "_h.bmp",
                             "Zeta.bmp", "~x.ico", "bmp"})
        writeText(std::string("mixed/") + name, "not really a picture");
    startProgram();

    runHandler([] { form3().Dir1.setPath("c:\\mixed"); });

    // The order is that of the lower-case names: "_" comes before "a" and "~" after "z". Sorted by
    // their original spelling, "Zeta.bmp" would come before "_h.bmp".
    EXPECT_EQ(fileList(), (std::vector<std::string>{"_h.bmp", "a.bmp", "b.ico", "c.wmf", "d.rle", "zeta.bmp",
                                                    "~x.ico"}));
}

TEST_F(BrowserTest, TheFolderListShowsTheWayDownAndTheSubfoldersInOrder) {
    for (const char* name : {"Beta", "alpha", "_x", "Zulu"})
        std::filesystem::create_directories(driveC_ / "pics" / "deep" / name);
    startProgram();

    // The path is given in another case than the folder on disk, and must still be found and
    // reported in lower case.
    runHandler([] { form3().Dir1.setPath("C:\\PICS\\Deep"); });

    const auto& dir1 = form3().Dir1;
    EXPECT_EQ(dir1.Path(), "c:\\pics\\deep");
    // Negative indexes run upwards from the open folder at -1 to the drive's root. This folder
    // lies two levels below the root, so the root is at -3.
    EXPECT_EQ(dir1.List(-3), "c:\\");
    EXPECT_EQ(dir1.List(-2), "c:\\pics");
    EXPECT_EQ(dir1.List(-1), "c:\\pics\\deep");
    std::vector<std::string> subfolders;
    // ListCount covers only the subfolders, which start at index 0; the way down from the root is
    // not included.
    for (int i = 0; i < dir1.ListCount(); ++i) subfolders.push_back(dir1.List(i));
    EXPECT_EQ(subfolders, (std::vector<std::string>{"c:\\pics\\deep\\_x", "c:\\pics\\deep\\alpha",
                                                    "c:\\pics\\deep\\beta", "c:\\pics\\deep\\zulu"}));
}

}  // namespace
}  // namespace kestrelle::testing
