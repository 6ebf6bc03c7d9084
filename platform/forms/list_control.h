// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The common part of the list controls (list box, folder list, file list):
// a view over entries with a selection index. Every press of the left
// button on an entry raises Click, also on the entry already selected; so
// does an assignment of the selection index by the program. What the
// keyboard does depends on the list: in a list of choices each move of the
// highlight (arrows, Home/End, PageUp/PageDown, type-ahead) selects and
// raises Click, and Enter is left to the form's default button; in a list of
// places to open (the folder list) the keys move the highlight only, and
// Enter or Space raises Click on it. A double click raises Click (for its
// first press) and then DblClick.

#include "platform/forms/control.h"

#include <QAbstractListModel>

#include <functional>
#include <string>

class QListView;

namespace kestrelle::forms {

class ListControl;
class ListView;
enum class MoveSource;

// How the keyboard works a list.
enum class ListKeys {
    MovesSelect,        // each move selects and raises Click
    MovesHighlightOnly  // moves only highlight; Enter and Space raise Click
};

// The model role of an entry's second, greyed column (a QString; empty for
// none).
inline constexpr int kDetailRole = Qt::UserRole + 1;

class ListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ListModel(ListControl& owner) : owner_(owner) {}
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Type-ahead: an entry is found by its first letters, past the blanks
    // that indent it.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                          Qt::MatchFlags flags) const override;
    // The view starts again with this many rows.
    void reset(int rows) {
        beginResetModel();
        rows_ = rows;
        endResetModel();
    }

private:
    ListControl& owner_;
    int rows_ = 0;
};

class ListControl : public Control {
    Q_OBJECT
public:
    ListControl(Form& form, std::string name, const TwipsRect& design, int tabIndex,
                ListKeys keys = ListKeys::MovesSelect);

    std::function<void()> Click;
    std::function<void()> DblClick;

    QListView* view() const;

    // For the model.
    virtual int rowCount() const = 0;
    virtual QString rowText(int row) const = 0;
    virtual int rowIndent(int row) const { (void)row; return 0; }
    virtual QString rowDetail(int row) const { (void)row; return {}; }

    // For the view.
    bool takesEnter() const { return keys_ == ListKeys::MovesHighlightOnly; }
    void entryPressed();
    void highlightMoved(MoveSource source);
    void activateHighlight();

    void setBackColor(QRgb color) override;

protected:
    // The row that is selected, -1 for none.
    int selectedRow() const;
    // Selects a row (or none for -1) without raising Click.
    void selectRowQuietly(int row);
    // Whether any of the list shows on the screen.
    bool seen() const;
    // The rows changed: the view is rebuilt and the given row selected, quietly.
    void rowsChanged(int selectRow);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void requestClick();
    void rebuildView(int selectRow);
    void flushPendingClick();
    ListView* view_;
    ListModel* model_;
    ListKeys keys_;
    bool quiet_ = false;
    bool clickPending_ = false;
    bool stale_ = false;  // the view has not caught up with the rows
    int pendingRow_ = -1;
};

}  // namespace kestrelle::forms
