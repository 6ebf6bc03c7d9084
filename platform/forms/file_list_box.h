// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file list: the files of one drive-letter folder that match a pattern of
// masks separated by ';' (matched without regard to case), names in lower
// case, in byte order of those names.

#include "platform/files/folder_contents.h"
#include "platform/forms/list_control.h"

#include <memory>
#include <string>
#include <vector>

namespace kestrelle::forms {

class FileListBox : public ListControl {
    Q_OBJECT
public:
    FileListBox(Form& form, std::string name, const TwipsRect& design, int tabIndex, std::string pattern);

    const std::string& Path() const { return path_; }
    // Opens a folder; raises "Device unavailable" for a drive that is not
    // ready and "Path not found" for a folder that cannot be read, and then
    // the list stays as it was.
    void setPath(const std::string& path);
    // The same for a folder whose read the caller holds (a walk reads each
    // folder once, ahead): the folder is read again only when the read does
    // not tell which of its files match the pattern.
    void setPath(const FolderRead& read);
    const std::string& Pattern() const { return pattern_; }
    void setPattern(const std::string& pattern);
    // The selected file's name, empty when none is selected.
    std::string FileName() const;
    int ListCount() const { return static_cast<int>(files_->size()); }
    std::string List(int index) const;
    // Every file listed, in order (List of each index, without the copies).
    const std::vector<std::string>& Files() const { return *files_; }
    int ListIndex() const { return selectedRow(); }
    void setListIndex(int index);
    // Reads the folder again from the disk (the selection is lost).
    void Refresh();
    // Shows no file at all, the path staying as it was (its drive went).
    void Clear();

    int rowCount() const override { return ListCount(); }
    QString rowText(int row) const override { return QString::fromStdString(List(row)); }

private:
    void read(const std::string& path, bool fresh);
    std::string path_;
    std::string pattern_;
    // Shared with the folder's read where it holds just these files.
    std::shared_ptr<const std::vector<std::string>> files_;
};

}  // namespace kestrelle::forms
