// SPDX-License-Identifier: GPL-3.0-or-later
// The picture catalogue.
//
// Decided here where the classic program left it open: the catalogue has no
// cap (FolderList grows with the drive, FolderCount is 32-bit); List1 keeps
// its entries in byte order of their UTF-8 text, which is code-point order,
// and FindListEntry compares in the same order; a folder reached a second
// time (through a symbolic link) is walked once, under the number it was
// first found with; a folder that cannot be read is skipped without a number;
// a walk that an event delivered during its yields makes pointless (a new
// walk asked for, the catalogue emptied by a change of drive, the end of the
// program, the catalogue put away by unticking its box) ends at once,
// cleanly, leaves no part of a catalogue behind, and nothing is listed twice.

#include "main_window/catalogue.h"

#include "app/program.h"
#include "main_window/form3.h"
#include "platform/files/dos_path.h"
#include "platform/files/drive_map.h"
#include "platform/files/folder_read_scope.h"
#include "platform/files/folder_walk_ahead.h"
#include "platform/files/listing.h"
#include "platform/files/mount_fence.h"
#include "platform/forms/errors.h"
#include "platform/forms/runtime.h"
#include "platform/forms/saved_pointer.h"
#include "platform/host/host.h"
#include "platform/user/window_functions.h"
#include "preview/handoff.h"
#include "preview/preview.h"

#include <QString>

#include <cstdlib>
#include <optional>
#include <unordered_set>
#include <utility>

namespace kestrelle {

using namespace forms;

namespace {

constexpr QRgb kBlack = qRgb(0, 0, 0);
constexpr QRgb kGrey = qRgb(128, 128, 128);

// Where the catalogue's walk stands. Events delivered during the walk's
// yields may ask for another walk or make the running one pointless; the
// walk looks at its phase after every yield.
enum class WalkPhase {
    Idle,             // no walk runs
    Walking,
    EmptyingOwnList,  // the walk empties List1 itself, which does not end it
    AskedAgain,       // another walk was asked for: this one gives way to it
    Ended,            // the catalogue it fills was emptied or put away
};

struct WalkState {
    WalkPhase phase = WalkPhase::Idle;
    std::string from;  // the folder the walk starts from; empty: the drive's root
    struct IdentityHash {
        std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& id) const {
            return std::hash<std::uint64_t>()(id.first * 0x9E3779B97F4A7C15ull ^ id.second);
        }
    };
    std::unordered_set<std::pair<std::uint64_t, std::uint64_t>, IdentityHash> walked;  // folders numbered, by identity

    bool running() const { return phase != WalkPhase::Idle; }
    // Whether the walk goes on after a yield.
    bool goesOn() const { return phase == WalkPhase::Walking; }
};
WalkState& walkState() {
    static WalkState state;
    return state;
}

// Empties List1 for the walk itself.
void EmptyOwnList(WalkState& state) {
    state.phase = WalkPhase::EmptyingOwnList;
    ClearListBox(form3().List1);
    state.phase = WalkPhase::Walking;
}

// The running walk, if any, ends at its next step.
void EndRunningWalk() {
    WalkState& state = walkState();
    if (state.running()) state.phase = WalkPhase::Ended;
}

std::string rootOfDrive(const std::string& driveText) {
    // The drive text may carry a label ("c: [alice]"): the root is formed
    // from the letter alone.
    const auto letter = dos::parseDriveText(driveText);
    return letter ? dos::root(*letter) : driveText + "\\";
}

// The folder number of an entry (the text after its second TAB), 0 when
// there is none.
long folderNumber(const std::string& entry) {
    const auto first = entry.find('\t');
    if (first == std::string::npos) return 0;
    const auto second = entry.find('\t', first + 1);
    if (second == std::string::npos) return 0;
    const std::string digits = entry.substr(second + 1, 255);
    return std::strtol(digits.c_str(), nullptr, 10);
}

// Numbers the folder at position j of Dir2 and adds its files, unless it
// cannot be read, lies where the walk stays out of (`fence`), or was
// numbered before (reached again through a link). `parent` is the read of
// the folder Dir2 has open.
void AddSubfolder(Form3& f, ProgramState& p, FolderWalkAhead* ahead, const MountFence& fence,
                  const FolderContents* parent, int j) {
    if (parent && !fence.empty()) {
        const std::string& onDisk = parent->foldersOnDisk[static_cast<std::size_t>(j)];
        if (!onDisk.empty() && fence.keepsOut(parent->hostFolder / onDisk)) return;
    }
    const std::string folder = f.Dir2.List(j);
    auto contents = readFolder(driveMap(), folder);
    if (!contents) return;
    if (fence.keepsOutDevice((*contents)->device)) {
        forgetFolderRead(driveMap(), folder);
        return;
    }
    if (!walkState().walked.insert({(*contents)->device, (*contents)->inode}).second) {
        forgetFolderRead(driveMap(), folder);
        return;
    }
    if (ahead) ahead->follow(**contents);
    ++p.FolderCount;
    p.FolderList.push_back(folder);
    AddFolderFiles(j);
    // Dir2 opens it later, and only for its subfolders.
    forgetFolderFiles(driveMap(), folder);
}

enum class WalkEnd { Done, Interrupted };

WalkEnd Walk() {
    Form3& f = form3();
    ProgramState& p = program();
    WalkState& state = walkState();
    // Each folder is read once: the read that numbers it and lists its files
    // serves again when the walk opens it; the subfolders of the folders it
    // numbers are read ahead meanwhile.
    const FolderReadScope reads;

    f.Command2.setVisible(false);
    f.Label1.setVisible(true);
    EmptyOwnList(state);
    {
        ErrorResume resume;
        resume([&] { f.Dir2.setPath(state.from.empty() ? rootOfDrive(f.Drive1.Drive()) : state.from); });
        if (Err().Number != 0) {
            resume([&] { f.Drive1.setDrive(p.LastDrive); });
            Err().Clear();
            resume([&] { f.Dir2.setPath(rootOfDrive(p.LastDrive)); });
        }
    }
    p.LastDrive = f.Drive1.Drive();

    // The walk stays out of pseudo, memory and network file systems and of
    // the mounts that are drives of their own.
    MountFence fence;
    std::optional<FolderWalkAhead> ahead;
    if (const auto letter = dos::driveLetter(f.Dir2.Path())) {
        if (const Drive* drive = driveMap().find(*letter)) {
            fence = MountFence(host().mountPoints(), driveMap(), *letter);
            ahead.emplace(drive->folder, f.File2.Pattern(), fence);
        }
    }
    FolderWalkAhead* const readingAhead = ahead ? &*ahead : nullptr;

    state.walked.clear();
    if (auto first = readFolder(driveMap(), f.Dir2.Path())) {
        state.walked.insert({(*first)->device, (*first)->inode});
        if (readingAhead) readingAhead->follow(**first);
    }
    p.FolderCount = 1;
    p.FolderList.assign(1, std::string());
    p.FolderList.push_back(f.Dir2.Path());
    AddFolderFiles(-1);

    std::int32_t i = 0;
    while (i < p.FolderCount) {
        if (i % 10 == 0) {
            f.Label1.setCaption(std::to_string(i) + " / " + std::to_string(p.FolderCount));
            DoEvents();
            if (!state.goesOn()) return WalkEnd::Interrupted;
        }
        ++i;
        const std::string folder = p.FolderList[static_cast<std::size_t>(i)];
        {
            ErrorResume resume;
            resume([&] { f.Dir2.setPath(folder); });
            if (Err().Number != 0) continue;
        }
        // Its files went in when it was numbered; nothing asks for it again.
        const auto opened = fence.empty() ? Result<FolderRead>(FolderRead()) : readFolder(driveMap(), folder);
        const FolderContents* parent = opened && *opened ? opened->get() : nullptr;
        forgetFolderRead(driveMap(), folder);
        const int subfolders = f.Dir2.ListCount();
        for (int j = 0; j < subfolders; ++j) AddSubfolder(f, p, readingAhead, fence, parent, j);
    }
    return WalkEnd::Done;
}

// The end of a walk: the progress text goes, "Refresh List" comes back
// disabled where the catalogue is shown, and the first entry is previewed. A
// walk that was ended leaves no part of a catalogue behind, which ticking
// the box again would take for the whole.
void EndWalk(WalkEnd how) {
    Form3& f = form3();
    if (how == WalkEnd::Interrupted && f.List1.ListCount() > 0) EmptyOwnList(walkState());
    f.Label1.setCaption("");
    f.Label1.setVisible(false);
    const bool catalogueShown = f.ShowAllFiles.Value() != 0;
    f.Command2.setEnabled(false);
    f.Command2.setVisible(catalogueShown);
    if (how == WalkEnd::Done && catalogueShown && f.List1.ListCount() > 0) f.List1.setListIndex(0);
}

}  // namespace

void BuildCatalogue() {
    WalkState& state = walkState();
    if (state.running()) {
        state.phase = WalkPhase::AskedAgain;
        return;
    }
    struct Running {
        explicit Running(WalkState& s) : s_(s) {}
        ~Running() { s_.phase = WalkPhase::Idle; }
        WalkState& s_;
    } running(state);
    WalkEnd how;
    do {
        state.phase = WalkPhase::Walking;
        how = Walk();
    } while (state.phase == WalkPhase::AskedAgain);
    EndWalk(how);
}

void BuildCatalogueOf(const std::string& folder) {
    WalkState& state = walkState();
    if (state.running()) return;
    state.from = folder;
    BuildCatalogue();
    state.from.clear();
}

void AddFolderFiles(int position) {
    Form3& f = form3();
    ProgramState& p = program();
    {
        ErrorResume resume;
        resume([&] { f.File2.setPath(f.Dir2.List(position)); });
        if (Err().Number != 0) return;
    }
    const std::string suffix = "\t\t" + std::to_string(p.FolderCount);
    const int count = f.File2.ListCount();
    for (int k = 0; k < count; ++k) f.List1.AddItem(f.File2.List(k) + suffix);
}

void ClearListBox(ListBox& list) {
    WalkState& state = walkState();
    if (state.phase == WalkPhase::Walking && &list == &form3().List1) state.phase = WalkPhase::Ended;
    const HWND focused = GetFocus();
    const bool enabled = list.Enabled();
    const bool visible = list.Visible();
    list.setEnabled(true);
    list.setVisible(true);
    list.SetFocus();
    (void)SendMessage(GetFocus(), LB_RESETCONTENT, 0, 0);
    list.setEnabled(enabled);
    list.setVisible(visible);
    (void)SetFocus(focused);
}

int FindListEntry(ListBox& list, const std::string& text) {
    // The classic search began with high at the count, so that it could read
    // the position one past the last entry, which reads as the empty text:
    // above every entry, and past the last when the middle rounds up onto it
    // (the last of four entries was never found). It begins at the last entry.
    int high = list.ListCount() - 1;
    int low = 0;
    if (high < 0) return -1;
    while (true) {
        if (high < low) return -1;
        // (low + high) / 2, an exact half to the even neighbour.
        const int sum = low + high;
        int mid = sum / 2;
        if (sum % 2 != 0 && mid % 2 != 0) ++mid;
        const std::string entry = list.List(mid);
        if (text == entry) {
            list.setListIndex(mid);
            return mid;
        }
        if (text > entry) low = mid + 1;
        else high = mid - 1;
    }
}

void SplitCatalogueEntry(std::string entry, std::string& fileName, std::string& folderPath) {
    const auto tab = entry.find('\t');
    fileName = entry.substr(0, tab);
    const long number = folderNumber(entry);
    const ProgramState& p = program();
    if (number < 1 || number >= static_cast<long>(p.FolderList.size())) {
        // An entry without a folder of this walk: no folder (the file then
        // cannot be found, and the loader says so).
        folderPath.clear();
        return;
    }
    folderPath = p.FolderList[static_cast<std::size_t>(number)];
}

void SelectFileByName(const std::string& name) {
    Form3& f = form3();
    const int count = f.File1.ListCount();
    for (int k = 0; k < count; ++k) {
        if (f.File1.List(k) == name) {
            f.File1.setListIndex(k);
            return;
        }
    }
}

void ShowEntriesWithTheirFolders(ListBox& list) {
    list.setDisplayText([](const std::string& entry) { return QString::fromStdString(entry.substr(0, entry.find('\t'))); });
    list.setDetailText([](const std::string& entry) {
        const long number = folderNumber(entry);
        const ProgramState& p = program();
        if (number < 1 || number >= static_cast<long>(p.FolderList.size())) return QString();
        return QString::fromStdString(p.FolderList[static_cast<std::size_t>(number)]);
    });
}

void HandOffSelectedEntry() {
    std::string fileName, folderPath;
    SplitCatalogueEntry(form3().List1.Text(), fileName, folderPath);
    HandOffToPaintbrush(folderPath, fileName);
}

void Form3::ShowAllFiles_Click() {
    const SavedPointer savedPointer;
    Screen().setMousePointer(kPointerHourglass);
    if (ShowAllFiles.Value() == 0) {
        // Put away during a walk, the catalogue is not finished: the walk
        // ends, as at a change of drive, and the next tick walks again.
        EndRunningWalk();
        std::string keep;
        if (List1.ListCount() > 0 && List1.ListIndex() >= 0) keep = List1.Text().substr(0, List1.Text().find('\t'));
        List1.setVisible(false);
        List1.setEnabled(false);
        File1.setVisible(true);
        File1.setEnabled(true);
        SelectFileByName(keep);
        Dir1.setForeColor(kBlack);
        Dir1.setEnabled(true);
        Command2.setVisible(false);
        return;
    }
    std::string wanted = File1.ListCount() > 0 ? File1.FileName() : std::string();
    const ProgramState& p = program();
    for (std::int32_t k = 1; k <= p.FolderCount; ++k) {
        if (p.FolderList[static_cast<std::size_t>(k)] == Dir1.Path()) {
            wanted += "\t\t" + std::to_string(k);
            break;
        }
    }
    // FindListEntry selects what it finds, which previews it; selecting it
    // a second time would only load the same picture again.
    (void)FindListEntry(List1, wanted);
    File1.setVisible(false);
    File1.setEnabled(false);
    List1.setVisible(true);
    List1.setEnabled(true);
    Command2.setVisible(true);
    // Ticked again while the walk it put away has yet to end: that walk
    // gives way to a new one.
    if (List1.ListCount() == 0 || walkState().running()) {
        BuildCatalogue();
        // The box was unticked during the walk: the file view it brought
        // back stays as it is.
        if (ShowAllFiles.Value() == 0) return;
        Command2.setEnabled(false);
    }
    Dir1.setForeColor(kGrey);
    Dir1.setEnabled(false);
}

void Form3::Command2_Click() {
    Command2.setEnabled(false);
    const SavedPointer savedPointer;
    Screen().setMousePointer(kPointerHourglass);
    BuildCatalogue();
}

void Form3::List1_Click() {
    if (List1.ListIndex() < 0) return;
    std::string fileName, folderPath;
    SplitCatalogueEntry(List1.Text(), fileName, folderPath);
    {
        // The folder may have gone since the walk: the folder list then
        // stays where it is, without a message.
        ErrorResume resume;
        resume([&] { Dir1.setPath(folderPath); });
    }
    LoadPreviewPicture(folderPath, fileName);
    RenderDesktopPreview();
}

void Form3::List1_DblClick() { HandOffSelectedEntry(); }

}  // namespace kestrelle
