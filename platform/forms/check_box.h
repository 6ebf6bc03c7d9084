// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A check box with the value 0 (unchecked) or 1 (checked). Its Click runs
// after the value has changed, whether the user or the program changed it.

#include "platform/forms/control.h"

#include <string>

class QCheckBox;

namespace kestrelle::forms {

class CheckBox : public Control {
    Q_OBJECT
public:
    CheckBox(Form& form, std::string name, const std::string& caption, const TwipsRect& design, int tabIndex,
             int value);

    int Value() const;
    void setValue(int value);
    std::string Caption() const;
    void setCaption(const std::string& caption);

    std::function<void()> Click;

private:
    QCheckBox* box_;
};

}  // namespace kestrelle::forms
