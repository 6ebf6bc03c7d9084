// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/accessible.h"

#include "platform/forms/control.h"
#include "platform/forms/form.h"
#include "platform/forms/picture_box.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <vector>

namespace kestrelle::forms {
namespace {

// Gives Qt's accessibility layer its view of form windows and picture boxes. Once
// installAccessibility() has registered the factory, Qt calls it for an object and gets the
// matching interface. A form's interface lists the form's visible controls as children, and a
// picture box's interface asks the widget whether it acts as a button. Neither keeps a copy of
// that state, so the answers follow the form as it changes.
class AccessibleForm : public QAccessibleWidget {
public:
    explicit AccessibleForm(FormWindow* window) : QAccessibleWidget(window, QAccessible::Window), window_(window) {}

    int childCount() const override { return static_cast<int>(exposed().size()); }

    QAccessibleInterface* child(int index) const override {
        const std::vector<Control*> controls = exposed();
        // The list is built anew on each call, so an index obtained before a control was shown or
        // hidden may now be out of range or name another control.
        if (index < 0 || index >= static_cast<int>(controls.size())) return nullptr;
        return QAccessible::queryAccessibleInterface(controls[static_cast<std::size_t>(index)]->widget());
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        const std::vector<Control*> controls = exposed();
        for (std::size_t i = 0; i < controls.size(); ++i) {
            // Interfaces are matched through the widget they stand for, so the position agrees
            // with child().
            if (controls[i]->widget() == child->object()) return static_cast<int>(i);
        }
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        for (Control* c : exposed()) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(c->widget());
            // Both the point and rect() are in screen coordinates. Where controls overlap, the
            // first in the list wins.
            if (iface && iface->rect().contains(x, y)) return iface;
        }
        return nullptr;
    }

private:
    std::vector<Control*> exposed() const { return window_->form().visibleControls(); }
    FormWindow* window_;
};

class AccessiblePictureBox : public QAccessibleWidget {
public:
    explicit AccessiblePictureBox(PictureBoxWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Graphic), box_(widget) {}

    QAccessible::Role role() const override {
        // Worked out on each query, so the role changes as soon as the box starts or stops acting
        // as a button.
        return box_->actsAsButton() ? QAccessible::Button : QAccessible::Graphic;
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (box_->actsAsButton()) names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& action) override {
        // Asked again here because the box may have stopped being a button since the action names
        // were read; the press then goes to the base class like any other action.
        if (action == pressAction() && box_->actsAsButton()) {
            box_->press();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    PictureBoxWidget* box_;
};

QAccessibleInterface* factory(const QString& className, QObject* object) {
    (void)className;
    if (auto* window = qobject_cast<FormWindow*>(object)) return new AccessibleForm(window);
    if (auto* widget = qobject_cast<PictureBoxWidget*>(object)) return new AccessiblePictureBox(widget);
    // Null tells Qt that this factory does not serve the object, and Qt goes on to its other
    // factories.
    return nullptr;
}

}  // namespace

void installAccessibility() {
    static bool done = false;
    if (done) return;
    done = true;
    QAccessible::installFactory(factory);
}

}  // namespace kestrelle::forms
