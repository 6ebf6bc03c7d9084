// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/list_control.h"

#include "platform/forms/classic_style.h"
#include "platform/forms/list_view.h"
#include "platform/forms/runtime.h"

#include <QEvent>
#include <QPalette>
#include <QTimer>

namespace kestrelle::forms {

// Feeds a list view from its control's rows and turns the view's input into Click and DblClick.
// When the rows change, rowsChanged() rebuilds the view at once if it can be seen; otherwise it
// marks it stale and keeps the wanted row until the event filter rebuilds it. Presses and
// highlight moves reported by the view become one queued Click, while quiet_ silences the moves
// the control makes itself.
int ListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

QVariant ListModel::data(const QModelIndex& index, int role) const {
    // Checked against the owner's count, as rows_ lags while the view is stale: with 10 old rows
    // and 3 left, row 5 gives nothing.
    if (!index.isValid() || index.row() >= owner_.rowCount()) return {};
    if (role == Qt::DisplayRole) {
        // The folder tree is indented by two blanks a level.
        const QString text = owner_.rowText(index.row());
        const int indent = owner_.rowIndent(index.row());
        return indent > 0 ? QString(indent * 2, QLatin1Char(' ')) + text : text;
    }
    if (role == kDetailRole) return owner_.rowDetail(index.row());
    if (role == Qt::AccessibleTextRole) {
        // Read without the indent, and with the second column, so that two
        // entries of one name are told apart as the eye tells them apart.
        const QString detail = owner_.rowDetail(index.row());
        const QString text = owner_.rowText(index.row());
        return detail.isEmpty() ? text : QStringLiteral("%1 in %2").arg(text, detail);
    }
    return {};
}

QModelIndexList ListModel::match(const QModelIndex& start, int role, const QVariant& value, int hits,
                                 Qt::MatchFlags flags) const {
    if (role != Qt::DisplayRole || !(flags & Qt::MatchStartsWith) || !start.isValid()) {
        return QAbstractListModel::match(start, role, value, hits, flags);
    }
    const QString wanted = value.toString();
    const Qt::CaseSensitivity cs = (flags & Qt::MatchCaseSensitive) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    QModelIndexList found;
    const int rows = owner_.rowCount();
    const int first = start.row();
    // With wrapping each row is tried once: of 5 rows from row 3, the order is 3, 4, 0, 1, 2;
    // without it, only 3 and 4. An empty list never reaches the modulo.
    const int count = (flags & Qt::MatchWrap) ? rows : rows - first;
    for (int i = 0; i < count && (hits < 0 || found.size() < hits); ++i) {
        const int row = (first + i) % rows;
        if (owner_.rowText(row).startsWith(wanted, cs)) found.append(index(row));
    }
    return found;
}

ListControl::ListControl(Form& form, std::string name, const TwipsRect& design, int tabIndex, ListKeys keys)
    : Control(form, std::move(name), new ListView(*this), design, tabIndex), keys_(keys) {
    view_ = static_cast<ListView*>(widget());
    model_ = new ListModel(*this);
    model_->setParent(view_);
    // The model still has no rows here, so attaching it does not call the owner's row functions,
    // which are pure virtual until the derived class is built.
    view_->setModel(model_);
    view_->setItemDelegate(new ClassicItemDelegate(view_));
    view_->setUniformItemSizes(true);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setFocusPolicy(Qt::StrongFocus);
    view_->setFrameShape(QFrame::Box);
    view_->setLineWidth(1);
    applyColours();
    connect(view_, &QListView::doubleClicked, this, [this](const QModelIndex&) {
        // The first press may still have its Click queued; running it now keeps Click ahead of
        // DblClick.
        flushPendingClick();
        runHandler(DblClick);
    });
    view_->installEventFilter(this);
}

bool ListControl::eventFilter(QObject* watched, QEvent* event) {
    // A list the user could not see catches up when it shows.
    if (watched == view_ && stale_ && (event->type() == QEvent::Show || event->type() == QEvent::Move))
        rebuildView(pendingRow_);
    return Control::eventFilter(watched, event);
}

QListView* ListControl::view() const { return view_; }

void ListControl::entryPressed() { requestClick(); }

void ListControl::highlightMoved(MoveSource source) {
    // A DblClick handler runs while the view still names the mouse as source, so a selection it
    // sets would otherwise raise Click.
    if (quiet_) return;
    if (source == MoveSource::Mouse || keys_ == ListKeys::MovesSelect) requestClick();
}

void ListControl::activateHighlight() {
    flushPendingClick();
    // Read after the flush, since that Click's handler may have replaced the rows or cleared the
    // selection.
    if (selectedRow() >= 0) runHandler(Click);
}

// A press on a new entry asks twice, through highlightMoved() and entryPressed(); the flag folds
// both into one Click.
void ListControl::requestClick() {
    // The Click runs once the view has finished with the event, so that it
    // may rebuild the list it was raised by.
    if (clickPending_) return;
    clickPending_ = true;
    QTimer::singleShot(0, this, [this] { flushPendingClick(); });
}

void ListControl::flushPendingClick() {
    if (!clickPending_) return;
    // Cleared before the handler runs, so that a nested flush does not repeat this Click and the
    // handler's own actions can queue another.
    clickPending_ = false;
    runHandler(Click);
}

int ListControl::selectedRow() const {
    if (stale_) return pendingRow_;
    const QModelIndex current = view_->currentIndex();
    // Qt can keep a current entry that is not selected; that counts as no selection.
    if (!current.isValid() || !view_->selectionModel()->isSelected(current)) return -1;
    return current.row();
}

void ListControl::selectRowQuietly(int row) {
    if (stale_) {
        pendingRow_ = row >= 0 && row < rowCount() ? row : -1;
        return;
    }
    quiet_ = true;
    if (row < 0 || row >= rowCount()) {
        view_->selectionModel()->clearSelection();
        view_->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    } else {
        const QModelIndex idx = model_->index(row);
        view_->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect);
        view_->scrollTo(idx);
    }
    quiet_ = false;
}

bool ListControl::seen() const { return view_->isVisible() && !view_->visibleRegion().isEmpty(); }

void ListControl::rowsChanged(int selectRow) {
    clickPending_ = false;
    // A list that does not show (hidden, or a worker outside the window)
    // rebuilds its view when it shows, not on every change.
    if (!seen()) {
        stale_ = true;
        // The range is tested against the new count, so a derived class must update rowCount()
        // before it calls rowsChanged().
        pendingRow_ = selectRow >= 0 && selectRow < rowCount() ? selectRow : -1;
        return;
    }
    rebuildView(selectRow);
}

void ListControl::rebuildView(int selectRow) {
    // Cleared first, or selectRowQuietly() below would only store the row instead of selecting it.
    stale_ = false;
    quiet_ = true;
    view_->rowsReplaced();
    model_->reset(rowCount());
    quiet_ = false;
    selectRowQuietly(selectRow);
}

void ListControl::setBackColor(QRgb color) {
    Control::setBackColor(color);
    view_->viewport()->setAutoFillBackground(true);
}

}  // namespace kestrelle::forms
