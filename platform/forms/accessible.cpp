// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/accessible.h"

#include "platform/forms/control.h"
#include "platform/forms/form.h"
#include "platform/forms/opening_combo_box.h"
#include "platform/forms/picture_box.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAbstractItemView>
#include <QComboBox>

#include <algorithm>
#include <vector>

namespace kestrelle::forms {
namespace {

// Supplies Qt with accessibility interfaces for form windows, picture boxes and the run time's
// combo box. installAccessibility registers factory, which picks the interface by the object's
// type; a form's interface then reaches its children by querying Qt for each control's widget,
// which can lead back to factory. The interfaces keep only a pointer to their widget and work out
// their answers when asked, so a change in the form shows at the next query.
class AccessibleForm : public QAccessibleWidget {
public:
    explicit AccessibleForm(FormWindow* window)
        : QAccessibleWidget(window, window->form().isDialog() ? QAccessible::Dialog : QAccessible::Window),
          window_(window) {}

    int childCount() const override { return static_cast<int>(exposed().size()); }

    // The index counts positions in exposed(), which is built anew for each call, so an index is
    // good only while the same controls stay visible.
    QAccessibleInterface* child(int index) const override {
        const std::vector<Control*> controls = exposed();
        if (index < 0 || index >= static_cast<int>(controls.size())) return nullptr;
        return QAccessible::queryAccessibleInterface(controls[static_cast<std::size_t>(index)]->widget());
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        const std::vector<Control*> controls = exposed();
        for (std::size_t i = 0; i < controls.size(); ++i) {
            // Matched by widget, since the interface passed in need not be the one a fresh query
            // returns.
            if (controls[i]->widget() == child->object()) return static_cast<int>(i);
        }
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        // The first control in exposed() order whose rectangle holds the point wins, so where
        // controls overlap that order decides. The coordinates are screen pixels, as rect() gives
        // them.
        for (Control* c : exposed()) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(c->widget());
            if (iface && iface->rect().contains(x, y)) return iface;
        }
        return nullptr;
    }

private:
    // The controls a person can see, less the captions of those among them.
    std::vector<Control*> exposed() const {
        std::vector<Control*> controls = window_->form().visibleControls();
        // A label is dropped only when the control it captions is in the list too; the caption of
        // a hidden control stays, as nothing else would stand for it.
        std::erase_if(controls, [&](const Control* c) {
            return c->captionOf() && std::find(controls.begin(), controls.end(), c->captionOf()) != controls.end();
        });
        return controls;
    }
    FormWindow* window_;
};

class AccessiblePictureBox : public QAccessibleWidget {
public:
    explicit AccessiblePictureBox(PictureBoxWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Graphic), box_(widget) {}

    // Asked of the box each time, so the role follows a box that starts or stops acting as a
    // button; the Graphic given to the constructor does not settle it.
    QAccessible::Role role() const override {
        return box_->actsAsButton() ? QAccessible::Button : QAccessible::Graphic;
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        // Put first, ahead of the actions every widget offers, so that a client taking the first
        // action presses the box.
        if (box_->actsAsButton()) names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& action) override {
        // Checked again here because the box may have stopped acting as a button since the client
        // read actionNames; the request then goes to the base class.
        if (action == pressAction() && box_->actsAsButton()) {
            box_->press();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    PictureBoxWidget* box_;
};

// The run time's combo box (the drive list) is read by the name its form
// gives it, and its value, the entry it shows, as its text. Qt reads a
// combo box on Linux by the entry it shows, its name coming from a label
// beside it, and the drive list has none. Without a name of its own it is
// read as Qt reads it. Its child is the list of entries, as in Qt's own
// combo box, and its action opens or closes that list.
class AccessibleNamedComboBox : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit AccessibleNamedComboBox(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox), combo_(combo) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast has to be explicit: the result is a void pointer, and the text interface is the
        // second base, at another address than the object's start.
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        // The shown entry answers for the value, and for the name too when the form has given
        // none. Other kinds of text come from the base class.
        if (t == QAccessible::Value || (t == QAccessible::Name && combo_->accessibleName().isEmpty()))
            return combo_->currentText();
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(combo_->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() == combo_->view() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // Whether the list is open is read from the view itself, the same test doAction uses to
        // choose between opening and closing.
        const bool open = combo_->view()->isVisible();
        s.expandable = true;
        s.expanded = open;
        s.collapsed = !open;
        return s;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& action) override {
        if (action != showMenuAction() && action != pressAction()) return;
        if (combo_->view()->isVisible())
            combo_->hidePopup();
        else
            combo_->showPopup();
    }

    // The value as text, to be read whole.
    QString text(int startOffset, int endOffset) const override {
        // endOffset is exclusive: for the entry "aurora", offsets 1 and 4 ask for mid(1, 3), which
        // is "uro". An endOffset of -1 with a start of 0 gives a length of -1, which QString takes
        // as everything to the end.
        return combo_->currentText().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(combo_->currentText().size()); }
    // No caret or selection is exposed: the queries report position 0 and an empty range, and the
    // setters do nothing.
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // The whole text is one run without attributes, so the range reported is 0 to characterCount()
    // whatever offset is asked about.
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    QComboBox* combo_;
};

QAccessibleInterface* factory(const QString& className, QObject* object) {
    (void)className;
    // The casts decide, not className. A null result tells Qt that this factory has nothing for
    // the object, so a plain QComboBox keeps Qt's own interface. Qt takes ownership of the
    // interfaces created here.
    if (auto* window = qobject_cast<FormWindow*>(object)) return new AccessibleForm(window);
    if (auto* widget = qobject_cast<PictureBoxWidget*>(object)) return new AccessiblePictureBox(widget);
    if (auto* combo = qobject_cast<OpeningComboBox*>(object)) return new AccessibleNamedComboBox(combo);
    return nullptr;
}

}  // namespace

// Belongs before the first accessibility query: Qt caches one interface per object, so a widget
// asked about earlier keeps the one it got then.
void installAccessibility() {
    static bool done = false;
    if (done) return;
    done = true;
    QAccessible::installFactory(factory);
}

}  // namespace kestrelle::forms
