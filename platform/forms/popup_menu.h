// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A pop-up menu, as the run time shows one for a control: a column of
// items, some of them checked, with separators between groups. It opens at
// a point of the screen, holds the keyboard while it is open (the arrow
// keys, Enter, Esc and each item's underlined letter) and returns once it
// is closed; the item chosen, if any, runs its Click then.

#include <QPoint>

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace kestrelle::forms {

class Form;

struct MenuItem {
    // "&Centre": the letter after '&' is underlined and chooses the item.
    std::string caption;
    bool checked = false;
    // One of a group of which one is chosen (a round mark), else a check
    // item of its own (a tick).
    bool radio = false;
    bool visible = true;
    // A line above the item, between it and the group before it.
    bool separatorBefore = false;
    std::function<void()> Click;
};

// Opens the menu with its top-left corner at `at` (screen pixels) over the
// window of `owner`, named `accessibleName` for a screen reader, and waits
// until it closes. The chosen item's Click runs after the menu is gone.
void PopupMenu(QWidget& owner, const std::vector<MenuItem>& items, const std::string& accessibleName, QPoint at);

// Runs `handler` (through runHandler) when the menu key or Shift+F10, the
// keys that open a menu from the keyboard, is pressed while any window of
// the program is active. The keys belong to the form's window.
void OnMenuKeys(Form& form, std::function<void()> handler);

}  // namespace kestrelle::forms
