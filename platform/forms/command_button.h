// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A push button; one button of a form may be its default (Enter) or its
// cancel (Esc) button.

#include "platform/forms/control.h"

#include <string>

class QPushButton;

namespace kestrelle::forms {

class CommandButton : public Control {
    Q_OBJECT
public:
    CommandButton(Form& form, std::string name, const std::string& caption, const TwipsRect& design, int tabIndex);

    std::string Caption() const;
    void setCaption(const std::string& caption);
    void setDefault(bool on);
    void setCancel(bool on);
    bool Default() const { return default_; }
    bool Cancel() const { return cancel_; }
    // Presses the button as the user would (its Click runs).
    void press();

    std::function<void()> Click;

private:
    QPushButton* button_;
    bool default_ = false;
    bool cancel_ = false;
};

}  // namespace kestrelle::forms
