// SPDX-License-Identifier: GPL-3.0-or-later
// The hand-off to the paint program. A bitmap file shown at its natural size
// is opened in it directly; a picture the viewer shows scaled (on the user's
// word) or a picture that is not a bitmap file (on a second question) goes to
// the clipboard and the paint program starts empty, ready for a paste.

#include "preview/handoff.h"

#include "app/program.h"
#include "main_window/form3.h"
#include "platform/forms/clipboard.h"
#include "platform/forms/errors.h"
#include "platform/forms/runtime.h"
#include "platform/forms/saved_pointer.h"
#include "platform/forms/shell.h"
#include "preview/form2.h"

#include <QString>

namespace kestrelle {

using namespace forms;

namespace {

constexpr int kQuestionYesNo = kQuestion + kYesNo;  // 36

std::string capitals(const std::string& text) {
    return QString::fromStdString(text).toUpper().toStdString();
}

// The classic start had no answer for a paint program that is not there;
// this one says so, captioned with the application title.
void StartPaintbrush(const std::string& commandLine) {
    ErrorResume resume;
    resume([&] { Shell(commandLine, kNormalFocus); });
    if (Err().Number != 0) MsgBox("Can't start Paintbrush: " + Err().Description, kOkOnly);
}

// Empties the clipboard and puts the picture on it; false, after saying why,
// when the clipboard cannot be taken (the paint program then has nothing to
// paste and is not started).
bool PutOnClipboard(const StdPicture& picture) {
    ErrorResume resume;
    resume([&] { Clipboard().Clear(); });
    if (Err().Number == 0) resume([&] { Clipboard().SetData(picture, kClipboardBitmap); });
    if (Err().Number == 0) return true;
    MsgBox("Can't put the picture on the clipboard: " + Err().Description, kOkOnly);
    return false;
}

}  // namespace

void HandOffToPaintbrush(std::string folder, const std::string& fileName) {
    Form3& f3 = form3();
    Form2& f2 = form2();
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    const SavedPointer savedPointer;
    Screen().setMousePointer(kPointerHourglass);

    const QSize shown = f2.DestinationPic.clientPixels();
    const QSize natural = f3.Picture1.clientPixels();
    if (shown.width() != natural.width() || shown.height() != natural.height()) {
        const int answer = MsgBox(
            "Do you want to start Paintbrush with the scaled image in the clipboard ready for pasting to create a "
            "new file?",
            kQuestionYesNo);
        if (answer == kAnswerYes) {
            if (PutOnClipboard(f2.DestinationPic.Image())) StartPaintbrush("pbrush");
            return;
        }
    }

    const bool bitmapFile = fileName.size() >= 4 && fileName.compare(fileName.size() - 4, 4, ".bmp") == 0;
    if (!bitmapFile) {
        const int answer = MsgBox(capitals(fileName) +
                                      " This image is not a .BMP file and can't be directly changed in "
                                      "Paintbrush.\r\rDo you want to start Paintbrush with the image in the "
                                      "clipboard ready for pasting to create a new file?",
                                  kQuestionYesNo);
        if (answer == kAnswerYes && PutOnClipboard(f3.Picture1.Image())) StartPaintbrush("pbrush");
    } else {
        StartPaintbrush("pbrush " + folder + fileName);
    }
}

void HandOffSelectedFile() {
    Form3& f3 = form3();
    HandOffToPaintbrush(f3.File1.Path(), f3.File1.FileName());
}

}  // namespace kestrelle
