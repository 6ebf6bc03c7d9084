// SPDX-License-Identifier: GPL-3.0-or-later
// The main window and the viewer held in one window, as the program holds
// them where the windowing system places every window itself (native
// Wayland): the viewer directly under the main window and showing the
// preview, the note under both, the window standing for the main window when
// the activation check asks which window is active, and closing it ending
// the program.

#include "app/windowing_platform.h"
#include "main_window/form3.h"
#include "platform/forms/form_holder.h"
#include "platform/forms/handles.h"
#include "preview/form2.h"
#include "tests/support/program_fixture.h"

#include <QLabel>

#include <memory>
#include <vector>

namespace kestrelle::testing {
namespace {

class HeldWindowsTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        picture_ = pattern(12, 8);
        writeBitmap("pics/a.bmp", picture_);
        holder_ = std::make_unique<forms::FormHolder>(std::vector<forms::Form*>{&form3(), &form2()},
                                                      nativeWaylandNote());
        startProgram();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        ProgramTest::TearDown();
        holder_.reset();
    }

    QRect inHolder(const QWidget* w) const { return QRect(w->mapTo(holder_.get(), QPoint(0, 0)), w->size()); }

    QImage picture_;
    std::unique_ptr<forms::FormHolder> holder_;
};

TEST_F(HeldWindowsTest, TheViewerLiesUnderTheMainWindowAndTheNoteUnderBoth) {
    ASSERT_TRUE(holder_->isVisible()) << "showing the main window did not show the window holding it";
    EXPECT_EQ(form3().window()->window(), holder_.get());
    EXPECT_EQ(form2().window()->window(), holder_.get());
    EXPECT_EQ(holder_->windowTitle(), "Kestrelle 4.0 (tm)");

    const QRect main = inHolder(form3().window());
    const QRect viewer = inHolder(form2().window());
    EXPECT_EQ(main.topLeft(), QPoint(0, 0));
    EXPECT_EQ(viewer.topLeft(), QPoint(0, main.bottom() + 1)) << "the viewer is not directly under the main window";
    EXPECT_EQ(viewer.width(), main.width());
    EXPECT_EQ(viewer.height(), 152);

    ASSERT_NE(holder_->note(), nullptr);
    EXPECT_TRUE(holder_->note()->isVisible());
    EXPECT_EQ(holder_->note()->text().toStdString(), nativeWaylandNote());
    const QRect note = inHolder(holder_->note());
    EXPECT_GE(note.top(), viewer.bottom() + 1);
    EXPECT_TRUE(holder_->rect().contains(note)) << "the note is cut";
    EXPECT_TRUE(holder_->rect().contains(main.united(viewer)));

    // What the window shows where the viewer lies is the preview: the
    // picture tiled from the corner.
    const QImage shown = holder_->grab().toImage();
    for (const QPoint p : {QPoint(0, 0), QPoint(5, 3), QPoint(12 + 5, 8 + 3)}) {
        EXPECT_EQ(shown.pixel(viewer.topLeft() + p) & 0xFFFFFF, picture_.pixel(p.x() % 12, p.y() % 8) & 0xFFFFFF)
            << "at " << p.x() << "," << p.y() << " of the viewer";
    }
}

TEST_F(HeldWindowsTest, ComingBackToTheWindowIsComingBackToTheProgram) {
    // The activation check takes the held window for the main window: away
    // and back, the folder is read again.
    host_->active = holder_.get();
    forms::runHandler([] { form3().Timer1_Timer(); });
    host_->active = nullptr;
    forms::runHandler([] { form3().Timer1_Timer(); });
    ASSERT_EQ(program().OwnWindowActive, False);
    writeBitmap("pics/b.bmp", pattern(3, 3));
    host_->active = holder_.get();
    forms::runHandler([] { form3().Timer1_Timer(); });
    EXPECT_EQ(program().OwnWindowActive, True);
    EXPECT_EQ(form3().File1.ListCount(), 2) << "the folder was not read again";
    EXPECT_EQ(forms::handleFromWindow(holder_.get()), form3().hWnd());
}

TEST_F(HeldWindowsTest, ClosingTheWindowEndsTheProgram) {
    holder_->close();
    EXPECT_EQ(host_->ends, 1);
    EXPECT_TRUE(forms::programEnded());
    EXPECT_FALSE(holder_->isVisible());
}

}  // namespace
}  // namespace kestrelle::testing
