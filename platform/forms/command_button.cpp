// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/command_button.h"

#include "platform/forms/form.h"
#include "platform/forms/runtime.h"

#include <QPushButton>

namespace kestrelle::forms {

// Wraps a QPushButton so that a user's click and a call to press() take one path: Qt's clicked
// signal, then runHandler with Click. The default and cancel roles are kept as flags here and also
// reported to the form.
CommandButton::CommandButton(Form& form, std::string name, const std::string& caption, const TwipsRect& design,
                             int tabIndex)
    : Control(form, std::move(name), new QPushButton, design, tabIndex) {
    button_ = static_cast<QPushButton*>(widget());
    button_->setText(QString::fromStdString(caption));
    button_->setFocusPolicy(Qt::StrongFocus);
    // Otherwise Qt could make a button in a dialog the default merely because it has the focus.
    button_->setAutoDefault(false);
    connect(button_, &QPushButton::clicked, this, [this] { runHandler(Click); });
}

std::string CommandButton::Caption() const { return button_->text().toStdString(); }
void CommandButton::setCaption(const std::string& caption) { button_->setText(QString::fromStdString(caption)); }

void CommandButton::setDefault(bool on) {
    default_ = on;
    button_->setDefault(on);
    form().setDefaultButton(on ? this : nullptr);
}

// QPushButton has no cancel role, so only the form is told; switching off passes null.
void CommandButton::setCancel(bool on) {
    cancel_ = on;
    form().setCancelButton(on ? this : nullptr);
}

void CommandButton::press() {
    if (Enabled()) button_->click();
}

}  // namespace kestrelle::forms
