// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/dir_list_box.h"

#include "platform/files/dos_path.h"
#include "platform/files/drive_map.h"
#include "platform/files/folder_read_scope.h"
#include "platform/files/folder_contents.h"
#include "platform/files/listing.h"
#include "platform/forms/errors.h"
#include "platform/forms/folder_error.h"
#include "platform/forms/folder_reading.h"
#include "platform/forms/runtime.h"

#include <algorithm>


namespace kestrelle::forms {

std::string currentFolderOf(char driveLetter) { return dos::displayCase(driveMap().currentFolder(driveLetter)); }

DirListBox::DirListBox(Form& form, std::string name, const TwipsRect& design, int tabIndex)
    : ListControl(form, std::move(name), design, tabIndex, ListKeys::MovesHighlightOnly) {
    try {
        open(dos::displayCase(startFolder()));
    } catch (const RuntimeError&) {
        path_.clear();
        countAncestors();
        rowsChanged(-1);
    }
}

void DirListBox::open(const std::string& folder) {
    auto contents = readFolderForList(folder, false, seen());
    if (!contents) raiseFolderError(folder, contents.error().message);
    setRead(std::move(*contents));
    path_ = folder;
    countAncestors();
    driveMap().setCurrentFolder(path_);
    rowsChanged(ancestorCount() - 1);
}

void DirListBox::setRead(FolderRead read) {
    // The path in the lists' case, in the room the last one had.
    path_.assign(read->dosFolder);
    if (!dos::isDisplayCase(path_)) path_ = dos::displayCase(path_);
    read_ = std::move(read);
    ancestors_.clear();
    ancestorsMade_ = false;
    countAncestors();
}

void DirListBox::countAncestors() {
    if (path_.empty() || !read_) {  // nothing open, or emptied
        ancestorCount_ = 0;
        return;
    }
    // One for the root, one for each name after it: a normalised path has a
    // backslash before each name, and only the root's after its colon.
    int separators = 0;
    for (auto at = path_.find('\\'); at != std::string::npos; at = path_.find('\\', at + 1)) ++separators;
    ancestorCount_ = dos::isRoot(path_) ? separators : separators + 1;
}

const std::vector<std::string>& DirListBox::ancestors() const {
    if (!ancestorsMade_) {
        ancestorsMade_ = true;
        if (ancestorCount() > 0) ancestors_ = dos::ancestors(path_);
    }
    return ancestors_;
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
        selectRowQuietly(ancestorCount() - 1);
        throw;
    }
    if (path_ != before) raiseEvent(Change);
}

void DirListBox::setPath(const FolderRead& read) {
    const bool same = read_ && read_->dosFolder == read->dosFolder;
    setRead(read);
    rowsChanged(ancestorCount() - 1);
    if (!same) raiseEvent(Change);
}

std::string DirListBox::List(int index) const {
    if (index >= 0) {
        if (index >= ListCount()) return {};
        return dos::join(path_, read_->folders[static_cast<std::size_t>(index)]);
    }
    const long pos = static_cast<long>(ancestors().size()) + index;
    if (pos < 0) return {};
    return ancestors_[static_cast<std::size_t>(pos)];
}

int DirListBox::ListIndex() const {
    const int row = selectedRow();
    if (row < 0) return -1;
    return row - ancestorCount();
}

void DirListBox::setListIndex(int index) {
    const int row = index + ancestorCount();
    if (row < 0 || row >= rowCount()) raise(kErrInvalidPropertyValue);
    selectRowQuietly(row);
    raiseEvent(Click);
}

void DirListBox::Clear() {
    ancestors_.clear();
    ancestorsMade_ = true;
    read_.reset();
    countAncestors();
    rowsChanged(-1);
}

QString DirListBox::rowText(int row) const {
    const auto r = static_cast<std::size_t>(row);
    const auto& above = ancestors();
    if (r < above.size()) {
        if (r == 0) return QString::fromStdString(above[0]);
        return QString::fromStdString(dos::fileName(above[r]));
    }
    const std::size_t sub = r - above.size();
    return sub < static_cast<std::size_t>(ListCount()) ? QString::fromStdString(read_->folders[sub]) : QString();
}

int DirListBox::rowIndent(int row) const {
    const int depth = ancestorCount();
    return row < depth ? row : depth;
}

}  // namespace kestrelle::forms
