// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/list_view.h"

#include "platform/forms/list_control.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace kestrelle::forms {

ListView::ListView(ListControl& owner) : owner_(owner) {}

void ListView::mousePressEvent(QMouseEvent* event) {
    // A classic list answers the left button only.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    const QModelIndex hit = indexAt(event->position().toPoint());
    pressGeneration_ = generation_;
    source_ = MoveSource::Mouse;
    QListView::mousePressEvent(event);
    source_ = MoveSource::Program;
    // Every click on an entry is a Click, also on the entry already selected.
    if (hit.isValid()) owner_.entryPressed();
}

void ListView::mouseMoveEvent(QMouseEvent* event) {
    source_ = MoveSource::Mouse;
    QListView::mouseMoveEvent(event);
    source_ = MoveSource::Program;
}

void ListView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    // The first press rebuilt the list (a folder list opening the folder):
    // the second lands on whatever entry took its place, which the user
    // never aimed at.
    if (generation_ != pressGeneration_) {
        event->accept();
        return;
    }
    source_ = MoveSource::Mouse;
    QListView::mouseDoubleClickEvent(event);
    source_ = MoveSource::Program;
}

void ListView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if ((enter || key == Qt::Key_Space) && owner_.takesEnter()) {
        if (!event->isAutoRepeat()) owner_.activateHighlight();
        event->accept();
        return;
    }
    if (enter) {
        // Left to the form: its default button.
        event->ignore();
        return;
    }
    // With nothing selected (a list just filled), Down, Up or Home selects
    // the first entry, as in the classic list: Qt would move on from the
    // entry that merely has the focus mark, so the first Down passed over
    // the first entry.
    const bool toFirst = key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_Home;
    if (toFirst && !(event->modifiers() & ~Qt::KeypadModifier) && !selectionModel()->hasSelection() &&
        model()->rowCount() > 0) {
        const QModelIndex first = model()->index(0, 0);
        const bool already = currentIndex() == first;
        source_ = MoveSource::Keyboard;
        selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect);
        scrollTo(first);
        if (already) owner_.highlightMoved(source_);
        source_ = MoveSource::Program;
        event->accept();
        return;
    }
    source_ = MoveSource::Keyboard;
    QListView::keyPressEvent(event);
    source_ = MoveSource::Program;
}

QItemSelectionModel::SelectionFlags ListView::selectionCommand(const QModelIndex& index, const QEvent* event) const {
    // The highlight is the selection, whatever the modifiers: a classic list
    // of one selection cannot be left with none by Ctrl and a click.
    if (!index.isValid() || (event && event->type() == QEvent::MouseButtonRelease)) {
        return QItemSelectionModel::NoUpdate;
    }
    return QItemSelectionModel::ClearAndSelect;
}

void ListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QListView::currentChanged(current, previous);
    if (source_ != MoveSource::Program && current.isValid()) owner_.highlightMoved(source_);
}

}  // namespace kestrelle::forms
