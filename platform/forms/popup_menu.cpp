// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/popup_menu.h"

#include "platform/forms/form.h"
#include "platform/forms/runtime.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPointer>
#include <QShortcut>

namespace kestrelle::forms {

// Shows a list of items as a modal menu and runs the handler of the one chosen, and binds the keys
// that ask for such a menu. The menu is built, run to its close and deleted before the handler is
// called. Both paths reach their handlers through runHandler.
void PopupMenu(QWidget& owner, const std::vector<MenuItem>& items, const std::string& accessibleName, QPoint at) {
    // The owner is the parent, so it may delete the menu while exec runs its event loop; the
    // QPointer then turns null and the delete below is skipped.
    QPointer<QMenu> menu = new QMenu(&owner);
    menu->setAccessibleName(QString::fromStdString(accessibleName));
    auto* radios = new QActionGroup(menu);
    radios->setExclusive(true);
    std::vector<QAction*> actions;
    for (const MenuItem& item : items) {
        if (!item.visible) {
            // A placeholder keeps actions and items at the same index.
            actions.push_back(nullptr);
            continue;
        }
        if (item.separatorBefore && !actions.empty()) menu->addSeparator();
        QAction* action = menu->addAction(QString::fromStdString(item.caption));
        action->setCheckable(true);
        action->setChecked(item.checked);
        if (item.radio) radios->addAction(action);
        actions.push_back(action);
    }
    QAction* chosen = menu->exec(at);
    std::size_t index = items.size();
    // A dismissed menu returns nullptr, which would match a hidden item's placeholder without the
    // test of chosen.
    for (std::size_t i = 0; chosen && i < items.size(); ++i) {
        if (actions[i] == chosen) index = i;
    }
    // The menu goes before the item's handler runs, as the user sees it go.
    if (menu) delete menu;
    if (index < items.size()) runHandler(items[index].Click);
}

void OnMenuKeys(Form& form, std::function<void()> handler) {
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
        auto* shortcut = new QShortcut(keys, form.window());
        shortcut->setContext(Qt::ApplicationShortcut);
        QObject::connect(shortcut, &QShortcut::activated, shortcut, [handler] { runHandler(handler); });
    }
}

}  // namespace kestrelle::forms
