// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The view of a list control. It tells its control where each change of the
// highlight came from (the mouse, the keyboard), raises Click for every press
// of the left button on an entry, and lets the control take Enter and Space.

#include <QListView>

namespace kestrelle::forms {

class ListControl;

enum class MoveSource { Program, Mouse, Keyboard };

class ListView : public QListView {
    Q_OBJECT
public:
    explicit ListView(ListControl& owner);

    // The rows were replaced: a double click whose first press rebuilt the
    // list lands on an entry the user never saw.
    void rowsReplaced() { ++generation_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    ListControl& owner_;
    MoveSource source_ = MoveSource::Program;
    unsigned generation_ = 0;
    unsigned pressGeneration_ = 0;
};

}  // namespace kestrelle::forms
