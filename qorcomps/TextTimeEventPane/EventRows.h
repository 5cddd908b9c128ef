// The rows of an event pane as its grid counts them: row 0 holds the column
// titles, the rows after it the events in the order the owner added them,
// and the last row is always blank, so a new event can be asked for below
// the last one. Each row holds one text per column.
#pragma once

#include <string>
#include <vector>

class EventRows {
public:
    using Row = std::vector<std::string>;

    explicit EventRows(Row titles);

    // Back to the titles and one blank row.
    void Clear();

    int RowCount() const { return int(rows_.size()); }
    int ColCount() const { return int(rows_[0].size()); }
    // "" outside the grid.
    const std::string& Cell(int col, int row) const;
    const Row& RowAt(int row) const { return rows_[size_t(row)]; }

    // The rows strictly between the titles and the blank last row.
    bool IsEventRow(int row) const { return row > 0 && row < RowCount() - 1; }

    // A blank row just above the blank last row; its index.
    int InsertBlankAboveLast();
    // Replaces row `row` (any row but the titles); the grid keeps a blank
    // last row.
    void Replace(int row, const Row& cells);
    // Removes a row that is neither the titles nor the blank last row.
    bool Delete(int row);

private:
    Row Blank() const { return Row(rows_[0].size()); }
    std::vector<Row> rows_;
};
