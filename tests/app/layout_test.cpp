// SPDX-License-Identifier: GPL-3.0-or-later
// The layout of the main window and of the About window: every control's
// kind, caption, place and size, tab index, state at start, font and
// colours, and the windows' own settings.

#include "about/about_frm.h"
#include "main_window/form3.h"
#include "platform/forms/classic_face.h"
#include "platform/forms/runtime.h"
#include "preview/form2.h"
#include "tests/support/program_fixture.h"

#include <QImage>
#include <QTest>

#include <cmath>
#include <optional>
#include <set>

namespace kestrelle::testing {
namespace {

using forms::Alignment;
using forms::Control;

// Compares two windows of the running program with tables of expected settings, one row per
// control. Each test starts the program through the fixture, and the table tests hand a form and
// its table to checkForm, which runs checkRow on each row and then compares the two sets of
// control names, so missing and extra controls both fail. checkRow finds the control by name and
// tests its properties and its widget, turning design twips into pixels on the way. Further tests
// cover Enter and Esc, the focus chain, drawn colours and the controls placed below the visible
// area.
enum class Kind { Label, Button, CheckBox, Picture, List, SortedList, Drives, Folders, Files };

// qRgb sets the alpha byte to 255, so kGrey is 0xFFC0C0C0. The colour properties are compared with
// that alpha included; the screenshot test masks it off.
constexpr QRgb kGrey = qRgb(192, 192, 192);
constexpr QRgb kBlack = qRgb(0, 0, 0);
constexpr QRgb kYellow = qRgb(255, 255, 0);

// One expected control. The tables use designated initialisers, which must follow declaration
// order, so moving a field here stops them compiling. Place, tab index, visibility, enabled state
// and font are compared in every row, with the defaults standing in where a row is silent. The
// optional fields are compared only when a row sets them: Command1 gives no back colour, so its
// back colour is not tested.
struct Row {
    const char* name;
    Kind kind;
    // An empty string is still an expectation: Form3's Label1 must have an empty caption, while
    // nullptr skips the comparison.
    const char* caption;  // caption, file pattern, or nullptr where there is none
    forms::TwipsRect twips;
    int tab;
    bool visible = true;
    bool enabled = true;
    double points = 8.25;
    bool bold = true;
    std::optional<QRgb> back = std::nullopt;
    std::optional<QRgb> fore = std::nullopt;
    // The default -1 means not compared, because 0 is itself a border style that rows ask for.
    int border = -1;  // picture boxes: 0 none, 1 single line
    std::optional<Alignment> align = std::nullopt;
    // Optional rather than a plain int, since 0 is a real expected value: ShowAllFiles must start
    // unticked.
    std::optional<int> value = std::nullopt;  // check boxes
};

// Form3: the visible controls, then the working controls below the client area.
const Row kForm3[] = {
    {.name = "Drive1", .kind = Kind::Drives, .caption = nullptr, .twips = {120, 75, 2295, 315}, .tab = 2, .back = kGrey},
    {.name = "Dir1", .kind = Kind::Folders, .caption = nullptr, .twips = {120, 540, 2295, 2280}, .tab = 0, .back = kGrey, .fore = kBlack},
    {.name = "File1", .kind = Kind::Files, .caption = "*.bmp;*.ico;*.wmf;*.rle", .twips = {3000, 75, 1830, 2760}, .tab = 1, .back = kGrey},
    {.name = "List1", .kind = Kind::SortedList, .caption = nullptr, .twips = {3000, 75, 1905, 2760}, .tab = 6, .visible = false, .enabled = false, .back = kGrey},
    {.name = "Command1", .kind = Kind::Button, .caption = "Change Kestrelle", .twips = {120, 2880, 1605, 735}, .tab = 10},
    {.name = "Command3", .kind = Kind::Button, .caption = "Exit", .twips = {1800, 2880, 1215, 735}, .tab = 14, .points = 9.75},
    {.name = "Picture5", .kind = Kind::Picture, .caption = nullptr, .twips = {3120, 2880, 615, 495}, .tab = 19, .border = 1},
    {.name = "Picture4", .kind = Kind::Picture, .caption = nullptr, .twips = {3720, 2880, 615, 495}, .tab = 16, .border = 1},
    {.name = "Picture3", .kind = Kind::Picture, .caption = nullptr, .twips = {4320, 2880, 615, 495}, .tab = 15, .border = 1},
    {.name = "Label4", .kind = Kind::Label, .caption = "About", .twips = {3120, 3360, 615, 255}, .tab = 20, .back = kBlack, .fore = kYellow, .align = Alignment::Center},
    {.name = "Label2", .kind = Kind::Label, .caption = "Sink", .twips = {3720, 3360, 615, 255}, .tab = 17, .points = 9.75, .back = kBlack, .fore = kYellow, .align = Alignment::Center},
    {.name = "Label3", .kind = Kind::Label, .caption = "Float", .twips = {4320, 3360, 615, 255}, .tab = 18, .back = kBlack, .fore = kYellow, .align = Alignment::Center},
    {.name = "ShowAllFiles", .kind = Kind::CheckBox, .caption = "Show all usable images on C", .twips = {120, 3720, 2415, 240}, .tab = 5, .bold = false, .back = kGrey, .value = 0},
    {.name = "TileChecked", .kind = Kind::CheckBox, .caption = "Tile", .twips = {2760, 3720, 645, 240}, .tab = 3, .points = 9.75, .bold = false, .back = kGrey, .value = 1},
    {.name = "ResizableChecked", .kind = Kind::CheckBox, .caption = "Resizable", .twips = {3720, 3720, 1005, 240}, .tab = 12, .bold = false, .back = kGrey, .value = 1},
    {.name = "Picture1", .kind = Kind::Picture, .caption = nullptr, .twips = {240, 4200, 525, 450}, .tab = 4, .back = kGrey, .border = 0},
    {.name = "Picture2", .kind = Kind::Picture, .caption = nullptr, .twips = {3240, 4680, 525, 450}, .tab = 13, .back = kGrey, .border = 1},
    {.name = "File2", .kind = Kind::Files, .caption = "*.bmp;*.ico;*.wmf;*.rle;*.dib", .twips = {3240, 4680, 2460, 810}, .tab = 8},
    {.name = "Dir2", .kind = Kind::Folders, .caption = nullptr, .twips = {60, 4755, 2280, 900}, .tab = 7},
    {.name = "Label1", .kind = Kind::Label, .caption = "", .twips = {2520, 4560, 1335, 240}, .tab = 9, .visible = false, .align = Alignment::Right},
    {.name = "Command2", .kind = Kind::Button, .caption = "Refresh List", .twips = {1680, 5760, 1920, 315}, .tab = 11, .visible = false, .enabled = false},
};

// The captions are compared after the window has opened, so they are the texts it shows at run
// time. Tab indices 1 to 3 do not occur; each row's index is compared by itself, and gaps are
// allowed.
const Row kAbout[] = {
    {.name = "Label1", .kind = Kind::Label, .caption = "Kestrelle  (tm)", .twips = {2040, 120, 1575, 375}, .tab = 0, .points = 18, .back = kGrey},
    {.name = "Label6", .kind = Kind::Label, .caption = "TM", .twips = {3660, 60, 375, 375}, .tab = 7, .back = kGrey},
    {.name = "Label4", .kind = Kind::Label, .caption = "Version 4.0", .twips = {2280, 540, 1470, 315}, .tab = 4, .points = 9.75, .back = kGrey},
    {.name = "lblModeInfo", .kind = Kind::Label, .caption = "386 Enhanced Mode", .twips = {1980, 2160, 2280, 195}, .tab = 6, .back = kGrey, .fore = kBlack},
    {.name = "Label7", .kind = Kind::Label, .caption = "Math Co-Processor:", .twips = {1560, 2385, 1680, 195}, .tab = 8, .back = kGrey, .fore = kBlack},
    {.name = "lblCoProcessorInfo", .kind = Kind::Label, .caption = "Present", .twips = {3480, 2385, 1695, 195}, .tab = 5, .back = kGrey, .fore = kBlack},
    {.name = "Picture2", .kind = Kind::Picture, .caption = nullptr, .twips = {1080, 120, 480, 480}, .tab = 9, .back = qRgb(0, 0, 255), .fore = qRgb(0, 255, 255), .border = 0},
    {.name = "OK", .kind = Kind::Button, .caption = "OK", .twips = {2640, 2700, 1395, 375}, .tab = 10},
};

// Tests the kind with dynamic_cast, which also accepts a class derived from the one named and
// gives null for a control of another kind.
bool isKind(const Control* c, Kind kind) {
    switch (kind) {
    case Kind::Label: return dynamic_cast<const forms::Label*>(c) != nullptr;
    case Kind::Button: return dynamic_cast<const forms::CommandButton*>(c) != nullptr;
    case Kind::CheckBox: return dynamic_cast<const forms::CheckBox*>(c) != nullptr;
    case Kind::Picture: return dynamic_cast<const forms::PictureBox*>(c) != nullptr;
    case Kind::List: return dynamic_cast<const forms::ListBox*>(c) != nullptr;
    // The class alone is not enough here: a ListBox whose Sorted() is false fails the row. The
    // null test comes first so that a control of another kind gives false and is not dereferenced.
    case Kind::SortedList: {
        const auto* l = dynamic_cast<const forms::ListBox*>(c);
        return l && l->Sorted();
    }
    case Kind::Drives: return dynamic_cast<const forms::DriveListBox*>(c) != nullptr;
    case Kind::Folders: return dynamic_cast<const forms::DirListBox*>(c) != nullptr;
    case Kind::Files: return dynamic_cast<const forms::FileListBox*>(c) != nullptr;
    }
    return false;
}

// Yields the text that a row's caption field is compared with. For a file list that is its
// pattern, such as "*.bmp;*.ico;*.wmf;*.rle". A kind without text gives nullopt, which never
// equals a caption, so a row that wrongly sets one fails.
std::optional<std::string> captionOf(const Control* c) {
    if (const auto* l = dynamic_cast<const forms::Label*>(c)) return l->Caption();
    if (const auto* b = dynamic_cast<const forms::CommandButton*>(c)) return b->Caption();
    if (const auto* x = dynamic_cast<const forms::CheckBox*>(c)) return x->Caption();
    if (const auto* f = dynamic_cast<const forms::FileListBox*>(c)) return f->Pattern();
    return std::nullopt;
}

// Design twips are whole pixels at 15 twips a pixel.
QRect pixelsOf(const forms::TwipsRect& t) {
    // The casts below cut off fractions, so a value that is not a multiple of 15 would be rounded
    // down unnoticed: 100 twips would become 6 pixels. This check reports it. Drive1's {120, 75,
    // 2295, 315} becomes 8, 5, 153, 21.
    for (double v : {t.left, t.top, t.width, t.height}) EXPECT_EQ(std::fmod(v, 15.0), 0.0) << v;
    return {static_cast<int>(t.left / 15), static_cast<int>(t.top / 15), static_cast<int>(t.width / 15),
            static_cast<int>(t.height / 15)};
}

// Returns the first control with that exact name, or nullptr when the form has none; the caller
// must test for it.
const Control* findControl(const forms::Form& form, const std::string& name) {
    for (const Control* c : form.controls())
        if (c->Name() == name) return c;
    return nullptr;
}

void checkRow(const forms::Form& form, const Row& row) {
    // Every row runs through the same lines, so without this trace a failure would not say which
    // control it belongs to.
    SCOPED_TRACE(form.Name() + "." + row.name);
    const Control* c = findControl(form, row.name);
    // A fatal assertion leaves only this function. The remaining checks of this row are skipped,
    // as they would dereference null, and checkForm goes on with the next row.
    ASSERT_NE(c, nullptr);
    const QWidget* w = c->widget();
    EXPECT_TRUE(isKind(c, row.kind));
    if (row.caption) {
        EXPECT_EQ(captionOf(c), std::optional<std::string>(row.caption));
    }
    // Place is tested twice, once as the control reports it and once as the Qt widget has it, so
    // the two cannot drift apart. Visibility and enabled state are paired in the same way below.
    EXPECT_EQ(c->pixelGeometry(), pixelsOf(row.twips));
    EXPECT_EQ(w->geometry(), pixelsOf(row.twips));
    EXPECT_EQ(c->TabIndex(), row.tab);
    EXPECT_EQ(c->Visible(), row.visible);
    // Qt's isVisible() is true only when the parents are shown too, so the form must be on screen
    // before its rows are checked.
    EXPECT_EQ(w->isVisible(), row.visible);
    EXPECT_EQ(c->Enabled(), row.enabled);
    EXPECT_EQ(w->isEnabled(), row.enabled);

    const QFont want = forms::classicFont(row.points, row.bold);
    EXPECT_EQ(w->font().family(), want.family());
    EXPECT_EQ(w->font().bold(), row.bold);
    // A QFont sized in pixels reports -1 as its point size, and the reverse. Comparing both sizes
    // works whichever unit classicFont uses, and also catches a widget font sized in the other
    // unit.
    EXPECT_EQ(w->font().pixelSize(), want.pixelSize());
    EXPECT_EQ(w->font().pointSizeF(), want.pointSizeF());

    if (row.back) {
        EXPECT_EQ(c->BackColor(), *row.back);
    }
    if (row.fore) {
        EXPECT_EQ(c->ForeColor(), *row.fore);
    }
    if (row.border >= 0) {
        const auto* p = dynamic_cast<const forms::PictureBox*>(c);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->BorderStyle(), row.border);
    }
    if (row.align) {
        const auto* l = dynamic_cast<const forms::Label*>(c);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->alignment(), *row.align);
    }
    if (row.value) {
        const auto* x = dynamic_cast<const forms::CheckBox*>(c);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->Value(), *row.value);
    }
}

// Takes the table by reference to an array, so its length is deduced and a new row is picked up
// without a count to update.
template <std::size_t N>
void checkForm(const forms::Form& form, const Row (&rows)[N]) {
    std::set<std::string> expected;
    for (const Row& row : rows) {
        checkRow(form, row);
        expected.insert(row.name);
    }
    std::set<std::string> present;
    for (const Control* c : form.controls()) present.insert(c->Name());
    // The rows alone find a missing control but not an added one, which no row would look up.
    // Comparing the sets of names finds both, whatever their order.
    EXPECT_EQ(present, expected) << "the window has other controls than its layout";
}

// The windows' frame: fixed, no system menu, no minimise or maximise box.
void checkFixedFrameWithoutMenu(const forms::Form& form, QSize client) {
    const QWidget* w = form.window();
    EXPECT_EQ(w->size(), client);
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(w->minimumSize(), client);
    EXPECT_EQ(w->maximumSize(), client);
    const Qt::WindowFlags f = w->windowFlags();
    for (Qt::WindowType hint : {Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint,
                                Qt::WindowCloseButtonHint}) {
        // The close button is tested along with the other three, so none of these hints may be
        // set.
        EXPECT_FALSE(f.testFlag(hint)) << "window hint " << hint;
    }
}

class LayoutTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // No pictures in the start folder: the working picture boxes keep
        // their design size.
        startProgram();
        // A fatal failure in SetUp keeps the test body from running, so no test reads the layout
        // of a window that is not shown.
        ASSERT_TRUE(form3().Visible());
    }
};

TEST_F(LayoutTest, MainWindow) {
    Form3& f3 = form3();
    EXPECT_EQ(f3.Caption(), "Kestrelle 4.0 (tm)");
    EXPECT_EQ(f3.window()->windowTitle(), QStringLiteral("Kestrelle 4.0 (tm)"));
    EXPECT_EQ(f3.window()->geometry(), QRect(109, 30, 338, 268));
    checkFixedFrameWithoutMenu(f3, QSize(338, 268));
    EXPECT_FALSE(f3.window()->windowIcon().isNull());
    EXPECT_EQ(f3.BackColor(), kGrey);
    EXPECT_EQ(f3.client().ForeColor(), qRgb(128, 128, 128));
    // The program's code sees pixels on this window.
    EXPECT_EQ(f3.scaleModeValue(), forms::kScalePixels);
    // Dir1's design top is 540 twips, and 540 / 15 = 36, so the property answers in pixels here.
    // The About window answers in twips.
    EXPECT_EQ(f3.Dir1.Top(), 36);
    EXPECT_EQ(f3.ScaleWidth(), 338);

    checkForm(f3, kForm3);
    EXPECT_TRUE(f3.Command1.Default());
    EXPECT_FALSE(f3.Command1.Cancel());
    EXPECT_FALSE(f3.Command3.Default());
    EXPECT_EQ(f3.Timer1.Interval(), 10);  // armed by start-up, none at design
    EXPECT_TRUE(f3.Timer1.Enabled());
}

TEST_F(LayoutTest, EnterAnywhereInTheMainWindowPressesCommand1) {
    Form3& f3 = form3();
    int installs = 0;
    // Replaces the button's own handler, so the presses are only counted and nothing is installed.
    f3.Command1.Click = [&] { ++installs; };
    f3.TileChecked.SetFocus();
    QTest::keyClick(f3.TileChecked.widget(), Qt::Key_Return);
    EXPECT_EQ(installs, 1);
    EXPECT_EQ(f3.TileChecked.Value(), 1) << "Enter must not toggle the focused check box";
    QTest::keyClick(f3.TileChecked.widget(), Qt::Key_Escape);
    EXPECT_EQ(installs, 1) << "Command1 is not the cancel button";
    // A focused push button takes Enter itself.
    bool exited = false;
    // The program's own Exit handler would end the program; this one only records the press, and
    // the test can go on to check that the default button was not pressed as well.
    f3.Command3.Click = [&] { exited = true; };
    f3.Command3.SetFocus();
    QTest::keyClick(f3.Command3.widget(), Qt::Key_Return);
    EXPECT_TRUE(exited);
    EXPECT_EQ(installs, 1);
}

TEST_F(LayoutTest, WorkingControlsStayBelowTheClientAreaEvenWhenShown) {
    Form3& f3 = form3();
    const QRect client(QPoint(0, 0), f3.clientSize());
    // Of the six controls tested here, these two start hidden, so they are shown first to prove
    // that their place, not their hidden state, keeps them out of sight.
    f3.Label1.setVisible(true);
    f3.Command2.setVisible(true);
    for (const Control* c : {static_cast<const Control*>(&f3.Picture1), static_cast<const Control*>(&f3.Picture2),
                             static_cast<const Control*>(&f3.File2), static_cast<const Control*>(&f3.Dir2),
                             static_cast<const Control*>(&f3.Label1), static_cast<const Control*>(&f3.Command2)}) {
        SCOPED_TRACE(c->Name());
        // The highest of them is Picture1, at 4200 / 15 = 280, against a client height of 268.
        EXPECT_GT(c->pixelGeometry().top(), 268);
        EXPECT_FALSE(client.intersects(c->widget()->geometry()));
    }
    // Showing the controls must not make the window grow to fit them.
    EXPECT_EQ(f3.clientSize(), QSize(338, 268));
}

TEST_F(LayoutTest, TabOrderFollowsTheTabIndex) {
    // The keyboard focus chain visits the focusable controls in tab-index order.
    Form3& f3 = form3();
    std::vector<int> indices;
    QWidget* start = f3.Dir1.widget();
    QWidget* w = start;
    // Qt's focus chain is a ring, so the walk ends when it is back at the start. The test stands
    // at the end of the loop because w equals start at the outset. Starting from Dir1, which has
    // index 0, lets the indices rise without a wrap in the middle.
    do {
        const QVariant v = w->property("kestrelle.control");
        // Widgets without the property yield a null pointer and are passed over. Hidden and
        // disabled controls are not filtered out, so they must be in order too.
        if (auto* c = qobject_cast<Control*>(v.value<QObject*>()); c && (w->focusPolicy() & Qt::TabFocus)) {
            indices.push_back(c->TabIndex());
        }
        w = w->nextInFocusChain();
    } while (w != start);
    // An empty or very short list would count as sorted, and front() needs at least one element.
    ASSERT_GE(indices.size(), 10u);
    EXPECT_EQ(indices.front(), 0);
    EXPECT_TRUE(std::is_sorted(indices.begin(), indices.end()));
}

TEST_F(LayoutTest, DrawsTheClassicColours) {
    const QImage shot = form3().window()->grab().toImage();
    ASSERT_EQ(shot.size(), QSize(338, 268));
    // The window's grey where no control lies, the black of a caption
    // label's corner, and the grey of a check box.
    EXPECT_EQ(shot.pixel(330, 260) & 0xFFFFFF, kGrey & 0xFFFFFF);
    // Label4 starts at 3120 / 15 = 208 and 3360 / 15 = 224. The point lies near its lower left
    // corner, away from the centred text. The next point is the last pixel of ShowAllFiles, which
    // is 161 by 16 pixels.
    EXPECT_EQ(shot.pixel(208 + 1, 224 + 15) & 0xFFFFFF, kBlack & 0xFFFFFF);
    EXPECT_EQ(shot.pixel(8 + 160, 248 + 15) & 0xFFFFFF, kGrey & 0xFFFFFF);
}

TEST_F(LayoutTest, AboutWindow) {
    // Opens the window the way a user does, through the icon, so its own start-up code has run
    // before the rows are compared.
    QTest::mouseClick(form3().Picture5.widget(), Qt::LeftButton);
    ASSERT_TRUE(aboutFrmLoaded());
    AboutFrm& about = aboutFrm();
    EXPECT_EQ(about.Caption(), "About");
    checkFixedFrameWithoutMenu(about, QSize(393, 212));
    EXPECT_EQ(about.BackColor(), kGrey);
    EXPECT_EQ(about.scaleModeValue(), forms::kScaleTwips);
    // This window's scale is twips, so the property gives the design value 2040 and not 136
    // pixels.
    EXPECT_EQ(about.Label1.Left(), 2040);

    checkForm(about, kAbout);
    // Only the emblem and OK take the keyboard focus; OK answers neither
    // Enter nor Esc from elsewhere.
    for (const Control* c : about.controls()) {
        const bool focusable = c->widget()->focusPolicy() & Qt::TabFocus;
        EXPECT_EQ(focusable, c == &about.Picture2 || c == &about.OK) << c->Name();
    }
    EXPECT_FALSE(about.OK.Default());
    EXPECT_FALSE(about.OK.Cancel());
    EXPECT_TRUE(about.Picture2.AutoSize());
    // The box is 480 twips wide and high, and 480 / 15 = 32, so the picture and its borderless box
    // have the same size.
    EXPECT_EQ(about.Picture2.Picture().size(), QSize(32, 32));
}

}  // namespace
}  // namespace kestrelle::testing
