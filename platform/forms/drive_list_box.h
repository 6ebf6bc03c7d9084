// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A drive list: the drives of the drive map as drive texts ("c: [alice]").
// Choosing a drive, by the user or by assignment, raises Change. Each time
// its list opens, the mounted volumes are read again, so a volume mounted
// while the program runs appears and one taken away goes.

#include "platform/forms/control.h"

#include <string>
#include <vector>

namespace kestrelle::forms {

class OpeningComboBox;

class DriveListBox : public Control {
    Q_OBJECT
public:
    DriveListBox(Form& form, std::string name, const TwipsRect& design, int tabIndex);

    // The current drive's text.
    std::string Drive() const;
    // Chooses a drive by a text that starts with its letter and a colon
    // ("d:", "D: [usb]", "d:\pics"); raises "Device unavailable" for a letter
    // with no drive.
    void setDrive(const std::string& drive);
    int ListCount() const { return static_cast<int>(texts_.size()); }
    std::string List(int index) const;
    int ListIndex() const { return current_; }

    std::function<void()> Change;

    // Reads the mounted volumes again and shows the drives as they are now,
    // on the same current drive (the list does this as it opens).
    void Refresh();

private:
    void choose(int index);
    void fill();
    OpeningComboBox* combo_;
    std::vector<std::string> texts_;
    int current_ = -1;
    bool quiet_ = false;
};

}  // namespace kestrelle::forms
