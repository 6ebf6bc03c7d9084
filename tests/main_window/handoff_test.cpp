// SPDX-License-Identifier: GPL-3.0-or-later
// The hand-off to the paint program from the file list: which question is
// asked, what reaches the clipboard (its pixels), which program and argument
// list are started, and the pointer put back on every way out.

#include "app/program.h"
#include "main_window/form3.h"
#include "preview/form2.h"
#include "preview/handoff.h"
#include "tests/main_window/main_window_fixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kestrelle::testing {
namespace {

using forms::runHandler;
using Args = std::vector<std::string>;

// Set before a hand-off and expected again after it. It differs from the hourglass shown
// meanwhile, so a pointer that was not put back is noticed.
constexpr int kArrowPointer = 1;
const char* const kScaled =
    "Do you want to start Paintbrush with the scaled image in the clipboard ready for pasting to create a new file?";
// Only the tail is fixed, as the file's name in capitals stands in front of it. It begins with the
// blank that separates the two.
const char* const kNotBitmapTail =
    " This image is not a .BMP file and can't be directly changed in Paintbrush.\n\nDo you want to start Paintbrush "
    "with the image in the clipboard ready for pasting to create a new file?";

// Fixture for the hand-off tests. A test selects a file, may stretch its picture in the viewer,
// and runs the hand-off with prepared answers. The host double records message boxes, clipboard
// images and launches instead of performing them, and the tests compare those records.
class HandOffTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        writeBitmap("pics/sky.bmp", pattern(40, 20));
        // Not a bitmap file by its name; its content is what the loader reads.
        writeBitmap("pics/shot.rle", pattern(30, 16));
        // Blanks, quotes, a semicolon and $( ) would be split or expanded by a shell, and a bare
        // leading dash could pass for an option. The name has to arrive as one argument,
        // unchanged.
        writeBitmap("pics/-my pic;$(touch x)'q\".bmp", pattern(12, 9));
        host_->programs["kolourpaint"] = "/usr/bin/kolourpaint";
        // The program starts last, so the files are on the drive when File1 first reads the folder
        // and the paint program is already there to be found.
        startProgram();
    }

    void select(const std::string& name) {
        runHandler([&] { form3().File1.setListIndex(fileRow(name)); });
        // An assertion in a helper ends only the helper. The test itself goes on, but is marked as
        // failed.
        ASSERT_EQ(form3().File1.FileName(), name);
    }
    // The user drags the picture in the viewer to about 50 × 30.
    static void stretch() {
        runHandler([] { form2().DestinationPic_MouseDown(1, 0, 50, 30); });
        runHandler([] { form2().DestinationPic_MouseUp(1, 0, 50, 30); });
        // A picture whose size in the viewer differs from Picture1 is what brings the question
        // about the scaled image. Without this difference the stretched rows would test the same
        // path as the others.
        ASSERT_NE(form2().DestinationPic.clientPixels(), form3().Picture1.clientPixels());
    }
    // Runs the hand-off with these answers; the pointers seen while each
    // question was open go to `pointers`.
    void handOff(std::deque<MessageAnswer> answers) {
        host_->answers = std::move(answers);
        // The records of earlier hand-offs are emptied, so each count and index checked afterwards
        // belongs to this run alone.
        host_->messageBoxes.clear();
        host_->launches.clear();
        host_->trace.clear();
        host_->clipboardImages.clear();
        host_->clipboardCleared = false;
        pointers.clear();
        // The hook runs while a box is open, the one moment when the hourglass can be seen, since
        // the pointer is back by the time the hand-off returns. It fires for error boxes as well
        // as questions.
        host_->onMessageBox = [&](const MessageBoxRequest&) { pointers.push_back(forms::Screen().MousePointer()); };
        forms::Screen().setMousePointer(kArrowPointer);
        runHandler([] { HandOffSelectedFile(); });
    }
    // The paint program is a program of the host system, so it is given the host path and not the
    // "c:\pics" form shown in the lists.
    std::string hostPathOf(const std::string& name) const { return (driveC_ / "pics" / name).string(); }

    std::vector<int> pointers;
};

// What the clipboard should hold afterwards: nothing new and not even cleared, the picture as
// stretched in the viewer, or the picture at its own size.
enum class Clip { Untouched, Stretched, Natural };

struct Row {
    const char* name;
    const char* file;
    bool stretched;
    std::deque<MessageAnswer> answers;
    std::vector<std::string> questions;  // "scaled", "not a bitmap"
    Clip clip;
    std::optional<Args> started;  // nullopt: nothing started; {} the paint program alone
};

TEST_F(HandOffTest, QuestionsClipboardAndStart) {
    using A = MessageAnswer;
    const std::string scaled = "scaled", notBitmap = "not a bitmap";
    // The scaled question comes first and Yes ends the matter there. After No, a bitmap is opened
    // as a file, while another kind leads to the second question. So shot.rle stretched with No,
    // Yes asks twice and puts the natural 30 by 16 picture on the clipboard.
    const Row rows[] = {
        {"bitmap at natural size opens itself", "sky.bmp", false, {}, {}, Clip::Untouched, Args{"sky.bmp"}},
        {"stretched bitmap, Yes: the stretched picture, paint program alone", "sky.bmp", true, {A::Yes}, {scaled},
         Clip::Stretched, Args{}},
        {"stretched bitmap, No: the file itself", "sky.bmp", true, {A::No}, {scaled}, Clip::Untouched,
         Args{"sky.bmp"}},
        {"not a bitmap, Yes: the natural picture", "shot.rle", false, {A::Yes}, {notBitmap}, Clip::Natural, Args{}},
        {"not a bitmap, No: nothing", "shot.rle", false, {A::No}, {notBitmap}, Clip::Untouched, std::nullopt},
        {"stretched non-bitmap, No then No: nothing", "shot.rle", true, {A::No, A::No}, {scaled, notBitmap},
         Clip::Untouched, std::nullopt},
        {"stretched non-bitmap, No then Yes: the natural picture, not the stretched", "shot.rle", true,
         {A::No, A::Yes}, {scaled, notBitmap}, Clip::Natural, Args{}},
        {"stretched non-bitmap, Yes: the stretched picture", "shot.rle", true, {A::Yes}, {scaled}, Clip::Stretched,
         Args{}},
        {"a name with a blank, quotes, ; $( ) and a leading - is one argument", "-my pic;$(touch x)'q\".bmp", false,
         {}, {}, Clip::Untouched, Args{"-my pic;$(touch x)'q\".bmp"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // All rows run in one program, so the viewer's stretch could carry over. Each unstretched
        // row is the first, follows an unstretched one, or selects a different file from the row
        // before; keep to this when adding rows.
        select(row.file);
        if (row.stretched) stretch();
        // Both pictures are taken before the hand-off, so the clipboard is compared with what the
        // user saw when starting it.
        const QImage stretchedPicture = form2().DestinationPic.surface().persistentImage();
        const QImage naturalPicture = form3().Picture1.surface().persistentImage();

        handOff(row.answers);

        std::vector<std::string> asked;
        for (const auto& box : host_->messageBoxes) {
            EXPECT_EQ(box.caption, kApplicationTitle);
            EXPECT_EQ(box.icon, MessageIcon::Question);
            EXPECT_EQ(box.buttons, MessageButtons::YesNo);
            // A known question is reduced to its short name. Any other text is kept whole, so an
            // unexpected box appears in full in the failure message.
            asked.push_back(box.text == kScaled ? "scaled" : box.text.find(kNotBitmapTail) != std::string::npos
                                                                 ? "not a bitmap"
                                                                 : box.text);
        }
        EXPECT_EQ(asked, row.questions);
        EXPECT_EQ(pointers, std::vector<int>(row.questions.size(), forms::kPointerHourglass))
            << "the hourglass is the pointer while a question is open";
        EXPECT_EQ(forms::Screen().MousePointer(), kArrowPointer) << "the pointer is put back";

        switch (row.clip) {
        case Clip::Untouched:
            EXPECT_FALSE(host_->clipboardCleared);
            EXPECT_TRUE(host_->clipboardImages.empty());
            break;
        case Clip::Stretched:
        case Clip::Natural:
            EXPECT_TRUE(host_->clipboardCleared);
            ASSERT_EQ(host_->clipboardImages.size(), 1u);
            // Both sides are brought to one pixel format first, so a difference in storage does
            // not fail the comparison and only the colours count.
            EXPECT_EQ(host_->clipboardImages[0].convertToFormat(QImage::Format_RGB32),
                      (row.clip == Clip::Stretched ? stretchedPicture : naturalPicture)
                          .convertToFormat(QImage::Format_RGB32));
            break;
        }
        if (!row.started) {
            EXPECT_TRUE(host_->launches.empty());
        } else {
            ASSERT_EQ(host_->launches.size(), 1u);
            EXPECT_EQ(host_->launches[0].program, "/usr/bin/kolourpaint");
            Args expected;
            // An empty list in the row gives an empty expectation: the paint program is started
            // without a file, and the user pastes the picture.
            for (const auto& name : *row.started) expected.push_back(hostPathOf(name));
            EXPECT_EQ(host_->launches[0].arguments, expected);
        }
        // The clipboard is emptied before the picture goes on it.
        if (row.clip != Clip::Untouched) {
            const auto clear = std::find(host_->trace.begin(), host_->trace.end(), "clearClipboard");
            const auto put = std::find(host_->trace.begin(), host_->trace.end(), "putClipboardImage");
            // If the clipboard was never cleared, the first search gives the end of the trace,
            // which is not before the second position, so the check fails then too.
            EXPECT_LT(clear, put);
        }
    }
    EXPECT_EQ(form3().Picture1.clientPixels(), QSize(12, 9)) << "the stretch never reached Picture1";
}

TEST_F(HandOffTest, TheSecondQuestionNamesTheFileInCapitals) {
    writeBitmap("pics/über.rle", pattern(8, 8));
    // The file was written after the start, so File1 has to read its folder again before the file
    // can be selected.
    runHandler([] { form3().File1.Refresh(); });
    select("über.rle");
    handOff({});
    ASSERT_EQ(host_->messageBoxes.size(), 1u);
    // The capitals must cover letters beyond ASCII: ü becomes Ü, although each takes two bytes in
    // UTF-8.
    EXPECT_EQ(host_->messageBoxes[0].text, std::string("ÜBER.RLE") + kNotBitmapTail);

    // With no file selected the name is empty: the question starts with the
    // blank, and only the clipboard is offered.
    runHandler([] { form3().File1.setListIndex(-1); });
    handOff({MessageAnswer::No});
    ASSERT_EQ(host_->messageBoxes.size(), 1u);
    EXPECT_EQ(host_->messageBoxes[0].text, kNotBitmapTail);
    EXPECT_TRUE(host_->launches.empty());
}

TEST_F(HandOffTest, APaintProgramThatCannotBeStartedIsReported) {
    host_->programs.clear();
    select("sky.bmp");
    handOff({});
    ASSERT_EQ(host_->messageBoxes.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the message and leaves the rest open.
    EXPECT_EQ(host_->messageBoxes[0].text.rfind("Can't start Paintbrush: no paint program is installed", 0), 0u)
        << host_->messageBoxes[0].text;
    EXPECT_EQ(host_->messageBoxes[0].caption, kApplicationTitle);
    EXPECT_EQ(host_->messageBoxes[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(pointers, std::vector<int>{forms::kPointerHourglass});
    EXPECT_EQ(forms::Screen().MousePointer(), kArrowPointer);

    host_->programs["gimp"] = "/usr/bin/gimp";
    // This time a program is found but the launch fails, and the system's own reason has to reach
    // the user after the same opening words.
    host_->launchResult = makeError("/usr/bin/gimp: execv: Exec format error");
    handOff({});
    ASSERT_EQ(host_->messageBoxes.size(), 1u);
    EXPECT_EQ(host_->messageBoxes[0].text, "Can't start Paintbrush: /usr/bin/gimp: execv: Exec format error");
    EXPECT_EQ(forms::Screen().MousePointer(), kArrowPointer);
}

TEST_F(HandOffTest, AClipboardThatCannotBeTakenIsReportedAndNothingStarts) {
    host_->clipboardResult = makeError("another program holds the clipboard");
    select("shot.rle");
    handOff({MessageAnswer::Yes});
    // The first box is the question answered with Yes, the second the report of the failure.
    // Nothing may start after it, since the paint program would open with no picture ready to
    // paste.
    ASSERT_EQ(host_->messageBoxes.size(), 2u);
    EXPECT_EQ(host_->messageBoxes[1].text,
              "Can't put the picture on the clipboard: another program holds the clipboard");
    EXPECT_TRUE(host_->launches.empty());
    EXPECT_EQ(forms::Screen().MousePointer(), kArrowPointer);
}

TEST_F(HandOffTest, TheEndOfTheProgramDuringAQuestionStartsNothing) {
    select("shot.rle");
    host_->answers = {MessageAnswer::Yes};
    // The program ends while the question is still open, and the box then returns Yes. That answer
    // would normally fill the clipboard and start the paint program, so the hand-off has to notice
    // the end before acting on it. The pointer is put back all the same.
    host_->onMessageBox = [](const MessageBoxRequest&) { runHandler([] { form3().Command3_Click(); }); };
    forms::Screen().setMousePointer(kArrowPointer);
    runHandler([] { HandOffSelectedFile(); });
    EXPECT_EQ(host_->ends, 1);
    EXPECT_TRUE(host_->launches.empty());
    EXPECT_TRUE(host_->clipboardImages.empty());
    EXPECT_EQ(forms::Screen().MousePointer(), kArrowPointer);
}

TEST_F(HandOffTest, TheViewersTriggerHandsOverTheFileListsSelection) {
    select("sky.bmp");
    forms::Screen().setMousePointer(kArrowPointer);
    // The double click in the viewer goes the same way as a hand-off from the main window: an
    // unstretched bitmap raises no question, and the file opened is the one selected in File1.
    runHandler([] { form2().Form_DblClick(); });
    ASSERT_EQ(host_->launches.size(), 1u);
    EXPECT_EQ(host_->launches[0].arguments, Args{hostPathOf("sky.bmp")});
}

}  // namespace
}  // namespace kestrelle::testing
