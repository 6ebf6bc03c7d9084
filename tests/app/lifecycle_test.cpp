// SPDX-License-Identifier: GPL-3.0-or-later
// The running program's life cycle: the window order switched by the Float
// and Sink icons, the ways the program ends and what runs after the end, the
// viewer following the main window's minimised state, and errors that no
// handler traps.

#include "main_window/form3.h"
#include "platform/forms/errors.h"
#include "preview/form2.h"
#include "tests/support/program_fixture.h"

#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace kestrelle::testing {
namespace {

class LifecycleTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        writeBitmap("pics/a.bmp", pattern(12, 8));
        startProgram();
        ASSERT_TRUE(form3().Visible());
        ASSERT_TRUE(form2().Visible());
        host_->trace.clear();
    }

    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
};

TEST_F(LifecycleTest, FloatAndSinkSwitchTheMainWindowsStackingClass) {
    EXPECT_FALSE(host_->topmostState) << "every start begins in the normal order";
    click(form3().Picture3.widget());
    EXPECT_TRUE(host_->topmostState);
    click(form3().Picture3.widget());  // repeating is harmless
    EXPECT_TRUE(host_->topmostState);
    click(form3().Picture4.widget());
    EXPECT_FALSE(host_->topmostState);
    EXPECT_EQ((std::vector<std::string>{"setTopmost on", "setTopmost on", "setTopmost off"}), host_->trace);
}

// Only the icons react; the caption labels under them do nothing.
struct IconCase {
    const char* name;
    forms::PictureBox Form3::*icon;
    forms::Label Form3::*label;
    const char* traceLine;  // what the icon's click leaves, or nothing for About
};
void PrintTo(const IconCase& c, std::ostream* os) { *os << c.name; }

class IconTest : public LifecycleTest, public ::testing::WithParamInterface<IconCase> {};

TEST_P(IconTest, TheIconReactsItsLabelDoesNot) {
    const IconCase& c = GetParam();
    Form3& f3 = form3();
    host_->topmostState = std::string(c.traceLine) == "setTopmost off";  // so Sink has something to undo

    click((f3.*c.label).widget());
    EXPECT_TRUE(host_->trace.empty());
    EXPECT_FALSE(aboutFrmLoaded());

    click((f3.*c.icon).widget());
    if (*c.traceLine) {
        EXPECT_EQ(std::vector<std::string>{c.traceLine}, host_->trace);
    } else {
        EXPECT_TRUE(aboutFrmLoaded());
    }
}

INSTANTIATE_TEST_SUITE_P(Icons, IconTest,
                         ::testing::Values(IconCase{"Float", &Form3::Picture3, &Form3::Label3, "setTopmost on"},
                                           IconCase{"Sink", &Form3::Picture4, &Form3::Label2, "setTopmost off"},
                                           IconCase{"About", &Form3::Picture5, &Form3::Label4, ""}),
                         [](const ::testing::TestParamInfo<IconCase>& row) { return row.param.name; });

// Each way out ends the program once, asks nothing and writes nothing.
struct EndCase {
    const char* name;
    std::function<void()> leave;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class EndTest : public LifecycleTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndTest, EndsTheProgramAtOnce) {
    GetParam().leave();
    EXPECT_EQ(host_->ends, 1);
    EXPECT_TRUE(forms::programEnded());
    EXPECT_EQ(std::vector<std::string>{"endProgram"}, host_->trace);
    EXPECT_TRUE(host_->messageBoxes.empty());
    EXPECT_FALSE(std::filesystem::exists(windows_ / "WIN.INI"));
}

INSTANTIATE_TEST_SUITE_P(
    WaysOut, EndTest,
    ::testing::Values(EndCase{"ExitButton", [] { QTest::mouseClick(form3().Command3.widget(), Qt::LeftButton); }},
                      EndCase{"CloseMainWindow", [] { form3().window()->close(); }},
                      EndCase{"CloseViewer", [] { form2().window()->close(); }},
                      EndCase{"CloseMainWindowWithAboutOpen",
                              [] {
                                  QTest::mouseClick(form3().Picture5.widget(), Qt::LeftButton);
                                  form3().window()->close();
                              }}),
    [](const ::testing::TestParamInfo<EndCase>& row) { return row.param.name; });

TEST_F(LifecycleTest, NothingRunsAfterTheEnd) {
    int ticks = 0;
    form3().Timer1.TimerEvent = [&] { ++ticks; };
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks > 0; }, 5000)) << "the timer should tick before the end";

    // A click queued behind the Exit click, and the timer still armed.
    bool queuedClickRan = false;
    form3().Picture3.Click = [&] { queuedClickRan = true; };
    QTimer::singleShot(0, [] { QTest::mouseClick(form3().Picture3.widget(), Qt::LeftButton); });
    click(form3().Command3.widget());
    ASSERT_EQ(host_->ends, 1);

    ticks = 0;
    QTest::qWait(40);
    EXPECT_EQ(ticks, 0) << "Timer1 ticked after the end";
    EXPECT_FALSE(queuedClickRan);
    bool ran = false;
    forms::runHandler([&] { ran = true; });
    EXPECT_FALSE(ran);
}

TEST_F(LifecycleTest, EndInsideAHandlerStopsItThere) {
    std::vector<std::string> steps;
    form3().Picture4.Click = [&] {
        steps.push_back("before");
        forms::End();
        steps.push_back("after End");  // never reached
    };
    click(form3().Picture4.widget());
    EXPECT_EQ(std::vector<std::string>{"before"}, steps);
    EXPECT_EQ(host_->ends, 1);
}

TEST_F(LifecycleTest, EndFromANestedEventLoopAbandonsTheOuterHandler) {
    // The outer handler yields; the Exit click waiting in the queue runs
    // inside the yield and ends the program; the outer handler must not go on.
    std::vector<std::string> steps;
    form3().Picture4.Click = [&] {
        steps.push_back("before yield");
        QTimer::singleShot(0, [] { QTest::mouseClick(form3().Command3.widget(), Qt::LeftButton); });
        forms::DoEvents();
        steps.push_back("after yield");
    };
    click(form3().Picture4.widget());
    EXPECT_EQ(std::vector<std::string>{"before yield"}, steps);
    EXPECT_EQ(host_->ends, 1);
    EXPECT_FALSE(host_->topmostState);
}

TEST_F(LifecycleTest, TheViewerFollowsTheMainWindowsMinimisedState) {
    Form3& f3 = form3();
    Form2& f2 = form2();

    f3.setWindowState(forms::kStateMinimized);
    QCoreApplication::processEvents();
    EXPECT_EQ(f3.WindowState(), forms::kStateMinimized);
    EXPECT_FALSE(f2.Visible());
    EXPECT_EQ(f2.WindowState(), forms::kStateNormal);

    f3.setWindowState(forms::kStateNormal);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f2.Visible());
    EXPECT_EQ(f2.WindowState(), forms::kStateNormal);

    // Minimising the viewer minimises the main window instead; the viewer
    // comes back normal when the main window is restored.
    f2.setWindowState(forms::kStateMinimized);
    QCoreApplication::processEvents();
    EXPECT_EQ(f3.WindowState(), forms::kStateMinimized);
    EXPECT_FALSE(f2.Visible());
    EXPECT_EQ(f2.WindowState(), forms::kStateNormal);

    f3.setWindowState(forms::kStateNormal);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f3.Visible());
    EXPECT_TRUE(f2.Visible());
    EXPECT_EQ(f2.WindowState(), forms::kStateNormal);
    EXPECT_EQ(host_->ends, 0);
}

TEST_F(LifecycleTest, AnUntrappedErrorIsShownAndTheHandlerAbandoned) {
    std::vector<std::string> steps;
    form3().Picture4.Click = [&] {
        steps.push_back("before");
        forms::raise(forms::kErrPathNotFound);
        steps.push_back("after the error");  // abandoned
    };
    click(form3().Picture4.widget());
    ASSERT_EQ(host_->messageBoxes.size(), 1u);
    EXPECT_EQ(host_->messageBoxes[0].caption, "Kestrelle Changer 4.0");
    EXPECT_NE(host_->messageBoxes[0].text.find("Path not found"), std::string::npos) << host_->messageBoxes[0].text;
    EXPECT_EQ(host_->messageBoxes[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(host_->messageBoxes[0].icon, MessageIcon::None);
    EXPECT_EQ(std::vector<std::string>{"before"}, steps);

    // The program goes on: the next event runs as usual.
    EXPECT_EQ(host_->ends, 0);
    EXPECT_FALSE(forms::programEnded());
    click(form3().Picture3.widget());
    EXPECT_TRUE(host_->topmostState);
}

TEST_F(LifecycleTest, AnErrorInARaisedEventReachesTheStatementThatRaisedIt) {
    // A statement that raises Click (a selection from the program) gets the
    // Click handler's error; in error-resume mode it is kept, not shown.
    form3().File1.Click = [] {
        if (form3().File1.ListIndex() >= 0) forms::raise(forms::kErrFileNotFound);
    };
    int kept = -1;
    forms::runHandler([&] {
        forms::ErrorResume resume;
        resume([] { form3().File1.setListIndex(0); });
        kept = forms::Err().Number;
    });
    EXPECT_EQ(kept, forms::kErrFileNotFound);
    EXPECT_TRUE(host_->messageBoxes.empty());

    // Without error-resume mode it abandons the handler and is shown.
    bool after = false;
    forms::runHandler([&] {
        form3().File1.setListIndex(-1);
        form3().File1.setListIndex(0);
        after = true;
    });
    EXPECT_FALSE(after);
    ASSERT_EQ(host_->messageBoxes.size(), 1u);
    EXPECT_EQ(host_->messageBoxes[0].caption, "Kestrelle Changer 4.0");
}

}  // namespace
}  // namespace kestrelle::testing

namespace kestrelle::testing {
namespace {

TEST_F(LifecycleTest, ACheckBoxsClickSeesTheNewValue) {
    Form3& f3 = form3();
    std::vector<int> seen;
    f3.TileChecked.Click = [&] { seen.push_back(f3.TileChecked.Value()); };
    QTest::mouseClick(f3.TileChecked.widget(), Qt::LeftButton);  // the user: 1 -> 0
    forms::runHandler([&] { f3.TileChecked.setValue(1); });      // the program: 0 -> 1
    forms::runHandler([&] { f3.TileChecked.setValue(1); });      // no change, no Click
    EXPECT_EQ((std::vector<int>{0, 1}), seen);

    // Only 0 and 1 are values; anything else is refused and changes nothing.
    int error = 0;
    forms::runHandler([&] {
        forms::ErrorResume resume;
        resume([&] { f3.TileChecked.setValue(2); });
        error = forms::Err().Number;
    });
    EXPECT_EQ(error, forms::kErrInvalidPropertyValue);
    EXPECT_EQ(f3.TileChecked.Value(), 1);
    EXPECT_EQ((std::vector<int>{0, 1}), seen);
}

}  // namespace
}  // namespace kestrelle::testing
