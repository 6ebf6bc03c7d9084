// SPDX-License-Identifier: GPL-3.0-or-later
// The click table of the list controls: which presses of the mouse, which
// keys and which assignments by the program raise Click (and DblClick), for
// a list box, a file list and a folder list, on the real widgets.

#include "platform/forms/dir_list_box.h"
#include "platform/forms/file_list_box.h"
#include "platform/forms/form.h"
#include "platform/forms/list_box.h"
#include "platform/forms/runtime.h"
#include "tests/files/temp_tree.h"

#include <QCoreApplication>
#include <QListView>
#include <QTest>

#include <functional>
#include <memory>
#include <ostream>

namespace kestrelle::testing {
namespace {

using forms::ListControl;

enum Kind { kListBox, kFileList, kFolderList, kKinds };
const char* const kKindNames[kKinds] = {"list box", "file list", "folder list"};

// What one action did to one list: Clicks and DblClicks raised, and the row
// highlighted afterwards.
struct Outcome {
    int clicks;
    int doubleClicks;
    int row;
    bool operator==(const Outcome&) const = default;
};
void PrintTo(const Outcome& o, std::ostream* os) {
    *os << "{clicks " << o.clicks << ", double clicks " << o.doubleClicks << ", row " << o.row << "}";
}

// Three lists side by side, each with the entries apple, berry, cherry (the
// folder list shows c:\ above its three subfolders), the first entry
// highlighted and nothing counted yet.
class ListClickTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"apple", "berry", "cherry"}) {
            tree_.dir(std::string("c/") + name);
            tree_.file(std::string("c/") + name + ".bmp", "BM");
        }
        host_->settings["KESTRELLE_DRIVES"] = "c=" + (tree_ / "c").string();
        host_->settings["HOME"] = (tree_ / "c").string();
        host_->workingDir = tree_ / "c";
        forms::resetRuntime("Lists");

        forms::FormDesign design;
        design.caption = "Lists";
        design.clientWidth = 9000;
        design.clientHeight = 3000;
        design.scaleMode = forms::kScalePixels;
        form_ = std::make_unique<forms::Form>("Lists", design);
        listBox_ = std::make_unique<forms::ListBox>(*form_, "List", forms::TwipsRect{0, 0, 2800, 2000}, 0, false);
        fileList_ = std::make_unique<forms::FileListBox>(*form_, "Files", forms::TwipsRect{3000, 0, 2800, 2000}, 1,
                                                         "*.bmp");
        folderList_ = std::make_unique<forms::DirListBox>(*form_, "Folders", forms::TwipsRect{6000, 0, 2800, 2000}, 2);
        for (const char* name : {"apple", "berry", "cherry"}) listBox_->AddItem(name);
        form_->Show();
        QCoreApplication::processEvents();
        ASSERT_EQ(folderList_->Path(), "c:\\");

        listBox_->setListIndex(0);
        fileList_->setListIndex(0);
        folderList_->setListIndex(-1);  // c:\, the open folder
        for (int k = 0; k < kKinds; ++k) {
            ListControl& list = control(static_cast<Kind>(k));
            list.Click = [this, k] { ++clicks_[k]; };
            list.DblClick = [this, k] { ++doubleClicks_[k]; };
        }
    }

    void TearDown() override {
        folderList_.reset();
        fileList_.reset();
        listBox_.reset();
        form_.reset();
        resetDriveMap();
    }

    ListControl& control(Kind k) const {
        if (k == kListBox) return *listBox_;
        if (k == kFileList) return *fileList_;
        return *folderList_;
    }

    Outcome outcome(Kind k) const {
        return {clicks_[k], doubleClicks_[k], control(k).view()->currentIndex().row()};
    }

    TempTree tree_;
    HostScope host_;
    std::unique_ptr<forms::Form> form_;
    std::unique_ptr<forms::ListBox> listBox_;
    std::unique_ptr<forms::FileListBox> fileList_;
    std::unique_ptr<forms::DirListBox> folderList_;
    int clicks_[kKinds] = {};
    int doubleClicks_[kKinds] = {};
};

QPoint rowCentre(QListView* view, int row) { return view->visualRect(view->model()->index(row, 0)).center(); }

void press(ListControl& list, int row, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(list.view()->viewport(), button, mods, rowCentre(list.view(), row));
}

void key(ListControl& list, Qt::Key k) {
    list.view()->setFocus();
    QTest::keyClick(list.view(), k);
}

// Assigns the selection index the list already has.
void assignSame(ListControl& list) {
    if (auto* l = dynamic_cast<forms::ListBox*>(&list)) l->setListIndex(l->ListIndex());
    else if (auto* f = dynamic_cast<forms::FileListBox*>(&list)) f->setListIndex(f->ListIndex());
    else if (auto* d = dynamic_cast<forms::DirListBox*>(&list)) d->setListIndex(d->ListIndex());
}

struct Action {
    const char* name;
    std::function<void(ListControl&)> act;
    // Per kind: list box, file list, folder list. Rows count from the top
    // (the folder list's row 0 is c:\, its apple is row 1).
    Outcome expected[kKinds];
};
void PrintTo(const Action& a, std::ostream* os) { *os << a.name; }

const Action kActions[] = {
    {"mouse on another entry", [](ListControl& l) { press(l, 2); }, {{1, 0, 2}, {1, 0, 2}, {1, 0, 2}}},
    {"mouse on the selected entry", [](ListControl& l) { press(l, 0); }, {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}},
    {"ctrl and mouse on the selected entry keep it selected",
     [](ListControl& l) { press(l, 0, Qt::LeftButton, Qt::ControlModifier); },
     {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}},
    {"right button on another entry", [](ListControl& l) { press(l, 2, Qt::RightButton); },
     {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    {"double click", [](ListControl& l) {
         press(l, 1);
         QTest::mouseDClick(l.view()->viewport(), Qt::LeftButton, {}, rowCentre(l.view(), 1));
     },
     {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}},
    {"down arrow", [](ListControl& l) { key(l, Qt::Key_Down); }, {{1, 0, 1}, {1, 0, 1}, {0, 0, 1}}},
    {"end", [](ListControl& l) { key(l, Qt::Key_End); }, {{1, 0, 2}, {1, 0, 2}, {0, 0, 3}}},
    {"page down", [](ListControl& l) { key(l, Qt::Key_PageDown); }, {{1, 0, 2}, {1, 0, 2}, {0, 0, 3}}},
    {"up arrow at the top moves nothing", [](ListControl& l) { key(l, Qt::Key_Up); },
     {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    {"type-ahead finds the entry by its first letter", [](ListControl& l) { key(l, Qt::Key_B); },
     {{1, 0, 1}, {1, 0, 1}, {0, 0, 2}}},
    {"enter", [](ListControl& l) { key(l, Qt::Key_Return); }, {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}},
    {"space", [](ListControl& l) { key(l, Qt::Key_Space); }, {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}},
    {"down then enter", [](ListControl& l) {
         key(l, Qt::Key_Down);
         key(l, Qt::Key_Enter);
     },
     {{1, 0, 1}, {1, 0, 1}, {1, 0, 1}}},
    {"the program assigns the selected index again", assignSame, {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}},
};

class ListClickTable : public ListClickTest, public ::testing::WithParamInterface<Action> {};

TEST_P(ListClickTable, RaisesClickAsAClassicList) {
    const Action& action = GetParam();
    for (int k = 0; k < kKinds; ++k) {
        SCOPED_TRACE(kKindNames[k]);
        action.act(control(static_cast<Kind>(k)));
        // The user's Clicks run once the view has finished with the event.
        QCoreApplication::processEvents();
        EXPECT_EQ(outcome(static_cast<Kind>(k)), action.expected[k]);
    }
}

INSTANTIATE_TEST_SUITE_P(Actions, ListClickTable, ::testing::ValuesIn(kActions),
                         [](const ::testing::TestParamInfo<Action>& row) {
                             std::string name;
                             for (const char* c = row.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// A folder list that opens a folder on its Click (as the main window's does):
// the second press of a double click lands on an entry of the new list and
// must not open that one too.
TEST_F(ListClickTest, ADoubleClickOnAFolderOpensItOnce) {
    tree_.dir("c/berry/inner");
    tree_.dir("c/berry/other");
    forms::DirListBox& folders = *folderList_;
    folders.Click = [&] {
        ++clicks_[kFolderList];
        folders.setPath(folders.List(folders.ListIndex()));
    };
    QWidget* viewport = folders.view()->viewport();
    const QPoint berry = rowCentre(folders.view(), 2);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, berry);
    QCoreApplication::processEvents();
    ASSERT_EQ(folders.Path(), "c:\\berry");
    // Row 2 now shows the first subfolder of berry.
    ASSERT_EQ(folders.List(0), "c:\\berry\\inner");
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, berry);
    QCoreApplication::processEvents();
    EXPECT_EQ(folders.Path(), "c:\\berry");
    EXPECT_EQ(clicks_[kFolderList], 1);
}

}  // namespace
}  // namespace kestrelle::testing
