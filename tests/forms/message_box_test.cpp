// SPDX-License-Identifier: GPL-3.0-or-later
// MsgBox: the classic style number reaches the host as named icon, buttons
// and default button; the host's answer comes back as the classic number;
// carriage returns become line breaks; the caption defaults to the title.

#include "platform/forms/errors.h"
#include "platform/forms/message_style.h"
#include "platform/forms/runtime.h"
#include "tests/files/temp_tree.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

namespace kestrelle {
namespace {

using testing::HostScope;

// Each row goes straight through decodeMessageStyle, with no host and no box. The style is a sum
// of groups read apart from each other: 36 is 32 + 4, so it gives the question icon and Yes and
// No, and 4132 adds 4096 to that without altering any of the three results.
TEST(MsgBox, StyleNumbersAreDecodedIntoNamedValues) {
    struct Row {
        const char* name;
        int style;
        MessageIcon icon;
        MessageButtons buttons;
        // Counted from zero, so 256 selects index 1 and 512 selects index 2.
        int defaultButton;
    };
    // The last rows fix the fallbacks. 514 is 512 + 2 and has a third button to point at, but 516
    // is 512 + 4 and Yes and No has only two, so the default returns to 0. Unknown buttons (7)
    // become OK and an unknown icon (80 is 5 * 16) becomes none, without an error.
    const Row rows[] = {
        {"0: OK only", 0, MessageIcon::None, MessageButtons::Ok, 0},
        {"1: OK, Cancel", 1, MessageIcon::None, MessageButtons::OkCancel, 0},
        {"2: Abort, Retry, Ignore", 2, MessageIcon::None, MessageButtons::AbortRetryIgnore, 0},
        {"3: Yes, No, Cancel", 3, MessageIcon::None, MessageButtons::YesNoCancel, 0},
        {"4: Yes, No", 4, MessageIcon::None, MessageButtons::YesNo, 0},
        {"5: Retry, Cancel", 5, MessageIcon::None, MessageButtons::RetryCancel, 0},
        {"16: stop", 16, MessageIcon::Critical, MessageButtons::Ok, 0},
        {"36: question, Yes and No", 36, MessageIcon::Question, MessageButtons::YesNo, 0},
        {"48 + 1: exclamation, OK and Cancel", 49, MessageIcon::Exclamation, MessageButtons::OkCancel, 0},
        {"64: information", 64, MessageIcon::Information, MessageButtons::Ok, 0},
        {"256 + 4: No is the default", 260, MessageIcon::None, MessageButtons::YesNo, 1},
        {"512 + 2: Ignore is the default", 514, MessageIcon::None, MessageButtons::AbortRetryIgnore, 2},
        {"512 + 4: no third button, the first is the default", 516, MessageIcon::None, MessageButtons::YesNo, 0},
        {"4096 + 36: system-modal changes nothing", 4132, MessageIcon::Question, MessageButtons::YesNo, 0},
        {"7: no such buttons, OK", 7, MessageIcon::None, MessageButtons::Ok, 0},
        {"80: no such icon, none", 80, MessageIcon::None, MessageButtons::Ok, 0},
    };
    for (const auto& row : rows) {
        const MessageBoxRequest r = forms::decodeMessageStyle(row.style);
        EXPECT_EQ(r.icon, row.icon) << row.name;
        EXPECT_EQ(r.buttons, row.buttons) << row.name;
        EXPECT_EQ(r.defaultButton, row.defaultButton) << row.name;
    }
}

TEST(MsgBox, AnswersComeBackAsClassicNumbers) {
    HostScope host;
    const std::pair<MessageAnswer, int> rows[] = {
        {MessageAnswer::Ok, 1},    {MessageAnswer::Cancel, 2}, {MessageAnswer::Abort, 3}, {MessageAnswer::Retry, 4},
        {MessageAnswer::Ignore, 5}, {MessageAnswer::Yes, 6},    {MessageAnswer::No, 7},
    };
    for (const auto& [answer, number] : rows) {
        host->answers = {answer};
        // Style 3 stays the same for every answer, even those its buttons do not offer, such as
        // Abort: the number returned depends on the answer alone.
        EXPECT_EQ(forms::MsgBox("?", 3), number) << number;
    }
}

TEST(MsgBox, TextAndCaptionReachTheHostInItsOwnTerms) {
    HostScope host;
    forms::setApplicationTitle("Title");
    // A lone carriage return is one break and a CR LF pair is also one. Turning each CR into a
    // line feed without joining the pair would give two breaks between "two" and "three".
    forms::MsgBox("one\r\rtwo\r\nthree\rfour", 36);
    forms::MsgBox("plain", 0, "Own caption");
    // Reset before the first ASSERT, which leaves the test at once on failure and would otherwise
    // carry the title into later tests.
    forms::setApplicationTitle({});
    ASSERT_EQ(host->messageBoxes.size(), 2u);
    EXPECT_EQ(host->messageBoxes[0].text, "one\n\ntwo\nthree\nfour");
    EXPECT_EQ(host->messageBoxes[0].caption, "Title");
    EXPECT_EQ(host->messageBoxes[0].icon, MessageIcon::Question);
    EXPECT_EQ(host->messageBoxes[1].caption, "Own caption");
}

// An error nothing traps abandons its handler and is told to the user in one
// box; the program goes on.
TEST(MsgBox, AnUntrappedErrorIsShownOnce) {
    HostScope host;
    struct Row {
        const char* name;
        std::function<void()> handler;
        const char* text;
    };
    const Row rows[] = {
        {"run-time error", [] { forms::raise(forms::kErrPathNotFound, "c:\\none"); }, "Path not found: c:\\none"},
        {"memory runs out", [] { throw std::bad_alloc(); }, "Out of memory"},
        {"anything else", [] { throw std::runtime_error("odd"); }, "Unexpected error: odd"},
    };
    for (const auto& row : rows) {
        host->messageBoxes.clear();
        bool after = false;
        // The flag stays false only if the exception left the lambda, and reaching the checks
        // below shows that runHandler returned normally instead of passing the exception on.
        forms::runHandler([&] {
            row.handler();
            after = true;
        });
        EXPECT_FALSE(after) << row.name;
        ASSERT_EQ(host->messageBoxes.size(), 1u) << row.name;
        EXPECT_EQ(host->messageBoxes[0].text, row.text) << row.name;
    }
}

}  // namespace
}  // namespace kestrelle
