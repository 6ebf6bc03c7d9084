// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A folder list: the folders from the root of a drive down to the open
// folder (indices -n .. -1, the open folder being -1), then the subfolders of
// the open folder (0 .. ListCount - 1), each as a full drive-letter path.
// Assigning its path raises Change. The keys move its highlight only;
// Enter, Space or a click raises Click on the highlighted entry.

#include "platform/files/folder_contents.h"
#include "platform/forms/list_control.h"

#include <string>
#include <vector>

namespace kestrelle::forms {

class DirListBox : public ListControl {
    Q_OBJECT
public:
    DirListBox(Form& form, std::string name, const TwipsRect& design, int tabIndex);

    const std::string& Path() const { return path_; }
    // Opens a folder: a drive-letter path, or a drive text ("d: [usb]"),
    // which opens that drive's current folder. Raises "Device unavailable"
    // for a drive that is not ready and "Path not found" for a folder that
    // cannot be read; the list then stays as it was.
    void setPath(const std::string& path);
    // The same for a folder whose read the caller holds (a walk reads each
    // folder once, ahead): the folder is not read again, and it does not
    // become its drive's current folder (a walk passing through the folders
    // of a drive leaves that as the lists the user sees left it).
    void setPath(const FolderRead& read);
    int ListCount() const { return read_ ? static_cast<int>(read_->folders.size()) : 0; }
    // The folder at an index; the empty text outside the list.
    std::string List(int index) const;
    int ListIndex() const;
    void setListIndex(int index);
    // Shows no folder at all, the path staying as it was (its drive went).
    void Clear();

    std::function<void()> Change;

    int rowCount() const override { return ancestorCount() + ListCount(); }
    QString rowText(int row) const override;
    int rowIndent(int row) const override;

private:
    void open(const std::string& folder);
    // Shows a read: its folder, its subfolders.
    void setRead(FolderRead read);
    // The folders from the root down to the open one (full paths), made
    // when first asked for: a hidden list walked through folder after
    // folder is seldom asked.
    const std::vector<std::string>& ancestors() const;
    int ancestorCount() const { return ancestorCount_; }
    // Counts them again, for a new path or read.
    void countAncestors();
    std::string path_;
    FolderRead read_;  // the open folder's: its subfolders, by name
    int ancestorCount_ = 0;
    mutable std::vector<std::string> ancestors_;
    mutable bool ancestorsMade_ = true;
};

// The current folder of each drive, as the folder lists last left it.
std::string currentFolderOf(char driveLetter);

}  // namespace kestrelle::forms
