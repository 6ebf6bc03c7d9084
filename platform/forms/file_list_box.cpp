// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/file_list_box.h"

#include "platform/files/dos_path.h"
#include "platform/files/drive_map.h"
#include "platform/forms/errors.h"
#include "platform/forms/folder_error.h"
#include "platform/forms/folder_reading.h"
#include "platform/forms/runtime.h"

namespace kestrelle::forms {

// Fills the list with the files of one folder that match the pattern. Each load goes through
// readFolderForList or a read the caller holds; one that cannot answer for the pattern is replaced
// by a fresh read before names are taken. Later loads change path_ and files_ after a read
// succeeds and then announce new rows, while the constructor leaves an empty list on failure
// instead of raising.
FileListBox::FileListBox(Form& form, std::string name, const TwipsRect& design, int tabIndex, std::string pattern)
    : ListControl(form, std::move(name), design, tabIndex),
      pattern_(std::move(pattern)),
      files_(std::make_shared<const std::vector<std::string>>()) {
    const std::string start = startFolder();
    path_ = dos::displayCase(start);
    auto contents = readFolderForList(start, false, false);
    if (contents && !holdsFilesFor(**contents, pattern_)) contents = readFolderForList(start, true, false);
    if (contents) files_ = sharedMatchingFiles(*contents, pattern_);
    rowsChanged(-1);
}

void FileListBox::read(const std::string& path, bool fresh) {
    const std::string folder = dos::normalise(path);
    if (folder.empty()) raise(kErrPathNotFound, path);
    auto contents = readFolderForList(folder, fresh, seen());
    // A walk's read of the folder may hold only the files of its pattern.
    if (contents && !holdsFilesFor(**contents, pattern_)) contents = readFolderForList(folder, true, seen());
    // Raises before path_ and files_ are touched, so a failed read leaves the shown folder and
    // names in place.
    if (!contents) raiseFolderError(folder, contents.error().message);
    path_ = dos::displayCase(folder);
    files_ = sharedMatchingFiles(*contents, pattern_);
    rowsChanged(-1);
}

void FileListBox::setPath(const std::string& path) { read(path, false); }

void FileListBox::setPath(const FolderRead& read) {
    if (!holdsFilesFor(*read, pattern_)) {
        // The parameter hides the member function of the same name, hence this->.
        this->read(read->dosFolder, true);
        return;
    }
    path_.assign(read->dosFolder);
    if (!dos::isDisplayCase(path_)) path_ = dos::displayCase(path_);
    files_ = sharedMatchingFiles(read, pattern_);
    rowsChanged(-1);
}

void FileListBox::setPattern(const std::string& pattern) {
    pattern_ = pattern;
    read(path_, false);
}

void FileListBox::Refresh() { read(path_, true); }

void FileListBox::Clear() {
    // A new empty vector replaces the old one, which may be shared with a folder's read; files_
    // must not be null, as ListCount dereferences it.
    files_ = std::make_shared<const std::vector<std::string>>();
    rowsChanged(-1);
}

std::string FileListBox::FileName() const { return List(selectedRow()); }

std::string FileListBox::List(int index) const {
    if (index < 0 || index >= ListCount()) return {};
    return (*files_)[static_cast<std::size_t>(index)];
}

void FileListBox::setListIndex(int index) {
    // With three files, -1 (no selection) to 2 are accepted and 3 raises.
    if (index < -1 || index >= ListCount()) raise(kErrInvalidPropertyValue);
    selectRowQuietly(index);
    raiseEvent(Click);
}

}  // namespace kestrelle::forms
