// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/drive_list_box.h"

#include "platform/files/dos_path.h"
#include "platform/files/drive_map.h"
#include "platform/forms/classic_style.h"
#include "platform/forms/errors.h"
#include "platform/forms/opening_combo_box.h"
#include "platform/forms/runtime.h"
#include "platform/host/host.h"

namespace kestrelle::forms {

// Keeps a combo box in step with the drive map's texts. A pick in the combo and an assignment
// through setDrive both end in choose, which raises Change, while Refresh rebuilds the entries
// without raising it. The flag quiet_ mutes the combo's index signal while code here changes the
// combo.
DriveListBox::DriveListBox(Form& form, std::string name, const TwipsRect& design, int tabIndex)
    : Control(form, std::move(name), new OpeningComboBox, design, tabIndex) {
    combo_ = static_cast<OpeningComboBox*>(widget());
    combo_->setFocusPolicy(Qt::StrongFocus);
    // The open list draws its entries as every list does.
    combo_->setItemDelegate(new ClassicItemDelegate(combo_));
    const auto start = dos::driveLetter(startFolder());
    texts_ = driveMap().driveTexts();
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        if (start && dos::parseDriveText(texts_[i]) == start) current_ = static_cast<int>(i);
    }
    // With no entry for the start folder's drive the first one is taken; current_ stays -1 when
    // there are no drives.
    if (current_ < 0 && !texts_.empty()) current_ = 0;
    fill();
    applyColours();
    connect(combo_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (quiet_) return;
        runHandler([&] { choose(index); });
    });
    combo_->aboutToOpen = [this] { Refresh(); };
}

void DriveListBox::fill() {
    // Clearing and filling a combo box move its current index, and each move would otherwise reach
    // choose as if the user had picked a drive.
    quiet_ = true;
    combo_->clear();
    for (const auto& t : texts_) combo_->addItem(QString::fromStdString(t));
    combo_->setCurrentIndex(current_);
    quiet_ = false;
}

void DriveListBox::Refresh() {
    const auto shown = dos::parseDriveText(Drive());
    if (!driveMap().refreshVolumes(host().mountedVolumes(), shown)) return;
    texts_ = driveMap().driveTexts();
    // If the drive shown has gone, nothing is selected and Drive() gives the empty text.
    current_ = -1;
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        if (shown && dos::parseDriveText(texts_[i]) == shown) current_ = static_cast<int>(i);
    }
    fill();
}

std::string DriveListBox::Drive() const { return List(current_); }

std::string DriveListBox::List(int index) const {
    if (index < 0 || index >= ListCount()) return {};
    return texts_[static_cast<std::size_t>(index)];
}

void DriveListBox::setDrive(const std::string& drive) {
    const auto letter = dos::parseDriveText(drive);
    if (!letter) raise(kErrDeviceUnavailable, drive);
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        if (dos::parseDriveText(texts_[i]) == letter) {
            choose(static_cast<int>(i));
            return;
        }
    }
    raise(kErrDeviceUnavailable, drive);
}

void DriveListBox::choose(int index) {
    // Choosing the current drive again raises no Change.
    if (index == current_) return;
    current_ = index;
    // A pick by the user has already moved the combo; an assignment has not.
    if (combo_->currentIndex() != index) {
        quiet_ = true;
        combo_->setCurrentIndex(index);
        quiet_ = false;
    }
    raiseEvent(Change);
}

}  // namespace kestrelle::forms
