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

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <deque>
#include <vector>
#include <utility>

namespace kestrelle {

using namespace forms;
namespace fs = std::filesystem;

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

// The folders a walk has numbered, by identity (device and inode): one flat
// table, no node per folder, as a walk may number hundreds of thousands.
class FolderIdentities {
public:
    // False when the folder was there already.
    bool insert(std::uint64_t device, std::uint64_t inode) {
        if ((count_ + 1) * 2 > slots_.size()) grow();
        if (place(device, inode)) {
            ++count_;
            return true;
        }
        return false;
    }
    void clear() {
        slots_.clear();
        count_ = 0;
    }

private:
    using Slot = std::pair<std::uint64_t, std::uint64_t>;
    static constexpr Slot kFree{~0ull, ~0ull};
    bool place(std::uint64_t device, std::uint64_t inode) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = static_cast<std::size_t>((inode * 0x9E3779B97F4A7C15ull ^ device) * 0xBF58476D1CE4E5B9ull >> 17) & mask;
        while (slots_[at] != kFree) {
            if (slots_[at] == Slot{device, inode}) return false;
            at = (at + 1) & mask;
        }
        slots_[at] = {device, inode};
        return true;
    }
    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(std::max<std::size_t>(64, old.size() * 2), kFree);
        for (const Slot& slot : old)
            if (slot != kFree) place(slot.first, slot.second);
    }
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

struct WalkState {
    WalkPhase phase = WalkPhase::Idle;
    std::string from;  // the folder the walk starts from; empty: the drive's root
    FolderIdentities walked;  // folders numbered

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

// A read's subfolders and identity without its files, for Dir2 alone (no
// file list is given it): moved out of a read the walk alone holds, which
// File2 may still show the files of.
FolderRead withoutFiles(std::shared_ptr<FolderContents> read) {
    auto slim = std::make_shared<FolderContents>();
    slim->dosFolder = std::move(read->dosFolder);
    slim->hostFolder = std::move(read->hostFolder);
    slim->device = read->device;
    slim->inode = read->inode;
    slim->folders = std::move(read->folders);
    slim->foldersOnDisk = std::move(read->foldersOnDisk);
    slim->pickedPattern = read->pickedPattern;
    return slim;
}

// Numbers the subfolder at position j of the folder Dir2 has open (`opened`
// is its read) and adds its files, unless it cannot be read, lies where the
// walk stays out of (`fence`), or was numbered before (reached again through
// a link). Its read is kept in `waiting` for when the walk opens it.
void AddSubfolder(Form3& f, ProgramState& p, FolderWalkAhead& ahead, const MountFence& fence,
                  const FolderContents& opened, std::size_t j, std::deque<FolderRead>& waiting) {
    FolderRead folder;
    std::shared_ptr<FolderContents> own;  // a read the walk alone holds
    switch (ahead.wayOf(opened, j)) {
    case FolderWalkAhead::Way::KeptOut: return;
    case FolderWalkAhead::Way::Ahead: {
        auto read = ahead.takeNext();
        if (!read) return;
        own = std::move(*read);
        folder = own;
        break;
    }
    case FolderWalkAhead::Way::Translated: {
        auto read = readFolder(driveMap(), f.Dir2.List(static_cast<int>(j)));
        if (!read) return;
        folder = std::move(*read);
        break;
    }
    }
    if (fence.keepsOutDevice(folder->device)) return;
    if (!walkState().walked.insert(folder->device, folder->inode)) return;
    ahead.follow(*folder);
    ++p.FolderCount;
    p.FolderList.push_back(folder->dosFolder);
    AddFolderFiles(folder);
    // Until Dir2 opens it, the walk keeps of its own read only what Dir2
    // needs, not the files listed (a wide level of a drive waits whole).
    waiting.push_back(own ? withoutFiles(std::move(own)) : std::move(folder));
}

enum class WalkEnd { Done, Interrupted };

WalkEnd Walk() {
    Form3& f = form3();
    ProgramState& p = program();
    WalkState& state = walkState();
    // The reads of the lists opened outside the walk's own order (the first
    // folder, a folder whose name on disk the drive map decides) are shared.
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

    // Each folder is read once, ahead, and its read handed to Dir2 and File2
    // in turn. The walk stays out of pseudo, memory and network file systems
    // and of the mounts that are drives of their own.
    MountFence fence;
    fs::path driveFolder;
    if (const auto letter = dos::driveLetter(f.Dir2.Path())) {
        if (const Drive* drive = driveMap().find(*letter)) {
            fence = MountFence(host().mountPoints(), driveMap(), *letter);
            driveFolder = drive->folder;
        }
    }
    FolderWalkAhead ahead(driveFolder, f.File2.Pattern(), fence);
    std::deque<FolderRead> waiting;  // the reads of the folders numbered and not yet opened, in order

    state.walked.clear();
    p.FolderCount = 1;
    p.FolderList.assign(1, std::string());
    p.FolderList.push_back(f.Dir2.Path());
    if (auto first = readFolder(driveMap(), f.Dir2.Path())) {
        state.walked.insert((*first)->device, (*first)->inode);
        ahead.follow(**first);
        AddFolderFiles(*first);
        waiting.push_back(std::move(*first));
    } else {
        waiting.emplace_back();  // the folder cannot be read: it adds nothing
    }

    std::int32_t i = 0;
    while (i < p.FolderCount) {
        if (i % 10 == 0) {
            f.Label1.setCaption(std::to_string(i) + " / " + std::to_string(p.FolderCount));
            DoEvents();
            if (!state.goesOn()) return WalkEnd::Interrupted;
        }
        ++i;
        // Dir2 opens FolderList(i), from the read that numbered it.
        const FolderRead opened = std::move(waiting.front());
        waiting.pop_front();
        if (!opened) continue;
        f.Dir2.setPath(opened);
        for (std::size_t j = 0; j < opened->folders.size(); ++j) AddSubfolder(f, p, ahead, fence, *opened, j, waiting);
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

void AddFolderFiles(const FolderRead& folder) {
    Form3& f = form3();
    ProgramState& p = program();
    {
        ErrorResume resume;
        resume([&] { f.File2.setPath(folder); });
        if (Err().Number != 0) return;
    }
    const std::string suffix = "\t\t" + std::to_string(p.FolderCount);
    const int count = f.File2.ListCount();
    const std::vector<std::string>& files = f.File2.Files();
    for (int k = 0; k < count; ++k) {
        const std::string& name = files[static_cast<std::size_t>(k)];
        std::string entry;
        entry.reserve(name.size() + suffix.size());
        entry += name;
        entry += suffix;
        f.List1.AddItem(std::move(entry));
    }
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
