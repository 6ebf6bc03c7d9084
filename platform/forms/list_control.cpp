#include "platform/forms/list_control.h"

#include "platform/forms/classic_style.h"
#include "platform/forms/list_view.h"
#include "platform/forms/runtime.h"

#include <QPalette>
#include <QTimer>

namespace kestrelle::forms {

int ListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : owner_.rowCount(); }

QVariant ListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= owner_.rowCount()) return {};
    if (role == Qt::DisplayRole) {
        // The folder tree is indented by two blanks a level, as a screen
        // reader's braille line shows it too.
        const QString text = owner_.rowText(index.row());
        const int indent = owner_.rowIndent(index.row());
        return indent > 0 ? QString(indent * 2, QLatin1Char(' ')) + text : text;
    }
    if (role == kDetailRole) return owner_.rowDetail(index.row());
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
        flushPendingClick();
        runHandler(DblClick);
    });
}

QListView* ListControl::view() const { return view_; }

void ListControl::entryPressed() { requestClick(); }

void ListControl::highlightMoved(MoveSource source) {
    if (quiet_) return;
    if (source == MoveSource::Mouse || keys_ == ListKeys::MovesSelect) requestClick();
}

void ListControl::activateHighlight() {
    flushPendingClick();
    if (selectedRow() >= 0) runHandler(Click);
}

void ListControl::requestClick() {
    // The Click runs once the view has finished with the event, so that it
    // may rebuild the list it was raised by.
    if (clickPending_) return;
    clickPending_ = true;
    QTimer::singleShot(0, this, [this] { flushPendingClick(); });
}

void ListControl::flushPendingClick() {
    if (!clickPending_) return;
    clickPending_ = false;
    runHandler(Click);
}

int ListControl::selectedRow() const {
    const QModelIndex current = view_->currentIndex();
    if (!current.isValid() || !view_->selectionModel()->isSelected(current)) return -1;
    return current.row();
}

void ListControl::selectRowQuietly(int row) {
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

void ListControl::rowsChanged(int selectRow) {
    quiet_ = true;
    clickPending_ = false;
    view_->rowsReplaced();
    model_->reset();
    quiet_ = false;
    selectRowQuietly(selectRow);
}

void ListControl::setBackColor(QRgb color) {
    Control::setBackColor(color);
    view_->viewport()->setAutoFillBackground(true);
}

}  // namespace kestrelle::forms
