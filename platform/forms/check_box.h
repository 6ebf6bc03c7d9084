// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A check box with the value 0 (unchecked) or 1 (checked). Its Click runs
// after the value has changed, whether the user or the program changed it.

#include "platform/forms/control.h"

#include <QPoint>

#include <functional>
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
    // The right mouse button on the box, or the menu key while it has the
    // focus: a menu of its own belongs at `at` (screen pixels).
    std::function<void(QPoint at)> ContextMenu;

private:
    QCheckBox* box_;
};

}  // namespace kestrelle::forms
