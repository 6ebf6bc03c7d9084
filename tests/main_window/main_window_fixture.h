// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers for the tests of the main window's browser and installation: extra
// drives beside c:, clicks on list rows as the user makes them, and a look
// at WIN.INI.

#include "main_window/form3.h"
#include "platform/files/drive_map.h"
#include "platform/forms/runtime.h"
#include "platform/kernel/profile.h"
#include "tests/support/program_fixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QListView>
#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

namespace kestrelle::testing {

class MainWindowTest : public ProgramTest {
protected:
    // Adds drives to the map before the program starts: "d=<folder>;...".
    void addDrives(const std::string& entries) {
        host_->settings["KESTRELLE_DRIVES"] += ";" + entries;
        resetDriveMap();
    }

    // The index of a drive in Drive1 by its letter, -1 when it is not listed.
    static int driveIndex(char letter) {
        const auto& drive1 = form3().Drive1;
        for (int i = 0; i < drive1.ListCount(); ++i)
            if (!drive1.List(i).empty() && drive1.List(i).front() == letter) return i;
        return -1;
    }

    // Chooses a drive in Drive1 as the user does: entering the list, then
    // picking the entry.
    static void chooseDrive(char letter) {
        const int index = driveIndex(letter);
        ASSERT_GE(index, 0) << "no drive " << letter;
        forms::runHandler([] { form3().Drive1_GotFocus(); });
        auto* combo = qobject_cast<QComboBox*>(form3().Drive1.widget());
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(index);
        QCoreApplication::processEvents();
    }

    // The centre of a row of a list control's view, in viewport coordinates.
    static QPoint rowCentre(QListView* view, int row) {
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        EXPECT_TRUE(rect.isValid()) << "row " << row << " is not shown";
        return rect.center();
    }

    static void clickRow(QListView* view, int row) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowCentre(view, row));
        QCoreApplication::processEvents();
    }

    // The row of Dir1 that shows a folder (full path).
    static int dirRow(const std::string& folder) {
        const auto& dir1 = form3().Dir1;
        for (int index = -dir1.rowCount(); index < dir1.ListCount(); ++index)
            if (dir1.List(index) == folder) return index + dir1.rowCount() - dir1.ListCount();
        ADD_FAILURE() << "Dir1 does not show " << folder;
        return -1;
    }

    static int fileRow(const std::string& name) {
        const auto& file1 = form3().File1;
        for (int i = 0; i < file1.ListCount(); ++i)
            if (file1.List(i) == name) return i;
        ADD_FAILURE() << "File1 does not list " << name;
        return -1;
    }

    static std::vector<std::string> fileList() {
        std::vector<std::string> names;
        for (int i = 0; i < form3().File1.ListCount(); ++i) names.push_back(form3().File1.List(i));
        return names;
    }

    std::filesystem::path winIni() const { return windows_ / "WIN.INI"; }
    std::string winIniValue(const char* section, const char* key) const {
        return iniString(winIni(), section, key, "<missing>");
    }
};

}  // namespace kestrelle::testing
