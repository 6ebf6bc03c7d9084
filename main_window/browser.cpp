// SPDX-License-Identifier: GPL-3.0-or-later
// The drive, folder and file lists of the main window: a drive choice opens
// the drive in the folder list, the folder list points the file list at the
// open folder, a click on a file previews it and a double click hands it to
// the paint program. A drive that cannot be read is refused.

#include "app/program.h"
#include "main_window/catalogue.h"
#include "main_window/form3.h"
#include "platform/forms/errors.h"
#include "platform/forms/runtime.h"
#include "preview/handoff.h"
#include "preview/preview.h"

#include <cctype>

namespace kestrelle {

using namespace forms;

void Form3::Drive1_Change() {
    ProgramState& p = program();
    {
        ErrorResume resume;
        if (Drive1.Drive() == p.LastDrive) return;
        resume([&] { Dir1.setPath(Drive1.Drive()); });
        if (Err().Number != 0) {
            MsgBox("Error reading drive " + Drive1.Drive(), kOkOnly);
            resume([&] { Drive1.setDrive(p.LastDrive); });
            resume([&] { Dir1.setPath(Drive1.Drive()); });
            return;
        }
    }
    if (List1.ListCount() > 0) ClearListBox(List1);
    p.LastDrive = Drive1.Drive();
    ShowDriveInCaption();
    if (ShowAllFiles.Value() != 0) {
        const int savedPointer = Screen().MousePointer();
        Screen().setMousePointer(kPointerHourglass);
        BuildCatalogue();
        Screen().setMousePointer(savedPointer);
    }
}

void Form3::ShowDriveInCaption() {
    // "Show all usable images on C": the last letter is the drive's, in capitals.
    std::string caption = ShowAllFiles.Caption();
    const std::string drive = Drive1.Drive();
    if (caption.empty() || drive.empty()) return;
    caption.back() = static_cast<char>(std::toupper(static_cast<unsigned char>(drive.front())));
    ShowAllFiles.setCaption(caption);
}

void Form3::Drive1_GotFocus() { program().LastDrive = Drive1.Drive(); }

void Form3::Dir1_Change() { File1.setPath(Dir1.Path()); }

void Form3::Dir1_Click() {
    // A folder that cannot be opened leaves both lists where they were,
    // without a message.
    ErrorResume resume;
    resume([&] { Dir1.setPath(Dir1.List(Dir1.ListIndex())); });
}

void Form3::File1_Click() {
    LoadPreviewPicture(File1.Path(), File1.FileName());
    RenderDesktopPreview();
}

void Form3::File1_DblClick() { HandOffSelectedFile(); }

}  // namespace kestrelle
