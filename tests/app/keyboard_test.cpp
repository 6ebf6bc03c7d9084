// SPDX-License-Identifier: GPL-3.0-or-later
// The main window from the keyboard, on the real widgets: what each key does
// on each control (the folder list moves its highlight and opens on Enter
// or Space, Enter elsewhere presses "Change Kestrelle", the icon buttons
// answer Space and Enter), and the Tab order over the controls a person can
// see.

#include "about/about_frm.h"
#include "main_window/form3.h"
#include "tests/support/program_fixture.h"

#include <QApplication>
#include <QListView>
#include <QTest>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace kestrelle::testing {
namespace {

using forms::Control;

// What the keys left behind, as the user sees it.
struct Seen {
    std::string folder;      // Dir1's open folder
    std::string highlight;   // the folder Dir1 highlights
    std::string file;        // the file File1 selects (and the viewer previews)
    int installs = 0;        // presses of "Change Kestrelle"
    std::string icons;       // what the icon buttons did: "about", "float", "sink"
    int tile = 1;            // the Tile option
    bool ended = false;
    bool operator==(const Seen&) const = default;
};
void PrintTo(const Seen& s, std::ostream* os) {
    *os << "{folder " << s.folder << ", highlight " << s.highlight << ", file " << s.file << ", installs "
        << s.installs << ", icons '" << s.icons << "', tile " << s.tile << ", ended " << s.ended << "}";
}

// c:\ holds three folders and the start folder c:\pics with three pictures.
class KeyboardTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        for (const char* folder : {"desktop", "documents", "pictures/deep"})
            std::filesystem::create_directories(driveC_ / folder);
        writeBitmap("pics/a.bmp", pattern(5, 4));
        writeBitmap("pics/b.bmp", pattern(6, 4));
        writeBitmap("pics/c.bmp", pattern(7, 4));
        writeBitmap("pictures/p.bmp", pattern(3, 3));
        startProgram();
        form3().window()->activateWindow();
        QCoreApplication::processEvents();
        Form3& f3 = form3();
        f3.Command1.Click = [this] { ++installs_; };
        // Start in c:\, as the user in the report did.
        f3.Dir1.setPath("c:\\");
        QCoreApplication::processEvents();
    }

    Seen seen() const {
        Form3& f3 = form3();
        Seen s;
        s.folder = f3.Dir1.Path();
        s.highlight = f3.Dir1.List(f3.Dir1.ListIndex());
        s.file = f3.File1.FileName();
        s.installs = installs_;
        for (const std::string& line : host_->trace) {
            if (line == "setTopmost on") s.icons += "float ";
            if (line == "setTopmost off") s.icons += "sink ";
        }
        if (aboutFrmLoaded()) s.icons += "about ";
        s.tile = f3.TileChecked.Value();
        s.ended = host_->ends > 0;
        return s;
    }

    int installs_ = 0;
};

struct KeyCase {
    const char* name;
    std::function<Control&(Form3&)> control;
    std::vector<Qt::Key> keys;
    Seen expected;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

Control& dir1(Form3& f) { return f.Dir1; }
Control& file1(Form3& f) { return f.File1; }

// In c:\ Dir1 shows c:\ (highlighted, the open folder), then desktop,
// documents, pics, pictures; File1 lists c:\'s pictures (none).
const KeyCase kKeyCases[] = {
    {"folder list: down moves the highlight only", dir1, {Qt::Key_Down},
     {"c:\\", "c:\\desktop", "", 0, "", 1, false}},
    {"folder list: down to the third folder, past the first", dir1, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down},
     {"c:\\", "c:\\pics", "", 0, "", 1, false}},
    {"folder list: end and home", dir1, {Qt::Key_End, Qt::Key_Home}, {"c:\\", "c:\\", "", 0, "", 1, false}},
    {"folder list: page down", dir1, {Qt::Key_PageDown}, {"c:\\", "c:\\pictures", "", 0, "", 1, false}},
    {"folder list: type-ahead finds a folder by its first letters", dir1, {Qt::Key_D, Qt::Key_O},
     {"c:\\", "c:\\documents", "", 0, "", 1, false}},
    {"folder list: enter opens the highlighted folder and installs nothing", dir1,
     {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, {"c:\\documents", "c:\\documents", "", 0, "", 1, false}},
    {"folder list: space opens the highlighted folder", dir1, {Qt::Key_End, Qt::Key_Up, Qt::Key_Space},
     {"c:\\pics", "c:\\pics", "", 0, "", 1, false}},
    {"folder list: the way down is reachable: open pictures, then its subfolder", dir1,
     {Qt::Key_End, Qt::Key_Return, Qt::Key_Down, Qt::Key_Return},
     {"c:\\pictures\\deep", "c:\\pictures\\deep", "", 0, "", 1, false}},
    {"file list: down selects and previews the next file", file1, {Qt::Key_Down},
     {"c:\\pics", "c:\\pics", "b.bmp", 0, "", 1, false}},
    // A folder opened from the folder list leaves the file list with nothing
    // selected: the first Down, Up or Home there selects its first file.
    {"file list of a folder just opened: down selects the first file", dir1,
     {Qt::Key_End, Qt::Key_Up, Qt::Key_Return, Qt::Key_Tab, Qt::Key_Down},
     {"c:\\pics", "c:\\pics", "a.bmp", 0, "", 1, false}},
    {"file list of a folder just opened: home selects the first file", dir1,
     {Qt::Key_End, Qt::Key_Up, Qt::Key_Return, Qt::Key_Tab, Qt::Key_Home},
     {"c:\\pics", "c:\\pics", "a.bmp", 0, "", 1, false}},
    {"file list of a folder just opened: up selects the first file", dir1,
     {Qt::Key_End, Qt::Key_Up, Qt::Key_Return, Qt::Key_Tab, Qt::Key_Up},
     {"c:\\pics", "c:\\pics", "a.bmp", 0, "", 1, false}},
    {"file list of a folder just opened: down twice selects the second", dir1,
     {Qt::Key_End, Qt::Key_Up, Qt::Key_Return, Qt::Key_Tab, Qt::Key_Down, Qt::Key_Down},
     {"c:\\pics", "c:\\pics", "b.bmp", 0, "", 1, false}},
    {"file list of a folder just opened: end selects the last file", dir1,
     {Qt::Key_End, Qt::Key_Up, Qt::Key_Return, Qt::Key_Tab, Qt::Key_End},
     {"c:\\pics", "c:\\pics", "c.bmp", 0, "", 1, false}},
    {"file list: enter presses Change Kestrelle", file1, {Qt::Key_Return},
     {"c:\\pics", "c:\\pics", "a.bmp", 1, "", 1, false}},
    {"drive list: enter presses Change Kestrelle", [](Form3& f) -> Control& { return f.Drive1; }, {Qt::Key_Return},
     {"c:\\", "c:\\", "", 1, "", 1, false}},
    {"check box: space toggles it", [](Form3& f) -> Control& { return f.TileChecked; }, {Qt::Key_Space},
     {"c:\\", "c:\\", "", 0, "", 0, false}},
    {"check box: enter presses Change Kestrelle and leaves it", [](Form3& f) -> Control& { return f.TileChecked; },
     {Qt::Key_Return}, {"c:\\", "c:\\", "", 1, "", 1, false}},
    {"Change Kestrelle: space presses it", [](Form3& f) -> Control& { return f.Command1; }, {Qt::Key_Space},
     {"c:\\", "c:\\", "", 1, "", 1, false}},
    {"Exit: enter presses Exit, not the default button", [](Form3& f) -> Control& { return f.Command3; },
     {Qt::Key_Return}, {"c:\\", "c:\\", "", 0, "", 1, true}},
    {"About icon: space opens About", [](Form3& f) -> Control& { return f.Picture5; }, {Qt::Key_Space},
     {"c:\\", "c:\\", "", 0, "about ", 1, false}},
    {"About icon: enter opens About, installs nothing", [](Form3& f) -> Control& { return f.Picture5; },
     {Qt::Key_Enter}, {"c:\\", "c:\\", "", 0, "about ", 1, false}},
    {"Float icon: space floats", [](Form3& f) -> Control& { return f.Picture3; }, {Qt::Key_Space},
     {"c:\\", "c:\\", "", 0, "float ", 1, false}},
    {"Sink icon: enter sinks", [](Form3& f) -> Control& { return f.Picture4; }, {Qt::Key_Return},
     {"c:\\", "c:\\", "", 0, "sink ", 1, false}},
};

class KeyTable : public KeyboardTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTable, DoesWhatTheKeyMeansOnThatControl) {
    const KeyCase& c = GetParam();
    Control& control = c.control(form3());
    // The file list's case starts in the start folder, where it has files.
    if (&control == &form3().File1) {
        form3().Dir1.setPath("c:\\pics");
        form3().File1.setListIndex(0);
    }
    control.SetFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(control.widget()->hasFocus());
    for (Qt::Key key : c.keys) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : control.widget();
        QTest::keyClick(target, key);
        QCoreApplication::processEvents();
        if (host_->ends > 0) break;
    }
    EXPECT_EQ(seen(), c.expected);
    EXPECT_TRUE(host_->messageBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyTable, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& row) {
                             std::string name;
                             for (const char* ch = row.param.name; *ch; ++ch)
                                 name += std::isalnum(static_cast<unsigned char>(*ch)) ? *ch : '_';
                             return name;
                         });

// The names of the controls Tab (or Shift+Tab) visits from Dir1 until it
// comes back there.
std::vector<std::string> tabRound(bool forward) {
    std::vector<std::string> names;
    form3().Dir1.SetFocus();
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        const Control* c = form3().focusedControl();
        names.push_back(c ? c->Name() : "?");
        if (c == &form3().Dir1) break;
    }
    return names;
}

TEST_F(KeyboardTest, TabVisitsTheVisibleControlsInTabIndexOrder) {
    const std::vector<std::string> forward = {"File1", "Drive1", "TileChecked", "ShowAllFiles", "Command1",
                                              "ResizableChecked", "Command3", "Picture3", "Picture4", "Picture5",
                                              "Dir1"};
    EXPECT_EQ(tabRound(true), forward);
    std::vector<std::string> backward(forward.rbegin() + 1, forward.rend());
    backward.push_back("Dir1");
    EXPECT_EQ(tabRound(false), backward);
}

TEST_F(KeyboardTest, TabFollowsTheCatalogueAndNeverReachesTheWorkingControls) {
    // The catalogue in place of the file list, and the catalogue's progress
    // text and refresh button shown (below the client area).
    Form3& f3 = form3();
    f3.File1.setVisible(false);
    f3.File1.setEnabled(false);
    f3.Dir1.setEnabled(false);
    f3.List1.setVisible(true);
    f3.List1.setEnabled(true);
    f3.Label1.setVisible(true);
    f3.Command2.setVisible(true);
    f3.Command2.setEnabled(true);
    std::vector<std::string> names;
    f3.Drive1.SetFocus();
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const Control* c = f3.focusedControl();
        names.push_back(c ? c->Name() : "?");
        if (c == &f3.Drive1) break;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"TileChecked", "ShowAllFiles", "List1", "Command1", "ResizableChecked",
                                               "Command3", "Picture3", "Picture4", "Picture5", "Drive1"}));
}

TEST_F(KeyboardTest, AFocusedIconButtonShowsAFocusMark) {
    Form3& f3 = form3();
    f3.Command1.SetFocus();
    QCoreApplication::processEvents();
    const QImage plain = f3.Picture4.widget()->grab().toImage();
    f3.Picture4.SetFocus();
    QCoreApplication::processEvents();
    const QImage focused = f3.Picture4.widget()->grab().toImage();
    ASSERT_EQ(plain.size(), focused.size());
    // The mark is a dotted frame just inside the border: pixels change there
    // and nowhere else.
    const QRect mark = QRect(QPoint(0, 0), plain.size()).adjusted(2, 2, -2, -2);
    int changedOnMark = 0;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            if (plain.pixel(x, y) == focused.pixel(x, y)) continue;
            const bool onMark = (x == mark.left() || x == mark.right() || y == mark.top() || y == mark.bottom()) &&
                                mark.contains(x, y);
            EXPECT_TRUE(onMark) << "changed at " << x << "," << y;
            ++changedOnMark;
        }
    }
    EXPECT_GT(changedOnMark, mark.width()) << "no focus mark drawn";
}

}  // namespace
}  // namespace kestrelle::testing
