#pragma once
// The common part of the list controls (list box, folder list, file list):
// a view over entries with a selection index. A selection made by the user,
// with the mouse or the keyboard (arrows, type-ahead), raises Click; so does
// an assignment of the selection index by the program. A double click raises
// Click (for its first press) and then DblClick.

#include "platform/forms/control.h"

#include <QAbstractListModel>

#include <functional>
#include <string>

class QListView;

namespace kestrelle::forms {

class ListControl;

class ListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ListModel(ListControl& owner) : owner_(owner) {}
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    void reset() {
        beginResetModel();
        endResetModel();
    }

private:
    ListControl& owner_;
};

class ListControl : public Control {
    Q_OBJECT
public:
    ListControl(Form& form, std::string name, const TwipsRect& design, int tabIndex);

    std::function<void()> Click;
    std::function<void()> DblClick;

    QListView* view() const { return view_; }

    // For the model.
    virtual int rowCount() const = 0;
    virtual QString rowText(int row) const = 0;
    virtual int rowIndent(int row) const { (void)row; return 0; }

protected:
    // The row that is selected, -1 for none.
    int selectedRow() const;
    // Selects a row (or none for -1) without raising Click.
    void selectRowQuietly(int row);
    // The rows changed: the view is rebuilt and the given row selected, quietly.
    void rowsChanged(int selectRow);

public:
    void setBackColor(QRgb color) override;

private:
    void flushPendingClick();
    QListView* view_;
    ListModel* model_;
    bool quiet_ = false;
    bool clickPending_ = false;
};

}  // namespace kestrelle::forms
