// SPDX-License-Identifier: GPL-3.0-or-later
// The drive, folder and file lists of the main window: a drive choice opens
// the drive in the folder list, the folder list points the file list at the
// open folder, a click on a file previews it and a double click hands it to
// the paint program. A drive that cannot be read is refused.

#include "app/program.h"
#include "main_window/catalogue.h"
#include "main_window/form3.h"
#include "platform/files/dos_path.h"
#include "platform/files/drive_map.h"
#include "platform/forms/errors.h"
#include "platform/forms/runtime.h"
#include "preview/handoff.h"
#include "preview/preview.h"

#include <cctype>
#include <string>
#include <vector>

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
    if (p.LastDrive != Drive1.Drive()) driveBefore_ = p.LastDrive;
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

namespace {

// Whether a drive text names a drive that can be read now.
bool readable(const std::string& driveText) {
    const auto letter = dos::parseDriveText(driveText);
    return letter && driveMap().checkReady(*letter).ok();
}

}  // namespace

void Form3::CheckShownDrive() {
    // Not a classic path: the classic drives never went while shown. A
    // volume that went leaves the lists showing what is no longer there,
    // and a click on them finds nothing; it is met as a drive that cannot
    // be read is met when chosen.
    if (goingBack_) return;
    const std::string shown = Drive1.Drive();
    const auto letter = dos::parseDriveText(shown);
    const Drive* drive = letter ? driveMap().find(*letter) : nullptr;
    if (!drive || !drive->volume) return;
    // The volumes as they are now; the drive shown stays, not ready, when
    // its volume is gone.
    Drive1.Refresh();
    drive = driveMap().find(*letter);
    if (drive && drive->ready) return;
    goingBack_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{goingBack_};

    if (List1.ListCount() > 0) ClearListBox(List1);  // ends a walk of the drive too
    Dir1.Clear();
    File1.Clear();
    MsgBox("Error reading drive " + shown, kOkOnly);
    // The drive shown before, else the drive the program started on, else
    // the first that can be read.
    std::vector<std::string> candidates{driveBefore_, driveMap().driveText(dos::driveLetter(startFolder()).value_or('c'))};
    for (int i = 0; i < Drive1.ListCount(); ++i) candidates.push_back(Drive1.List(i));
    for (const std::string& back : candidates) {
        if (back.empty() || dos::parseDriveText(back) == letter || !readable(back)) continue;
        ErrorResume resume;
        resume([&] { Drive1.setDrive(back); });
        if (Err().Number == 0 && Drive1.Drive() != shown) return;
    }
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
