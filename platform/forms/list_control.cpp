#include "platform/forms/list_control.h"

#include "platform/forms/classic_style.h"
#include "platform/forms/runtime.h"

#include <QListView>
#include <QPalette>
#include <QTimer>

namespace kestrelle::forms {

int ListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : owner_.rowCount(); }

QVariant ListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= owner_.rowCount()) return {};
    if (role == Qt::DisplayRole) {
        const QString text = owner_.rowText(index.row());
        const int indent = owner_.rowIndent(index.row());
        return indent > 0 ? QString(indent * 2, QLatin1Char(' ')) + text : text;
    }
    return {};
}

ListControl::ListControl(Form& form, std::string name, const TwipsRect& design, int tabIndex)
    : Control(form, std::move(name), new QListView, design, tabIndex) {
    view_ = static_cast<QListView*>(widget());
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
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (quiet_ || !current.isValid()) return;
                // The Click runs once the view has finished with the
                // selection, so it may rebuild the list.
                clickPending_ = true;
                QTimer::singleShot(0, this, [this] { flushPendingClick(); });
            });
    connect(view_, &QListView::doubleClicked, this, [this](const QModelIndex&) {
        flushPendingClick();
        runHandler(DblClick);
    });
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
    model_->reset();
    quiet_ = false;
    selectRowQuietly(selectRow);
}

void ListControl::setBackColor(QRgb color) {
    Control::setBackColor(color);
    view_->viewport()->setAutoFillBackground(true);
}

}  // namespace kestrelle::forms
