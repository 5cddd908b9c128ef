/*
 * Maintains the titles, the events and a blank last row through every insertion, replacement and
 * deletion.
 */
#include "TextTimeEventPane/EventRows.h"

EventRows::EventRows(Row titles) {
    // Titles go in first because Blank() takes its width from row 0.
    rows_.push_back(std::move(titles));
    rows_.push_back(Blank());
}

void EventRows::Clear() {
    rows_.resize(1);
    rows_.push_back(Blank());
}

const std::string& EventRows::Cell(int col, int row) const {
    static const std::string none;
    if (row < 0 || row >= RowCount() || col < 0 || col >= ColCount()) return none;
    return rows_[size_t(row)][size_t(col)];
}

int EventRows::InsertBlankAboveLast() {
    rows_.insert(rows_.end() - 1, Blank());
    // Three rows become four, and the new one is row 2.
    return RowCount() - 2;
}

void EventRows::Replace(int row, const Row& cells) {
    if (row <= 0 || row >= RowCount()) return;
    Row copy = cells;
    copy.resize(rows_[0].size());
    rows_[size_t(row)] = std::move(copy);
    // Filling the blank last row makes it an event, so a new blank one follows.
    if (row == RowCount() - 1) rows_.push_back(Blank());
}

bool EventRows::Delete(int row) {
    if (!IsEventRow(row)) return false;
    rows_.erase(rows_.begin() + row);
    return true;
}
