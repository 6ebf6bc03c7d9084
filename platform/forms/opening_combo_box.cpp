// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/opening_combo_box.h"

namespace kestrelle::forms {

void OpeningComboBox::showPopup() {
    // Runs first, so the base class opens the list as the callback left it.
    if (aboutToOpen) aboutToOpen();
    QComboBox::showPopup();
}

}  // namespace kestrelle::forms
