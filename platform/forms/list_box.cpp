// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/list_box.h"

#include "platform/forms/errors.h"
#include "platform/forms/runtime.h"

#include <algorithm>

namespace kestrelle::forms {

ListBox::ListBox(Form& form, std::string name, const TwipsRect& design, int tabIndex, bool sorted)
    : ListControl(form, std::move(name), design, tabIndex), sorted_(sorted) {
    refreshTimer_.setSingleShot(true);
    connect(&refreshTimer_, &QTimer::timeout, this, [this] { catchUp(); });
}

void ListBox::AddItem(const std::string& text) { AddItem(std::string(text)); }

void ListBox::AddItem(std::string&& text) {
    if (sorted_) sortedEntries_.add(std::move(text));
    else plain_.push_back(std::move(text));
    scheduleRefresh();
}

void ListBox::scheduleRefresh() {
    // Many entries are usually added in a row (a walk of a drive adds them
    // folder after folder, letting the event loop run every tenth folder):
    // the view catches up when the event loop next runs, and while entries
    // keep coming, no more often than kRefreshEvery, so the walk does not
    // spend its time laying out the view over and over again.
    if (refreshPending_) return;
    refreshPending_ = true;
    const qint64 since = lastRefresh_.isValid() ? lastRefresh_.elapsed() : kRefreshEvery;
    refreshTimer_.start(static_cast<int>(std::max<qint64>(0, kRefreshEvery - since)));
}

void ListBox::catchUp() {
    refreshPending_ = false;
    const std::string selected = Text();
    const int before = selectedRow();
    int row = before;
    if (before >= 0 && sorted_) {
        row = static_cast<int>(sortedEntries_.lowerBound(selected));
    }
    refreshView(row);
}

void ListBox::Clear() {
    sortedEntries_.clear();
    plain_.clear();
    refreshPending_ = false;
    refreshTimer_.stop();
    refreshView(-1);
}

int ListBox::ListCount() const {
    return static_cast<int>(sorted_ ? sortedEntries_.size() : plain_.size());
}

std::string ListBox::List(int index) const {
    if (index < 0 || index >= ListCount()) return {};
    return sorted_ ? sortedEntries_.at(static_cast<std::size_t>(index)) : plain_[static_cast<std::size_t>(index)];
}

void ListBox::setListIndex(int index) {
    if (index < -1 || index >= ListCount()) raise(kErrInvalidPropertyValue);
    if (refreshPending_) {
        refreshPending_ = false;
        refreshTimer_.stop();
        refreshView(index);
    } else {
        selectRowQuietly(index);
    }
    raiseEvent(Click);
}

void ListBox::refreshView(int row) {
    shownCount_ = ListCount();
    lastRefresh_.start();
    rowsChanged(row);
}

std::string ListBox::Text() const { return List(selectedRow()); }

void ListBox::setDisplayText(std::function<QString(const std::string&)> display) {
    display_ = std::move(display);
    refreshView(selectedRow());
}

void ListBox::setDetailText(std::function<QString(const std::string&)> detail) {
    detail_ = std::move(detail);
    refreshView(selectedRow());
}

QString ListBox::rowDetail(int row) const { return detail_ ? detail_(List(row)) : QString(); }

QString ListBox::rowText(int row) const {
    const std::string text = List(row);
    if (display_) return display_(text);
    QString shown = QString::fromStdString(text);
    // Only the shown text loses its tabs; List() and Text() still return the entry as added.
    shown.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return shown;
}

}  // namespace kestrelle::forms
