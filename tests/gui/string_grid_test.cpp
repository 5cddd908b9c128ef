/*
 * Checks a grid addressed by column then row, whose row and column numbers include the fixed ones,
 * against the Qt table beneath it, where the fixed ones are the headers. The tests set the shape,
 * write by grid index and read back by grid index; the first two also read Qt's own items, so a
 * numbering shift of one shows up.
 */
#include "StringGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <gtest/gtest.h>

#include "GuiTestApp.h"

using platform::StringGrid;

namespace {

class StringGridTest : public GuiTest {};

TEST_F(StringGridTest, TitleRowIsRowZeroAndDataStartsAtRowOne) {
    StringGrid grid;
    grid.SetFixedRows(1);
    grid.SetColCount(2);
    grid.SetRowCount(4);
    EXPECT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.rowCount(), 3);

    grid.SetCell(0, 0, "Name");
    grid.SetCell(1, 0, "Value");
    grid.SetCell(0, 1, "x");
    grid.SetCell(1, 3, "last");
    EXPECT_EQ(grid.Cell(0, 0), "Name");
    EXPECT_EQ(grid.horizontalHeaderItem(1)->text(), "Value");
    // Qt takes the row first and leaves out the title row, so grid column 0, row 1 is item(0, 0).
    EXPECT_EQ(grid.item(0, 0)->text(), "x");
    EXPECT_EQ(grid.Cell(1, 3), "last");
    EXPECT_EQ(grid.Cell(1, 4), "");  // past the end reads empty
    grid.SetCell(5, 5, "ignored");    // and writes nothing

    grid.SetRow(0);  // a fixed row cannot be current
    EXPECT_NE(grid.Row(), 0);
    grid.SetRow(2);
    EXPECT_EQ(grid.Row(), 2);

    grid.ClearCells();
    EXPECT_EQ(grid.Cell(0, 1), "");
    EXPECT_EQ(grid.Cell(0, 0), "Name");
}

TEST_F(StringGridTest, FixedColumnIsColumnZeroWithCorner) {
    StringGrid grid;
    grid.SetFixedRows(1);
    grid.SetFixedCols(1);
    grid.SetColCount(3);
    grid.SetRowCount(3);
    EXPECT_EQ(grid.columnCount(), 2);
    grid.SetCell(0, 0, "corner");
    grid.SetCell(0, 2, "row two");
    grid.SetCell(2, 2, "cell");
    EXPECT_EQ(grid.Cell(0, 0), "corner");
    EXPECT_EQ(grid.verticalHeaderItem(1)->text(), "row two");
    EXPECT_EQ(grid.item(1, 1)->text(), "cell");
    EXPECT_TRUE(grid.verticalHeader()->isVisibleTo(&grid));
}

TEST_F(StringGridTest, RowEditsKeepGridIndices) {
    StringGrid grid;
    grid.SetColCount(1);
    grid.SetRowCount(5);
    for (int r = 0; r < 5; ++r) grid.SetCell(0, r, QString::number(r));

    // The target is the index the row has afterwards: taking out row 0 leaves 1,2,3,4, and putting
    // it back at 3 gives 1,2,3,0,4.
    grid.MoveRow(0, 3);
    QStringList order;
    for (int r = 0; r < 5; ++r) order << grid.Cell(0, r);
    EXPECT_EQ(order.join(','), "1,2,3,0,4");

    grid.MoveRow(4, 1);
    order.clear();
    for (int r = 0; r < 5; ++r) order << grid.Cell(0, r);
    EXPECT_EQ(order.join(','), "1,4,2,3,0");

    grid.InsertRow(2);
    EXPECT_EQ(grid.RowCount(), 6);
    EXPECT_EQ(grid.Cell(0, 2), "");
    EXPECT_EQ(grid.Cell(0, 3), "2");
    grid.DeleteRow(0);
    EXPECT_EQ(grid.Cell(0, 0), "4");
    EXPECT_EQ(grid.RowCount(), 5);
}

TEST_F(StringGridTest, VisibleRowsAndPointLookUp) {
    StringGrid grid;
    grid.SetFixedRows(1);
    grid.SetColCount(1);
    grid.SetRowCount(50);
    grid.SetDefaultRowHeight(20);
    // Room for five rows of 20, the header and both frame edges, with 30 to spare, hence "at least
    // five" below.
    grid.resize(200, 20 * 5 + grid.horizontalHeader()->height() + 2 * grid.frameWidth() + 30);
    grid.show();
    EXPECT_EQ(grid.TopRow(), 1);
    EXPECT_GE(grid.VisibleRowCount(), 5);
    // Counted from below the header, 25 / 20 is data row 1, and the title row makes it grid row 2.
    EXPECT_EQ(grid.RowAtPoint(QPoint(5, 25)), 2);
    EXPECT_EQ(grid.RowAtPoint(QPoint(5, 100000)), -1);
}

}  // namespace
