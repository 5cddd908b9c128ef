/*
 * Maps grid indices, which count the title row and column, onto QTableWidget's own, which do not.
 * Methods subtract the fixed count through DataRow or DataCol, let a negative result mean a title,
 * and add the count back on the way out. With one fixed row, grid row 3 is table row 2. The two
 * fixed counts are the shared state, so whatever changes them must also adjust the table's size
 * and the headers.
 */
#include "StringGrid.h"

#include <QHeaderView>
#include <algorithm>

namespace platform {

StringGrid::StringGrid(QWidget* parent) : QTableWidget(parent) {
    setRowCount(0);
    setColumnCount(0);
    ShowHeaders();
}

void StringGrid::ShowHeaders() {
    horizontalHeader()->setVisible(fixedRows_ > 0);
    verticalHeader()->setVisible(fixedCols_ > 0);
}

void StringGrid::SetFixedRows(int count) {
    // The total is read before fixedRows_ changes, because RowCount() includes it. A total of 5
    // with no fixed row becomes one title plus 4 data rows, so the last data row is dropped with
    // its cells.
    const int total = RowCount();
    fixedRows_ = std::clamp(count, 0, 1);
    setRowCount(std::max(0, total - fixedRows_));
    ShowHeaders();
}

void StringGrid::SetFixedCols(int count) {
    const int total = ColCount();
    fixedCols_ = std::clamp(count, 0, 1);
    setColumnCount(std::max(0, total - fixedCols_));
    ShowHeaders();
}

void StringGrid::SetRowCount(int rows) { setRowCount(std::max(0, rows - fixedRows_)); }

void StringGrid::SetColCount(int cols) { setColumnCount(std::max(0, cols - fixedCols_)); }

// Creates the item on first write; a cell not yet written has none, which Cell reads as an empty
// text. The table owns the item once setItem has it.
QTableWidgetItem* StringGrid::ItemFor(int dataRow, int dataCol) {
    QTableWidgetItem* cell = item(dataRow, dataCol);
    if (cell == nullptr) {
        cell = new QTableWidgetItem;
        setItem(dataRow, dataCol, cell);
    }
    return cell;
}

QString StringGrid::Cell(int col, int row) const {
    if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount()) return {};
    const int r = DataRow(row), c = DataCol(col);
    if (r < 0 && c < 0) return corner_;
    if (r < 0) {
        const QTableWidgetItem* title = horizontalHeaderItem(c);
        return title != nullptr ? title->text() : QString();
    }
    if (c < 0) {
        const QTableWidgetItem* title = verticalHeaderItem(r);
        return title != nullptr ? title->text() : QString();
    }
    const QTableWidgetItem* cell = item(r, c);
    return cell != nullptr ? cell->text() : QString();
}

void StringGrid::SetCell(int col, int row, const QString& text) {
    if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount()) return;
    const int r = DataRow(row), c = DataCol(col);
    if (r < 0 && c < 0) {
        corner_ = text;
    } else if (r < 0) {
        setHorizontalHeaderItem(c, new QTableWidgetItem(text));
    } else if (c < 0) {
        setVerticalHeaderItem(r, new QTableWidgetItem(text));
    } else {
        ItemFor(r, c)->setText(text);
    }
}

int StringGrid::Row() const { return currentRow() < 0 ? -1 : currentRow() + fixedRows_; }

int StringGrid::Col() const { return currentColumn() < 0 ? -1 : currentColumn() + fixedCols_; }

void StringGrid::SetRow(int row) {
    if (DataRow(row) < 0 || row >= RowCount()) return;
    setCurrentCell(DataRow(row), std::max(0, currentColumn()));
}

void StringGrid::SetCol(int col) {
    if (DataCol(col) < 0 || col >= ColCount()) return;
    setCurrentCell(std::max(0, currentRow()), DataCol(col));
}

int StringGrid::TopRow() const {
    const int top = rowAt(0);
    return (top < 0 ? 0 : top) + fixedRows_;
}

int StringGrid::VisibleRowCount() const {
    const int top = rowAt(0);
    if (top < 0) return 0;
    int count = 0;
    const int height = viewport()->height();
    for (int r = top; r < rowCount(); ++r) {
        // The first row whose bottom edge passes the viewport ends the count: with 20-pixel rows
        // from 0 and a height of 50, two rows count.
        if (rowViewportPosition(r) + rowHeight(r) > height) break;
        ++count;
    }
    return count;
}

int StringGrid::RowAtPoint(const QPoint& viewportPoint) const {
    const int r = rowAt(viewportPoint.y());
    return r < 0 ? -1 : r + fixedRows_;
}

int StringGrid::ColAtPoint(const QPoint& viewportPoint) const {
    const int c = columnAt(viewportPoint.x());
    return c < 0 ? -1 : c + fixedCols_;
}

void StringGrid::InsertRow(int row) {
    // Out-of-range rows are pulled to the nearest end: with one fixed row and 3 data rows, row 0
    // inserts before the first data row and row 9 appends.
    const int r = std::clamp(DataRow(row), 0, rowCount());
    insertRow(r);
}

void StringGrid::DeleteRow(int row) {
    const int r = DataRow(row);
    if (r < 0 || r >= rowCount()) return;
    removeRow(r);
}

void StringGrid::MoveRow(int from, int to) {
    const int f = DataRow(from), t = DataRow(to);
    if (f < 0 || t < 0 || f >= rowCount() || t >= rowCount() || f == t) return;
    // takeItem hands ownership over, so the row's items live here until the last loop puts them
    // back; empty cells travel as null. Moving table row 1 to 3 shifts row 2 into 1 and 3 into 2,
    // then fills 3.
    std::vector<QTableWidgetItem*> moved;
    for (int c = 0; c < columnCount(); ++c) moved.push_back(takeItem(f, c));
    const int step = f < t ? 1 : -1;
    for (int r = f; r != t; r += step) {
        for (int c = 0; c < columnCount(); ++c) setItem(r, c, takeItem(r + step, c));
    }
    for (int c = 0; c < columnCount(); ++c) setItem(t, c, moved[c]);
}

void StringGrid::SetColWidth(int col, int width) {
    const int c = DataCol(col);
    if (c < 0) {
        verticalHeader()->setFixedWidth(width);
    } else if (c < columnCount()) {
        setColumnWidth(c, width);
    }
}

int StringGrid::ColWidth(int col) const {
    const int c = DataCol(col);
    if (c < 0) return verticalHeader()->width();
    return c < columnCount() ? columnWidth(c) : 0;
}

int StringGrid::TitleWidth(int col) const {
    const int c = DataCol(col);
    return c >= 0 && c < columnCount() && fixedRows_ > 0 ? horizontalHeader()->sectionSizeHint(c) : 0;
}

void StringGrid::SetDefaultRowHeight(int height) {
    // The minimum is lowered first, or Qt would hold a smaller default at the old minimum.
    verticalHeader()->setMinimumSectionSize(std::min(height, verticalHeader()->minimumSectionSize()));
    verticalHeader()->setDefaultSectionSize(height);
}

void StringGrid::ClearCells() {
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < columnCount(); ++c) {
            if (QTableWidgetItem* cell = item(r, c)) cell->setText(QString());
        }
    }
}

}  // namespace platform
