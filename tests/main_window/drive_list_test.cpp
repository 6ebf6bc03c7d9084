// SPDX-License-Identifier: GPL-3.0-or-later
// The drive list over the system's mounted volumes (a double of the storage
// list): volumes shown with their own labels, read again each time the list
// opens, a volume that does not answer refused when chosen.

#include "main_window/form3.h"
#include "platform/files/drive_map.h"
#include "tests/main_window/main_window_fixture.h"

#include <QComboBox>

#include <string>
#include <vector>

namespace kestrelle::testing {
namespace {

namespace fs = std::filesystem;
using forms::runHandler;

class DriveListTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The default drives: c: the home folder, the volumes, z: the root.
        host_->settings.erase("KESTRELLE_DRIVES");
        resetDriveMap();
        disk_ = root_ / "vol/disk";
        stick_ = root_ / "vol/stick";
        stale_ = root_ / "vol/stale";
        for (const fs::path& folder : {disk_, stick_, stale_}) fs::create_directories(folder);
        writeBitmap("../vol/stick/holiday.bmp", pattern(4, 4));
        host_->volumes = {{disk_, "DATA", "/dev/sdb1", "ext4"}};
    }

    static QComboBox* combo() { return qobject_cast<QComboBox*>(form3().Drive1.widget()); }

    // Opens the drop-down list as the user does, and closes it again.
    static void openList() {
        combo()->showPopup();
        QCoreApplication::processEvents();
        combo()->hidePopup();
    }

    static std::vector<std::string> shown() {
        std::vector<std::string> texts;
        for (int i = 0; i < combo()->count(); ++i) texts.push_back(combo()->itemText(i).toStdString());
        EXPECT_EQ(static_cast<int>(texts.size()), form3().Drive1.ListCount());
        return texts;
    }

    fs::path disk_, stick_, stale_;
};

TEST_F(DriveListTest, AVolumeMountedLaterAppearsWhenTheListOpens) {
    startProgram();
    ASSERT_EQ(shown(), (std::vector<std::string>{"c: [tester]", "d: [DATA]", "z:"}));

    // A stick is plugged in and a network share stops answering.
    host_->volumes.push_back({stick_, "USB STICK", "/dev/sdc1", "vfat"});
    host_->volumes.push_back({stale_, "", "server:/share", "nfs4", false});
    EXPECT_EQ(shown().size(), 3u) << "read again before the list opened";
    openList();
    EXPECT_EQ(shown(), (std::vector<std::string>{"c: [tester]", "d: [DATA]", "e: [stale]", "f: [USB STICK]",
                                                 "z:"}));
    EXPECT_EQ(form3().Drive1.Drive(), "c: [tester]");
    EXPECT_EQ(combo()->currentText().toStdString(), "c: [tester]");
    EXPECT_TRUE(host_->messageBoxes.empty());

    // The new drive opens in the folder list, its picture in the file list.
    chooseDrive('f');
    EXPECT_EQ(form3().Dir1.Path(), "f:\\");
    EXPECT_EQ(fileList(), (std::vector<std::string>{"holiday.bmp"}));
    EXPECT_EQ(program().LastDrive, "f: [USB STICK]");
    EXPECT_EQ(form3().ShowAllFiles.Caption().back(), 'F');

    // The share that does not answer is refused, though its folder is there.
    chooseDrive('e');
    ASSERT_EQ(host_->messageBoxes.size(), 1u);
    EXPECT_EQ(host_->messageBoxes[0].text, "Error reading drive e: [stale]");
    EXPECT_EQ(form3().Drive1.Drive(), "f: [USB STICK]");
    EXPECT_EQ(form3().Dir1.Path(), "f:\\");
}

TEST_F(DriveListTest, AVolumeTakenAwayGoesOnceTheListLeavesIt) {
    host_->volumes.push_back({stick_, "USB STICK", "/dev/sdc1", "vfat"});
    startProgram();
    chooseDrive('e');
    ASSERT_EQ(form3().Dir1.Path(), "e:\\");

    // The stick is pulled out while the list shows it: it stays, not ready.
    host_->volumes.pop_back();
    openList();
    EXPECT_EQ(shown(), (std::vector<std::string>{"c: [tester]", "d: [DATA]", "e: [USB STICK]", "z:"}));
    EXPECT_EQ(form3().Drive1.Drive(), "e: [USB STICK]");
    EXPECT_FALSE(driveMap().checkReady('e').ok());

    chooseDrive('d');
    EXPECT_EQ(form3().Dir1.Path(), "d:\\");
    openList();
    EXPECT_EQ(shown(), (std::vector<std::string>{"c: [tester]", "d: [DATA]", "z:"}));
    EXPECT_EQ(form3().Drive1.Drive(), "d: [DATA]");
    EXPECT_TRUE(host_->messageBoxes.empty());
}

// A stick pulled out while its drive is shown, whether the host tells at
// once or the program finds it when the user comes back to it: the lists
// are emptied while "Error reading drive" says so, once, and then show the
// drive shown before, as for a drive that cannot be read; the catalogue of
// the stick goes too, and the walk of that drive replaces it. The letter
// leaves the drive list when it next opens.
TEST_F(DriveListTest, AVolumeThatGoesWhileShownIsMetAsADriveThatCannotBeRead) {
    for (const bool told : {true, false}) {
        SCOPED_TRACE(told ? "told by the host" : "found on coming back");
        host_->tellsMounts = told;
        host_->volumes = {{disk_, "DATA", "/dev/sdb1", "ext4"}, {stick_, "USB STICK", "/dev/sdc1", "vfat"}};
        host_->messageBoxes.clear();
        writeBitmap("../vol/disk/data.bmp", pattern(5, 5));
        startProgram();
        host_->active = form3().window();
        runHandler([] { form3().Timer1_Timer(); });
        chooseDrive('d');
        chooseDrive('e');
        runHandler([] { form3().ShowAllFiles.setValue(1); });
        ASSERT_EQ(form3().List1.ListCount(), 1);
        ASSERT_EQ(form3().List1.List(0), "holiday.bmp\t\t1");

        host_->volumes.pop_back();
        int rowsDuringTheBox = -1;
        host_->onMessageBox = [&](const MessageBoxRequest&) {
            rowsDuringTheBox = form3().Dir1.rowCount() + form3().File1.ListCount() + form3().List1.ListCount();
            // Told again while the box is open: still one message.
            if (host_->mountsChanged) host_->mountsChanged();
        };
        if (told) {
            ASSERT_TRUE(host_->mountsChanged) << "the main window does not watch the mounts";
            host_->mountsChanged();
        } else {
            host_->active = nullptr;
            runHandler([] { form3().Timer1_Timer(); });
            host_->active = form3().window();
            runHandler([] { form3().Timer1_Timer(); });
        }
        host_->onMessageBox = nullptr;

        ASSERT_EQ(host_->messageBoxes.size(), 1u);
        EXPECT_EQ(host_->messageBoxes[0].text, "Error reading drive e: [USB STICK]");
        EXPECT_EQ(rowsDuringTheBox, 0) << "the lists still showed the stick";
        EXPECT_EQ(form3().Drive1.Drive(), "d: [DATA]");
        EXPECT_EQ(program().LastDrive, "d: [DATA]");
        EXPECT_EQ(form3().Dir1.Path(), "d:\\");
        EXPECT_EQ(form3().File1.Path(), "d:\\");
        EXPECT_EQ(form3().ShowAllFiles.Caption().back(), 'D');
        ASSERT_EQ(form3().List1.ListCount(), 1);
        EXPECT_EQ(form3().List1.List(0), "data.bmp\t\t1") << "the catalogue is the drive's taken back";
        if (told) host_->mountsChanged();
        EXPECT_EQ(host_->messageBoxes.size(), 1u);
        openList();
        EXPECT_EQ(shown(), (std::vector<std::string>{"c: [tester]", "d: [DATA]", "z:"}));

        destroyWindows();
        resetProgramState();
        resetDriveMap();
    }
}

}  // namespace
}  // namespace kestrelle::testing
