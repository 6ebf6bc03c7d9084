// SPDX-License-Identifier: GPL-3.0-or-later
// The About window: its texts from the Windows flags, opened modeless from
// the main window's About icon, centred when loaded and only brought to the
// front while open, closed by OK.

#include "about/about_frm.h"
#include "main_window/form3.h"
#include "platform/forms/runtime.h"
#include "platform/forms/twips.h"
#include "platform/kernel/version.h"
#include "tests/support/program_fixture.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

namespace kestrelle::testing {
namespace {

struct FlagsCase {
    const char* name;
    std::uint32_t flags;
    const char* mode;
    const char* coProcessor;
};
void PrintTo(const FlagsCase& c, std::ostream* os) { *os << c.name; }

class AboutTextsTest : public ::testing::TestWithParam<FlagsCase> {};

TEST_P(AboutTextsTest, DescribeTheFlags) {
    const FlagsCase& c = GetParam();
    const WindowsFacts facts = describeWinFlags(c.flags);
    EXPECT_EQ(facts.mode, c.mode);
    EXPECT_EQ(facts.coProcessor, c.coProcessor);
}

// The other bits of the word must not sway either text.
constexpr std::uint32_t kOtherBits = WF_PMODE | WF_CPU386;

INSTANTIATE_TEST_SUITE_P(
    Flags, AboutTextsTest,
    ::testing::Values(FlagsCase{"EnhancedWithCoprocessor", kOtherBits | WF_ENHANCED | WF_80x87, "386 Enhanced Mode",
                                "Present"},
                      FlagsCase{"EnhancedWithout", kOtherBits | WF_ENHANCED, "386 Enhanced Mode", "Not Present"},
                      FlagsCase{"StandardWithCoprocessor", kOtherBits | WF_80x87, "Standard Mode", "Present"},
                      FlagsCase{"StandardWithout", kOtherBits, "Standard Mode", "Not Present"},
                      FlagsCase{"AllOtherBitsSet", ~(WF_ENHANCED | WF_80x87), "Standard Mode", "Not Present"}),
    [](const ::testing::TestParamInfo<FlagsCase>& row) { return row.param.name; });

class AboutWindowTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // A frame, so that centring has to use the outer size.
        host_->frame = QMargins(4, 22, 4, 4);
        startProgram();
        ASSERT_TRUE(form3().Visible());
    }

    static void clickAbout() { QTest::mouseClick(form3().Picture5.widget(), Qt::LeftButton); }
    static void clickOk() {
        QTest::mouseClick(aboutFrm().OK.widget(), Qt::LeftButton);
        // The unloaded window is discarded on the next turn of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The centred outer top-left corner, in pixels: half the free room of
    // the screen around the outer size (393 x 212 and the frame), taken in
    // twips and rounded to pixels.
    QPoint centredCorner() const {
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        const QMargins& m = host_->frame;
        const double outerW = (393 + m.left() + m.right()) * 15.0;
        const double outerH = (212 + m.top() + m.bottom()) * 15.0;
        return {forms::twipsToPixels((screen.width() * 15.0 - outerW) / 2),
                forms::twipsToPixels((screen.height() * 15.0 - outerH) / 2)};
    }
    QPoint outerCorner() const {
        const QPoint client = aboutFrm().window()->geometry().topLeft();
        return client - QPoint(host_->frame.left(), host_->frame.top());
    }
};

TEST_F(AboutWindowTest, OpensCentredWithTheHostsFlags) {
    host_->fpu = true;
    clickAbout();
    ASSERT_TRUE(aboutFrmLoaded());
    EXPECT_TRUE(aboutFrm().Visible());
    EXPECT_EQ(outerCorner(), centredCorner());
    EXPECT_EQ(aboutFrm().window()->size(), QSize(393, 212));
    // This host always runs in enhanced mode.
    EXPECT_EQ(aboutFrm().lblModeInfo.Caption(), "386 Enhanced Mode");
    EXPECT_EQ(aboutFrm().lblCoProcessorInfo.Caption(), "Present");
}

TEST_F(AboutWindowTest, ReopeningKeepsPlaceAndTextsUntilOkUnloadsIt) {
    host_->fpu = true;
    clickAbout();
    ASSERT_TRUE(aboutFrmLoaded());
    AboutFrm* first = &aboutFrm();

    // The user moves it; the machine's flags would now read differently.
    first->window()->move(17, 31);
    host_->fpu = false;
    clickAbout();
    EXPECT_EQ(&aboutFrm(), first) << "a second click loaded the window again";
    EXPECT_EQ(first->window()->pos(), QPoint(17, 31));
    EXPECT_EQ(first->lblCoProcessorInfo.Caption(), "Present");
    EXPECT_TRUE(first->Visible());

    clickOk();
    EXPECT_FALSE(aboutFrmLoaded());

    // Loaded afresh: centred again, flags read again.
    clickAbout();
    ASSERT_TRUE(aboutFrmLoaded());
    EXPECT_EQ(outerCorner(), centredCorner());
    EXPECT_EQ(aboutFrm().lblCoProcessorInfo.Caption(), "Not Present");
    EXPECT_EQ(host_->ends, 0) << "closing About must not end the program";
}

TEST_F(AboutWindowTest, IsModelessSoTheMainWindowStaysUsable) {
    clickAbout();
    ASSERT_TRUE(aboutFrmLoaded());
    EXPECT_EQ(aboutFrm().window()->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // A click on the main window's Float icon works while About is open.
    QTest::mouseClick(form3().Picture3.widget(), Qt::LeftButton);
    EXPECT_TRUE(host_->topmostState);
    EXPECT_TRUE(aboutFrm().Visible());
}

// The rows of a label's picture that hold dark pixels, as bands of
// consecutive rows.
std::vector<std::pair<int, int>> inkBands(const QImage& image) {
    std::vector<std::pair<int, int>> bands;
    for (int y = 0; y < image.height(); ++y) {
        bool dark = false;
        for (int x = 0; x < image.width() && !dark; ++x) dark = qGray(image.pixel(x, y)) < 100;
        if (!dark) continue;
        if (!bands.empty() && bands.back().second == y - 1) bands.back().second = y;
        else bands.emplace_back(y, y);
    }
    return bands;
}

TEST_F(AboutWindowTest, TheTitleIsDrawnWholeAndAlone) {
    clickAbout();
    ASSERT_TRUE(aboutFrmLoaded());
    AboutFrm& about = aboutFrm();
    // "Kestrelle" on one line; the "(tm)" that does not fit beside it is not
    // drawn at all, not even its top peeking under the name.
    const auto title = inkBands(about.Label1.widget()->grab().toImage());
    ASSERT_EQ(title.size(), 1u) << "a fragment of a second line shows";
    EXPECT_GE(title[0].second - title[0].first + 1, 15) << "the 18 pt title is not that small";
    // The mark beside it shows whole: its capitals' full height.
    const auto mark = inkBands(about.Label6.widget()->grab().toImage());
    ASSERT_EQ(mark.size(), 1u);
    EXPECT_EQ(mark[0].second - mark[0].first + 1, 9) << "the TM mark is cut";
}

// OK is neither the default nor the cancel button: Enter closes the window
// only through a focused OK. Esc closes it from anywhere in it, as a dialog
// closes, and leaves the main window as it was.
TEST_F(AboutWindowTest, EnterAnswersOnlyAFocusedOkAndEscClosesTheDialog) {
    clickAbout();
    ASSERT_TRUE(aboutFrmLoaded());
    AboutFrm& about = aboutFrm();
    EXPECT_FALSE(about.OK.Default());
    EXPECT_FALSE(about.OK.Cancel());
    EXPECT_TRUE(about.isDialog());

    // With the emblem focused, Enter does not close the window.
    about.Picture2.widget()->setFocus();
    QTest::keyClick(about.Picture2.widget(), Qt::Key_Return);
    EXPECT_TRUE(aboutFrmLoaded());

    // Pressed while it has the focus, OK closes it.
    about.OK.widget()->setFocus();
    QTest::keyClick(about.OK.widget(), Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(aboutFrmLoaded());

    // Esc, with the emblem or OK focused.
    for (bool onOk : {false, true}) {
        SCOPED_TRACE(onOk ? "OK focused" : "emblem focused");
        clickAbout();
        ASSERT_TRUE(aboutFrmLoaded());
        QWidget* focused = onOk ? aboutFrm().OK.widget() : aboutFrm().Picture2.widget();
        focused->setFocus();
        QTest::keyClick(focused, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(aboutFrmLoaded());
        EXPECT_TRUE(form3().Visible());
        EXPECT_FALSE(forms::programEnded());
    }
}

}  // namespace
}  // namespace kestrelle::testing
