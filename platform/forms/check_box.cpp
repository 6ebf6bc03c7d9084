// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/check_box.h"

#include "platform/forms/errors.h"
#include "platform/forms/runtime.h"

#include <QCheckBox>
#include <QSignalBlocker>

namespace kestrelle::forms {

// Wraps a QCheckBox as a form control, turning its checked state into 0 or 1 and its signals into
// the form's handlers. A user's click reaches Click through toggled, while setValue silences that
// signal and raises Click itself, so each change runs the handler by one path only.
CheckBox::CheckBox(Form& form, std::string name, const std::string& caption, const TwipsRect& design, int tabIndex,
                   int value)
    : Control(form, std::move(name), new QCheckBox, design, tabIndex) {
    box_ = static_cast<QCheckBox*>(widget());
    box_->setText(QString::fromStdString(caption));
    // Set before toggled is connected, so the starting state does not run Click.
    box_->setChecked(value != 0);
    box_->setFocusPolicy(Qt::StrongFocus);
    applyColours();
    // The user's click: toggled fires after the state has changed.
    connect(box_, &QCheckBox::toggled, this, [this] { runHandler(Click); });
    box_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(box_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (!ContextMenu) return;
        const QPoint screen = box_->mapToGlobal(at);
        runHandler([&] { ContextMenu(screen); });
    });
}

int CheckBox::Value() const { return box_->isChecked() ? 1 : 0; }

void CheckBox::setValue(int value) {
    if (value != 0 && value != 1) raise(kErrInvalidPropertyValue);
    // Storing the value the box already has raises no Click.
    if ((value == 1) == box_->isChecked()) return;
    {
        // The inner block ends the silence before Click is raised, so a box toggled from inside
        // the handler signals again.
        const QSignalBlocker quiet(box_);
        box_->setChecked(value == 1);
    }
    // The program's change raises Click as the user's does, after the change.
    raiseEvent(Click);
}

std::string CheckBox::Caption() const { return box_->text().toStdString(); }
void CheckBox::setCaption(const std::string& caption) { box_->setText(QString::fromStdString(caption)); }

}  // namespace kestrelle::forms
