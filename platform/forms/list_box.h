// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A list box, plain or sorted. A sorted one keeps its entries in ascending
// byte order of their text however they are added, without a cost that grows
// with the square of the count, and empties in one operation.

#include "platform/forms/list_control.h"
#include "platform/forms/sorted_entries.h"

#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace kestrelle::forms {

class ListBox : public ListControl {
    Q_OBJECT
public:
    ListBox(Form& form, std::string name, const TwipsRect& design, int tabIndex, bool sorted);

    bool Sorted() const { return sorted_; }
    void AddItem(const std::string& text);
    void AddItem(std::string&& text);
    void Clear();
    int ListCount() const;
    // The entry at an index; the empty text outside the list.
    std::string List(int index) const;
    int ListIndex() const { return selectedRow(); }
    void setListIndex(int index);
    // The selected entry's text, empty when none is selected.
    std::string Text() const;

    // How an entry is shown (for entries whose text carries more than a name).
    void setDisplayText(std::function<QString(const std::string&)> display);
    // A second, greyed column beside each entry (empty for none).
    void setDetailText(std::function<QString(const std::string&)> detail);

    int rowCount() const override { return shownCount_; }
    QString rowText(int row) const override;
    QString rowDetail(int row) const override;

private:
    // The view catches up with entries added at most this often (ms).
    static constexpr qint64 kRefreshEvery = 150;
    void scheduleRefresh();
    void catchUp();
    void refreshView(int row);
    int shownCount_ = 0;
    bool sorted_;
    mutable SortedEntries sortedEntries_;
    std::vector<std::string> plain_;
    std::function<QString(const std::string&)> display_;
    std::function<QString(const std::string&)> detail_;
    bool refreshPending_ = false;
    QTimer refreshTimer_;
    QElapsedTimer lastRefresh_;
};

}  // namespace kestrelle::forms
