// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A combo box that says when its list is about to open, so its owner can
// fill the list anew first.

#include <QComboBox>

#include <functional>

namespace kestrelle::forms {

class OpeningComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    // Called before the list opens, however the user opens it.
    std::function<void()> aboutToOpen;

    void showPopup() override;
};

}  // namespace kestrelle::forms
