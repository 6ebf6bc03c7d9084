// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/dir_list_box.h"

#include "platform/files/dos_path.h"
#include "platform/files/drive_map.h"
#include "platform/files/folder_read_scope.h"
#include "platform/files/listing.h"
#include "platform/forms/errors.h"
#include "platform/forms/folder_error.h"
#include "platform/forms/folder_reading.h"
#include "platform/forms/runtime.h"


namespace kestrelle::forms {

std::string currentFolderOf(char driveLetter) { return dos::displayCase(driveMap().currentFolder(driveLetter)); }

DirListBox::DirListBox(Form& form, std::string name, const TwipsRect& design, int tabIndex)
    : ListControl(form, std::move(name), design, tabIndex, ListKeys::MovesHighlightOnly) {
    try {
        open(dos::displayCase(startFolder()));
    } catch (const RuntimeError&) {
        path_.clear();
        rowsChanged(-1);
    }
}

void DirListBox::open(const std::string& folder) {
    auto contents = readFolderForList(folder, false, seen());
    if (!contents) raiseFolderError(folder, contents.error().message);
    path_ = folder;
    subfolders_ = (*contents)->folders;
    ancestors_.clear();
    std::string walk = dos::rootOf(folder);
    ancestors_.push_back(walk);
    for (const auto& name : dos::components(folder)) {
        walk = dos::join(walk, name);
        ancestors_.push_back(walk);
    }
    driveMap().setCurrentFolder(folder);
    rowsChanged(static_cast<int>(ancestors_.size()) - 1);
}

void DirListBox::setPath(const std::string& path) {
    // This list and those that follow it (through Change) read the folder
    // once between them.
    const FolderReadScope shared;
    const std::string before = path_;
    try {
        std::string folder;
        const auto letter = dos::parseDriveText(path);
        if (letter && (path.size() == 2 || path[2] == ' ')) folder = currentFolderOf(*letter);  // a drive text
        else folder = dos::displayCase(dos::normalise(path));
        if (folder.empty()) raise(kErrPathNotFound, path);
        // A drive that is not ready shows when its folder cannot be read.
        open(folder);
    } catch (const RuntimeError&) {
        // The list stays on the folder it showed, and so does its highlight:
        // left on the entry that failed, a second click on that entry would
        // select nothing new and could never try it again.
        selectRowQuietly(static_cast<int>(ancestors_.size()) - 1);
        throw;
    }
    if (path_ != before) raiseEvent(Change);
}

std::string DirListBox::List(int index) const {
    if (index >= 0) {
        if (index >= ListCount()) return {};
        return dos::join(path_, subfolders_[static_cast<std::size_t>(index)]);
    }
    const long pos = static_cast<long>(ancestors_.size()) + index;
    if (pos < 0) return {};
    return ancestors_[static_cast<std::size_t>(pos)];
}

int DirListBox::ListIndex() const {
    const int row = selectedRow();
    if (row < 0) return -1;
    return row - static_cast<int>(ancestors_.size());
}

void DirListBox::setListIndex(int index) {
    const int row = index + static_cast<int>(ancestors_.size());
    if (row < 0 || row >= rowCount()) raise(kErrInvalidPropertyValue);
    selectRowQuietly(row);
    raiseEvent(Click);
}

void DirListBox::Clear() {
    ancestors_.clear();
    subfolders_.clear();
    rowsChanged(-1);
}

QString DirListBox::rowText(int row) const {
    const auto r = static_cast<std::size_t>(row);
    if (r < ancestors_.size()) {
        if (r == 0) return QString::fromStdString(ancestors_[0]);
        return QString::fromStdString(dos::fileName(ancestors_[r]));
    }
    const std::size_t sub = r - ancestors_.size();
    return sub < subfolders_.size() ? QString::fromStdString(subfolders_[sub]) : QString();
}

int DirListBox::rowIndent(int row) const {
    const int depth = static_cast<int>(ancestors_.size());
    return row < depth ? row : depth;
}

}  // namespace kestrelle::forms
