// SPDX-License-Identifier: GPL-3.0-or-later
// The message box's presentation, on Qt's offscreen platform: plain text
// whatever it holds, a size that fits the screen whatever its length, the
// placement centred on the screen's free area and wholly on it, and the
// answer of each button and of closing the box.

#include "platform/real_host/message_box_window.h"

#include "platform/forms/classic_text.h"
#include "platform/forms/runtime.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace kestrelle {
namespace {

// Checks a modal message box in two ways: its geometry as plain arithmetic on rectangles, and real
// boxes built on the primary screen. The rectangle tests need no fixture, while tests that build a
// box use this one, which prepares the runtime first and supplies requests. Tests that run a box
// queue their key press, click or close on a timer before calling ask(), because ask() returns
// only once the box has closed. Its return value is then compared with the expected answer.
class MessageBoxWindowTest : public ::testing::Test {
protected:
    // gtest runs this before each test body, so the runtime is ready before a box is built or the
    // primary screen is queried.
    void SetUp() override { forms::initialiseRuntime(); }
    static QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    static MessageBoxRequest request(std::string text, MessageButtons buttons = MessageButtons::Ok) {
        MessageBoxRequest r;
        r.text = std::move(text);
        r.caption = "Kestrelle Changer 4.0";
        r.buttons = buttons;
        return r;
    }
};

struct PlaceCase {
    // Also becomes the suffix of the generated test's name, so it must be unique within the suite
    // and hold only letters, digits and underscores.
    const char* name;
    QSize outer;
    QRect available;
    QPoint expected;
};
// gtest finds this by argument-dependent lookup and prints the case's name on failure; without it
// the report would show the struct's raw bytes.
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class Placement : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(Placement, CentredAndWhollyOnTheScreen) {
    const PlaceCase& c = GetParam();
    EXPECT_EQ(placeOnScreen(c.outer, c.available), c.expected);
}

// Half the spare space is added to the area's own origin: below the panel, y is 30 + (738 - 100) /
// 2 = 349. A box too large for the area would get a negative offset, (1024 - 1200) / 2 = -88, so
// that axis stays at the area's left or top edge instead, keeping the start of the box visible.
INSTANTIATE_TEST_SUITE_P(
    Cases, Placement,
    ::testing::Values(PlaceCase{"centred", {300, 100}, {0, 0, 1024, 768}, {362, 334}},
                      PlaceCase{"centred_on_a_second_screen", {300, 100}, {1024, 0, 800, 600}, {1274, 250}},
                      PlaceCase{"below_a_top_panel", {300, 100}, {0, 30, 1024, 738}, {362, 349}},
                      PlaceCase{"wider_than_the_screen", {1200, 100}, {0, 0, 1024, 768}, {0, 334}},
                      PlaceCase{"taller_than_the_screen", {300, 900}, {0, 24, 1024, 744}, {362, 24}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(MessageArea, TheScreensFreeAreaElseItsWholeAreaElseTheClassicScreen) {
    struct Row {
        const char* label;
        QRect available;
        QRect whole;
        QRect expected;
    };
    const std::vector<Row> rows = {
        {"the free area", {0, 30, 1024, 738}, {0, 0, 1024, 768}, {0, 30, 1024, 738}},
        {"a screen whose free area is empty", {0, 0, 0, 0}, {1024, 0, 800, 600}, {1024, 0, 800, 600}},
        {"a screen of no size (every output off)", {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 640, 480}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(messageArea(row.available, row.whole), row.expected);
    }
}

TEST_F(MessageBoxWindowTest, MarkupInATextIsShownAsItIs) {
    // A drive label that rich text would draw as a picture filling the screen.
    const std::string label = "Error reading drive d: [<img width=20000 height=20000 src=q>]";
    MessageBoxWindow box(request(label), QGuiApplication::primaryScreen());
    EXPECT_EQ(box.text(), QString::fromStdString(label));
    // Measured with no flags and no wrapping width, this is the size of the raw characters. Had
    // the box interpreted the tag, its text rectangle would differ.
    const QSize literal =
        forms::classicTextSize(box.font(), QString::fromStdString(label), 0, 0, box.devicePixelRatioF());
    EXPECT_EQ(box.textRect().size(), literal) << "the text is laid out as its own characters, on one line";
    EXPECT_LT(box.width(), available().width());
    EXPECT_LT(box.height(), 120);
}

TEST_F(MessageBoxWindowTest, AnyTextFitsTheScreen) {
    // Left, top, right, bottom: the outer rectangle is 8 pixels wider and 26 higher than the box
    // itself.
    const QMargins frame(4, 22, 4, 4);
    // The first text has no space to break at, the second can wrap between any two words, so both
    // ways of limiting the size are tried.
    for (const std::string& text : {std::string(20000, 'x'), [] {
             std::string words;
             for (int i = 0; i < 3000; ++i) words += "word ";
             return words;
         }()}) {
        MessageBoxWindow box(request(text), QGuiApplication::primaryScreen());
        box.place(frame);
        const QRect outer = box.geometry().marginsAdded(frame);
        EXPECT_TRUE(available().contains(outer)) << "outer " << outer.x() << "," << outer.y() << " "
                                                 << outer.width() << "x" << outer.height();
        // Multiplied before dividing, since 5 / 8 alone is 0 in integers; a width of 1024 allows
        // 640.
        EXPECT_LE(box.textRect().width(), available().width() * 5 / 8);
    }
}

TEST_F(MessageBoxWindowTest, PlacedAtItsFinalSizeCentredWithTheFrame) {
    const QMargins frame(1, 20, 1, 1);
    MessageBoxWindow box(request("Can't load that picture."), QGuiApplication::primaryScreen());
    // Taken before place(), so the later comparison covers both placing and showing.
    const QSize before = box.size();
    box.place(frame);
    // Shown, it keeps the size it was placed at.
    QTimer::singleShot(0, &box, [&] {
        EXPECT_EQ(box.size(), before);
        // Ends the wait in ask(), which would otherwise never return.
        box.reject();
    });
    box.ask();
    const QRect outer = box.geometry().marginsAdded(frame);
    // One pixel of tolerance, because integer centres round when the spare space is odd.
    EXPECT_LE(std::abs(outer.center().x() - available().center().x()), 1);
    EXPECT_LE(std::abs(outer.center().y() - available().center().y()), 1);
}

struct AnswerCase {
    const char* name;
    MessageButtons buttons;
    int press;  // the button pressed, -1 to close the box with Esc
    MessageAnswer expected;
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

// Takes only the parameter interface, because TestWithParam would bring in a second gtest Test
// base beside the fixture's.
class Answers : public MessageBoxWindowTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(Answers, EachButtonAndClosingMeanWhatTheySay) {
    const AnswerCase& c = GetParam();
    MessageBoxWindow box(request("Question?", c.buttons), QGuiApplication::primaryScreen());
    QTimer::singleShot(0, &box, [&] {
        if (c.press < 0) {
            QTest::keyClick(&box, Qt::Key_Escape);
            return;
        }
        const QList<QPushButton*> buttons = box.findChildren<QPushButton*>();
        // Guards the index below. A failed ASSERT leaves only this lambda, so the box then stays
        // open until the three-second timer closes it.
        ASSERT_GT(buttons.size(), c.press);
        buttons[c.press]->click();
    });
    bool stuck = false;
    // Keeps a box that ignores its input from hanging the run. The flag is needed because the
    // forced close also makes ask() return an answer, which could happen to match. With the box as
    // context, the timer dies with it.
    QTimer::singleShot(3000, &box, [&] {
        stuck = true;
        box.done(QDialog::Accepted);
    });
    EXPECT_EQ(box.ask(), c.expected);
    EXPECT_FALSE(stuck) << "the box did not close";
}

// Closing gives Cancel where the set has it, No for Yes/No, and Ok when that is the sole button.
INSTANTIATE_TEST_SUITE_P(
    Cases, Answers,
    ::testing::Values(AnswerCase{"ok", MessageButtons::Ok, 0, MessageAnswer::Ok},
                      AnswerCase{"ok_closed", MessageButtons::Ok, -1, MessageAnswer::Ok},
                      AnswerCase{"yes", MessageButtons::YesNo, 0, MessageAnswer::Yes},
                      AnswerCase{"no", MessageButtons::YesNo, 1, MessageAnswer::No},
                      AnswerCase{"yes_no_closed", MessageButtons::YesNo, -1, MessageAnswer::No},
                      AnswerCase{"yes_no_cancel_closed", MessageButtons::YesNoCancel, -1, MessageAnswer::Cancel},
                      AnswerCase{"ok_cancel_closed", MessageButtons::OkCancel, -1, MessageAnswer::Cancel},
                      AnswerCase{"retry", MessageButtons::RetryCancel, 0, MessageAnswer::Retry},
                      AnswerCase{"ignore", MessageButtons::AbortRetryIgnore, 2, MessageAnswer::Ignore}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(MessageBoxWindowTest, EnterPressesTheDefaultButton) {
    MessageBoxRequest r = request("Really?", MessageButtons::YesNoCancel);
    // Counted from 0, so 1 is No among Yes, No and Cancel; it differs both from the first button
    // and from the timeout's Cancel.
    r.defaultButton = 1;
    MessageBoxWindow box(r, QGuiApplication::primaryScreen());
    QTimer::singleShot(0, &box, [&] { QTest::keyClick(&box, Qt::Key_Return); });
    // Had Enter done nothing, the box closes itself (Cancel) instead of hanging.
    QTimer::singleShot(3000, &box, [&] { box.reject(); });
    EXPECT_EQ(box.ask(), MessageAnswer::No);
}

}  // namespace
}  // namespace kestrelle
