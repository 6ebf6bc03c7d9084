// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's start-up sequence: the order of its steps as seen from
// the controls' events and the windows' own events, the busy pointer, the
// StartingUp flag, the timer armed last, and the Windows version check.

#include "main_window/form3.h"
#include "preview/form2.h"
#include "tests/support/program_fixture.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace kestrelle::testing {
namespace {

constexpr int kArrowPointer = 1;

std::optional<Qt::CursorShape> shownPointer() {
    const QCursor* c = QGuiApplication::overrideCursor();
    if (!c) return std::nullopt;
    return c->shape();
}

// What the program looked like at one moment of the start-up.
struct Moment {
    std::string what;
    int pointer;
    Boolean startingUp;
    int timerInterval;
    bool mainVisible;
    bool viewerVisible;
    QRgb viewerColour;
    QSize pictureSize;
    // The pointer really shown over the program's windows.
    std::optional<Qt::CursorShape> shownPointer;
};

// Records a moment on selected events of a widget: its first showing, and
// every resize once it is on screen.
class EventSpy : public QObject {
public:
    EventSpy(std::vector<Moment>& log, std::string name) : log_(log), name_(std::move(name)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* w = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show) record(log_, "show " + name_);
        if (event->type() == QEvent::Resize && w->isVisible()) {
            record(log_, "resize " + name_ + " " + std::to_string(w->width()) + "x" + std::to_string(w->height()));
        }
        return false;
    }

    static void record(std::vector<Moment>& log, const std::string& what) {
        const bool viewer = form2Exists();
        log.push_back({what, forms::Screen().MousePointer(), program().StartingUp, form3().Timer1.Interval(),
                       form3().Visible(), viewer && form2().Visible(), viewer ? form2().BackColor() : 0,
                       viewer ? form2().DestinationPic.pixelGeometry().size() : QSize(), shownPointer()});
    }

private:
    std::vector<Moment>& log_;
    std::string name_;
};

class StartupTest : public ProgramTest {
protected:
    // Hooks the events start-up goes through, keeping the program's own
    // handlers in place behind the hooks.
    void watchStartup() {
        Form3& f3 = form3();
        Form2& f2 = form2();
        const auto load = f2.LoadEvent;
        f2.LoadEvent = [this, load] {
            EventSpy::record(log_, "load Form2");
            load();
        };
        const auto mainResize = f3.ResizeEvent;
        f3.ResizeEvent = [this, mainResize] {
            EventSpy::record(log_, "Resize Form3");
            mainResize();
        };
        const auto viewerResize = f2.ResizeEvent;
        f2.ResizeEvent = [this, viewerResize] {
            EventSpy::record(log_, "Resize Form2");
            viewerResize();
        };
        const auto click = f3.File1.Click;
        f3.File1.Click = [this, click] {
            EventSpy::record(log_, "click File1");
            click();
        };
        const auto tick = f3.Timer1.TimerEvent;
        f3.Timer1.TimerEvent = [this, tick] {
            EventSpy::record(log_, "tick");
            tick();
        };
        f3.window()->installEventFilter(&mainSpy_);
        f2.window()->installEventFilter(&viewerSpy_);
        f2.DestinationPic.widget()->installEventFilter(&pictureSpy_);
    }

    void writeWinIni(const std::string& text) {
        std::filesystem::create_directories(windows_);
        std::ofstream(windows_ / "WIN.INI", std::ios::binary) << text;
    }

    const Moment* find(const std::string& what) const {
        for (const Moment& m : log_)
            if (m.what == what) return &m;
        return nullptr;
    }
    std::ptrdiff_t position(const std::string& what) const {
        const Moment* m = find(what);
        return m ? m - log_.data() : -1;
    }

    std::vector<Moment> log_;
    EventSpy mainSpy_{log_, "Form3"};
    EventSpy viewerSpy_{log_, "Form2"};
    EventSpy pictureSpy_{log_, "DestinationPic"};
};

TEST_F(StartupTest, ShowsBothWindowsAndPreviewsTheFirstPicture) {
    writeBitmap("pics/a.bmp", pattern(20, 10));
    startProgram();
    EXPECT_TRUE(form3().Visible());
    EXPECT_TRUE(form2().Visible());
    EXPECT_EQ(form3().File1.ListIndex(), 0);
    EXPECT_EQ(form3().Picture1.Picture().size(), QSize(20, 10));
    EXPECT_EQ(program().StartingUp, False);
    EXPECT_EQ(form3().Timer1.Interval(), 10);
    EXPECT_TRUE(host_->messageBoxes.empty());
}

TEST_F(StartupTest, RunsItsStepsInOrderUnderTheHourglass) {
    writeBitmap("pics/b.bmp", pattern(20, 10));
    writeBitmap("pics/a.bmp", pattern(30, 16));
    writeWinIni("[colors]\nBackground=0 128 64\n");
    forms::Screen().setMousePointer(kArrowPointer);
    watchStartup();

    startProgram();

    // The viewer is loaded before either window shows, then the main window
    // shows before the viewer, which already has the desktop colour.
    const auto load = position("load Form2");
    const auto showMain = position("show Form3");
    const auto showViewer = position("show Form2");
    const auto click = position("click File1");
    ASSERT_GE(load, 0);
    ASSERT_GE(showMain, 0);
    ASSERT_GE(showViewer, 0);
    ASSERT_GE(click, 0);
    EXPECT_FALSE(log_[static_cast<std::size_t>(load)].mainVisible);
    EXPECT_LT(load, showMain);
    EXPECT_LT(showMain, showViewer);
    EXPECT_EQ(log_[static_cast<std::size_t>(showViewer)].viewerColour, qRgb(0, 128, 64));
    // Each window gets its Resize when first shown.
    EXPECT_GT(position("Resize Form3"), showMain);
    EXPECT_GT(position("Resize Form2"), showViewer);
    // The first file (a.bmp, 30 x 16) is previewed once both windows are up.
    EXPECT_LT(showViewer, click);
    EXPECT_TRUE(log_[static_cast<std::size_t>(click)].mainVisible);
    EXPECT_TRUE(log_[static_cast<std::size_t>(click)].viewerVisible);
    EXPECT_EQ(form3().File1.FileName(), "a.bmp");
    // The Resizable option is applied after the preview: with the option on,
    // the picture box grows by its two frame pixels.
    const auto framed = position("resize DestinationPic 32x18");
    EXPECT_GT(framed, click);

    // Every step up to the end of start-up ran with the hourglass, StartingUp
    // True and the timer not armed; no tick ran during start-up.
    for (const Moment& m : log_) {
        SCOPED_TRACE(m.what);
        EXPECT_NE(m.what, "tick");
        EXPECT_EQ(m.startingUp, True);
        EXPECT_EQ(m.timerInterval, 0);
        EXPECT_EQ(m.pointer, forms::kPointerHourglass);
        EXPECT_EQ(m.shownPointer, std::optional<Qt::CursorShape>(Qt::WaitCursor));
    }

    // Afterwards: the saved pointer is back, the timer ticks every 10 ms.
    EXPECT_EQ(forms::Screen().MousePointer(), kArrowPointer);
    EXPECT_EQ(shownPointer(), std::optional<Qt::CursorShape>(Qt::ArrowCursor));
    EXPECT_EQ(program().StartingUp, False);
    EXPECT_EQ(program().OwnWindowActive, True);
    EXPECT_EQ(program().LastDrive, form3().Drive1.Drive());
    EXPECT_EQ(form3().Timer1.Interval(), 10);
    // The main window took the focus last, in front of the viewer (the
    // window system tells of the activation through the event loop).
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), form3().window());
    log_.clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("tick") != nullptr; }, 5000)) << "Timer1 does not tick after start-up";
    const Moment* tick = find("tick");
    EXPECT_EQ(tick->startingUp, False);
}

TEST_F(StartupTest, StartFolderWithoutPicturesSelectsNothing) {
    writeText("pics/notes.txt", "not a picture");
    forms::Screen().setMousePointer(kArrowPointer);
    watchStartup();

    startProgram();

    EXPECT_EQ(find("click File1"), nullptr);
    EXPECT_EQ(find("show Form3")->shownPointer, std::optional<Qt::CursorShape>(Qt::WaitCursor));
    EXPECT_EQ(form3().File1.ListCount(), 0);
    EXPECT_EQ(form3().File1.ListIndex(), -1);
    EXPECT_TRUE(form3().Picture1.Picture().empty());
    EXPECT_TRUE(form3().Visible());
    EXPECT_TRUE(form2().Visible());
    EXPECT_EQ(forms::Screen().MousePointer(), kArrowPointer);
    EXPECT_EQ(program().StartingUp, False);
    EXPECT_EQ(form3().Timer1.Interval(), 10);
    EXPECT_TRUE(host_->messageBoxes.empty());
}

TEST_F(StartupTest, RefusedVersionRestoresThePointerShowsItsMessageAndEnds) {
    host_->settings["KESTRELLE_WINVER"] = "3.0";
    forms::Screen().setMousePointer(kArrowPointer);
    bool asked = false;
    host_->onMessageBox = [&](const MessageBoxRequest&) {
        asked = true;
        EXPECT_EQ(forms::Screen().MousePointer(), kArrowPointer) << "pointer not restored before the message";
        EXPECT_FALSE(form3().Visible());
        EXPECT_FALSE(form2Exists() && form2().Visible());
        EXPECT_EQ(host_->ends, 0) << "the program ended before the message was answered";
    };

    startProgram();

    ASSERT_TRUE(asked);
    ASSERT_EQ(host_->messageBoxes.size(), 1u);
    EXPECT_EQ(host_->messageBoxes[0].text, "This program requires Windows 3.1.");
    EXPECT_EQ(host_->messageBoxes[0].caption, "Kestrelle Changer 4.0");
    EXPECT_EQ(host_->messageBoxes[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(host_->messageBoxes[0].icon, MessageIcon::None);
    EXPECT_EQ(host_->ends, 1);
    EXPECT_TRUE(forms::programEnded());
    EXPECT_EQ((std::vector<std::string>{"messageBox This program requires Windows 3.1.", "endProgram"}), host_->trace);
    // Nothing else of the start-up ran.
    EXPECT_FALSE(form3().Visible());
    EXPECT_FALSE(form2Exists() && (form2().loaded() || form2().Visible()));
    EXPECT_EQ(form3().Timer1.Interval(), 0);
    EXPECT_EQ(forms::Screen().MousePointer(), kArrowPointer);
}

// The version test compares (major, minor) as numbers with (3, 10): a
// two-digit major is newer, not older, whatever its text compares as.
struct VersionCase {
    const char* name;
    const char* setting;
    bool starts;
};
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.setting; }

class VersionTest : public ProgramTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionTest, StartsOrRefuses) {
    const VersionCase& c = GetParam();
    host_->settings["KESTRELLE_WINVER"] = c.setting;
    startProgram();
    if (c.starts) {
        EXPECT_TRUE(host_->messageBoxes.empty());
        EXPECT_EQ(host_->ends, 0);
        EXPECT_TRUE(form3().Visible());
        EXPECT_EQ(form3().Timer1.Interval(), 10);
    } else {
        ASSERT_EQ(host_->messageBoxes.size(), 1u);
        EXPECT_EQ(host_->messageBoxes[0].text, "This program requires Windows 3.1.");
        EXPECT_EQ(host_->messageBoxes[0].caption, "Kestrelle Changer 4.0");
        EXPECT_EQ(host_->ends, 1);
        EXPECT_FALSE(form3().Visible());
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, VersionTest,
                         ::testing::Values(VersionCase{"Windows_3_0", "3.0", false},
                                           VersionCase{"Windows_3_1_written_short", "3.1", true},
                                           VersionCase{"Windows_3_10", "3.10", true},
                                           VersionCase{"Windows_3_11", "3.11", true},
                                           VersionCase{"Windows_3_95", "3.95", true},
                                           VersionCase{"Windows_4_0", "4.0", true},
                                           VersionCase{"Windows_10_0", "10.0", true}),
                         [](const ::testing::TestParamInfo<VersionCase>& row) { return row.param.name; });

}  // namespace
}  // namespace kestrelle::testing
