// A text grid over QTableWidget that counts rows and columns the way the
// components' rules do: fixed (title) rows and columns are part of the grid's
// indices, so with one fixed row the title row is row 0 and the first data
// row is row 1. A fixed row is shown as the horizontal header and a fixed
// column as the vertical header, so both stay in view while scrolling; the
// corner cell is kept as text only.
//
// Cells are addressed Cell(col, row), column first, as the rules write them.
#pragma once

#include <QString>
#include <QTableWidget>
#include <vector>

namespace platform {

class StringGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit StringGrid(QWidget* parent = nullptr);

    // At most one fixed row and one fixed column.
    void SetFixedRows(int count);
    void SetFixedCols(int count);
    int FixedRows() const { return fixedRows_; }
    int FixedCols() const { return fixedCols_; }

    // Totals, fixed rows and columns included.
    void SetRowCount(int rows);
    void SetColCount(int cols);
    int RowCount() const { return rowCount() + fixedRows_; }
    int ColCount() const { return columnCount() + fixedCols_; }

    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString& text);

    // Current cell in grid indices; -1 when there is none. Setting a fixed
    // row or column is ignored.
    int Row() const;
    int Col() const;
    void SetRow(int row);
    void SetCol(int col);

    // First data row in view and the number of data rows that fit wholly.
    int TopRow() const;
    int VisibleRowCount() const;

    // Grid row under a point of the viewport, -1 below the last row.
    int RowAtPoint(const QPoint& viewportPoint) const;
    int ColAtPoint(const QPoint& viewportPoint) const;

    // Data-row edits in grid indices (fixed rows cannot be inserted, deleted
    // or moved). MoveRow takes the row out and puts it back at `to`, the
    // rows between shifting by one.
    void InsertRow(int row);
    void DeleteRow(int row);
    void MoveRow(int from, int to);

    void SetColWidth(int col, int width);
    int ColWidth(int col) const;
    // The width a column needs to show its title whole (0 for a fixed column).
    int TitleWidth(int col) const;
    void SetDefaultRowHeight(int height);

    // Empties every data cell (the titles stay).
    void ClearCells();

private:
    int DataRow(int row) const { return row - fixedRows_; }
    int DataCol(int col) const { return col - fixedCols_; }
    void ShowHeaders();
    QTableWidgetItem* ItemFor(int dataRow, int dataCol);

    int fixedRows_ = 0;
    int fixedCols_ = 0;
    QString corner_;
};

}  // namespace platform
