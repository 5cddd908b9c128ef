// The drawing window's cells, boxes, cursor, scrolling and selection, without a display.
#include "DrawWindow/DrawCanvas.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A cell packs the character code into its low byte and the colours into the high byte.
char CharAt(const DrawCanvas& canvas, int col, int row) { return char(canvas.Cell(col, row) & 0xFF); }

// Columns and rows count from 0 here, and every character is taken as stored, control codes and
// blanks included.
std::string RowText(const DrawCanvas& canvas, int row, int from, int count) {
    std::string text;
    for (int col = from; col < from + count; ++col) text += CharAt(canvas, col, row);
    return text;
}

TEST(DrawCanvas, StartsBlankAquaOnBlueWithCursorTopLeft) {
    DrawCanvas canvas;
    // 0x4620 is the attribute 0x4600 with a space, 0x20. The background takes the top four bits
    // and the foreground the next four: 4 and 6.
    for (int row = 0; row < DrawCanvas::Rows; ++row)
        for (int col = 0; col < DrawCanvas::Columns; ++col) ASSERT_EQ(canvas.Cell(col, row), 0x4620);
    EXPECT_EQ(canvas.CursorColumn(), 0);
    EXPECT_EQ(canvas.CursorRow(), 0);
    EXPECT_EQ(canvas.Attribute(), 0x4600);
}

TEST(DrawCanvas, CursorAndColoursAreClamped) {
    DrawCanvas canvas;
    // MoveCursor counts from 1 while CursorColumn and CursorRow count from 0. A 0 is raised to 1
    // and so reads back as 0; 300 and 40 are cut to 255 and 25 and read back as 254 and 24.
    canvas.MoveCursor(0, 0);
    EXPECT_EQ(canvas.CursorColumn(), 0);
    EXPECT_EQ(canvas.CursorRow(), 0);
    canvas.MoveCursor(300, 40);
    EXPECT_EQ(canvas.CursorColumn(), 254);
    EXPECT_EQ(canvas.CursorRow(), 24);
    canvas.SetColours(9, -1);
    EXPECT_EQ(canvas.Foreground(), 7);
    EXPECT_EQ(canvas.Background(), 0);
    EXPECT_EQ(canvas.Attribute(), 0x0700);
}

TEST(DrawCanvas, TextAtTheLastRowWrapsAndScrollsOnce) {
    DrawCanvas canvas;
    canvas.MoveCursor(1, 25);
    std::string text;
    // 300 letters fill the 255 columns of the last row and leave 45. The full row scrolls up to
    // row 23 and the rest lands on the new row 24.
    for (int i = 0; i < 300; ++i) text += char('A' + i % 26);
    canvas.SetColours(7, 1);
    const DrawCanvas::Touched touched = canvas.Display(text, false);
    EXPECT_TRUE(touched.scrolled);
    EXPECT_EQ(RowText(canvas, 23, 0, 255), text.substr(0, 255));
    EXPECT_EQ(RowText(canvas, 24, 0, 45), text.substr(255));
    // The row brought in by scrolling gets the default colours, not the 7 on 1 set above, which
    // would read 0x1720.
    EXPECT_EQ(canvas.Cell(45, 24), 0x4620);  // the rest of the new row is blank
    EXPECT_EQ(canvas.Cell(0, 24), 0x1700 | uint8_t(text[255]));
    EXPECT_EQ(canvas.CursorColumn(), 45);
    EXPECT_EQ(canvas.CursorRow(), 24);
}

TEST(DrawCanvas, NewLineMovesToTheNextRowAndScrollsAtTheLast) {
    DrawCanvas canvas;
    canvas.MoveCursor(10, 3);
    // An empty text still moves the cursor: 0-based row 2 becomes row 3, column 0.
    EXPECT_FALSE(canvas.Display("", true).scrolled);
    EXPECT_EQ(canvas.CursorColumn(), 0);
    EXPECT_EQ(canvas.CursorRow(), 3);

    canvas.MoveCursor(1, 25);
    canvas.Display("x", false);
    // On the last row the cursor cannot go down, so the contents move up instead and "x" goes from
    // row 24 to 23.
    EXPECT_TRUE(canvas.Display("", true).scrolled);
    EXPECT_EQ(canvas.CursorRow(), 24);
    EXPECT_EQ(CharAt(canvas, 0, 23), 'x');
}

TEST(DrawCanvas, ControlCharactersAreStoredAsCodes) {
    DrawCanvas canvas;
    // The carriage return and line feed take a cell each and move nothing; only the second
    // argument starts a new row.
    canvas.Display("a\r\nb", false);
    EXPECT_EQ(RowText(canvas, 0, 0, 4), "a\r\nb");
    EXPECT_EQ(canvas.CursorColumn(), 4);
}

TEST(DrawCanvas, WritesOutsideTheCanvasAreRefused) {
    DrawCanvas canvas;
    const char text[] = "OUTSIDE";
    // DisplayZ counts from 0, so column 255 and row 25 are the first positions outside.
    for (auto [col, row] : {std::pair{0, 25}, {-1, 0}, {255, 0}, {0, -1}, {300, 40}}) {
        const DrawCanvas::Touched touched = canvas.DisplayZ(col, row, text, 7, false);
        EXPECT_FALSE(touched.Any()) << col << "," << row;
    }
    EXPECT_FALSE(canvas.SetCell(0, 25, 'x'));
    // Reading outside answers 0, which differs from a blank cell, 0x4620.
    EXPECT_EQ(canvas.Cell(0, 25), 0);
    // Of the 20 cells asked for only columns 250 to 254 exist; the run is cut there and does not
    // go on in another row.
    canvas.ToggleHighlight(250, 24, 20);  // runs off the right edge
    EXPECT_EQ(canvas.Cell(254, 24), 0x4620 | DrawCanvas::HighlightBit);
}

TEST(DrawCanvas, BoxesUseTheirOwnColourAndLineCharacters) {
    DrawCanvas canvas;
    // These colours must not reach the box, whose cells keep 0x4600.
    canvas.SetColours(7, 1);
    canvas.DrawBox(2, 2, 6, 5);  // 0-based columns 1..5, rows 1..4
    EXPECT_EQ(canvas.Cell(1, 1), 0x4600 | 0xDA);
    EXPECT_EQ(canvas.Cell(5, 1), 0x4600 | 0xBF);
    EXPECT_EQ(canvas.Cell(1, 4), 0x4600 | 0xC0);
    EXPECT_EQ(canvas.Cell(5, 4), 0x4600 | 0xD9);
    EXPECT_EQ(canvas.Cell(3, 1), 0x4600 | 0xC4);
    EXPECT_EQ(canvas.Cell(3, 4), 0x4600 | 0xC4);
    EXPECT_EQ(canvas.Cell(1, 2), 0x4600 | 0xB3);
    EXPECT_EQ(canvas.Cell(5, 3), 0x4600 | 0xB3);
    canvas.Display("zz", false);
    // Covers 0-based columns and rows 0 to 3, so cell (1, 1), until now a corner of the first box,
    // becomes part of the inside.
    canvas.DrawBox(1, 1, 4, 4);
    EXPECT_EQ(canvas.Cell(1, 1), 0x4620);  // inside is blanked
}

TEST(DrawCanvas, DegenerateBoxesLetTheLaterCornerWin) {
    DrawCanvas canvas;
    // Left and right are both column 9. The right corners are drawn after the left ones, so the
    // top shows 0xBF and the bottom 0xD9.
    canvas.DrawBox(10, 5, 10, 8);
    EXPECT_EQ(canvas.Cell(9, 4) & 0xFF, 0xBF);
    EXPECT_EQ(canvas.Cell(9, 7) & 0xFF, 0xD9);
    EXPECT_EQ(canvas.Cell(9, 5) & 0xFF, 0xB3);
    EXPECT_EQ(canvas.Cell(9, 6) & 0xFF, 0xB3);

    DrawCanvas one;
    // Right and bottom lie before left and top, and the box shrinks to the single cell (2, 1). All
    // four corners fall there and the bottom right one, 0xD9, remains.
    one.DrawBox(3, 2, 2, 1);
    EXPECT_EQ(one.Cell(2, 1) & 0xFF, 0xD9);
    EXPECT_EQ(one.Cell(3, 1), 0x4620);
    EXPECT_EQ(one.Cell(2, 2), 0x4620);

    DrawCanvas huge;
    EXPECT_TRUE(huge.DrawBox(-5, -5, 900, 900));
    EXPECT_EQ(huge.Cell(254, 24) & 0xFF, 0xD9);
}

TEST(DrawCanvas, LogicalEndOfLineSkipsBlanksAndHighCodes) {
    DrawCanvas canvas;
    // A blank row answers column 0, the same as a row with one character in its first column.
    EXPECT_EQ(canvas.FindLogicalEOL(0), 0);
    // The text covers columns 3 to 7, but the space, 0xA0 and 0x80 do not count, so the last
    // column that does is the "b" in 4.
    canvas.DisplayZ(3, 0, "ab \xA0\x80", 5, false);
    EXPECT_EQ(canvas.FindLogicalEOL(0), 4);
}

// Gives each test a fresh canvas and selection. The highlight is a bit in the canvas cells
// themselves, so Show, Hide and CopyText must be given the same canvas.
struct SelectionFixture : ::testing::Test {
    DrawCanvas canvas;
    DrawSelection selection;
    void Put(int col, int row, const std::string& text) { canvas.DisplayZ(col, row, text.data(), int(text.size()), false); }
    bool Lit(int col, int row) const { return (canvas.Cell(col, row) & DrawCanvas::HighlightBit) != 0; }
};

TEST_F(SelectionFixture, OneRowHighlightsUpToTheEndAndCopiesItInclusive) {
    Put(0, 2, "hello world");
    DrawSelection::Cell first, last;
    // Puts the two ends in reading order, so a drag to the left gives the same selection as one to
    // the right.
    DrawSelection::Order({8, 2}, {2, 2}, first, last);  // dragged to the left
    EXPECT_EQ(first, (DrawSelection::Cell{2, 2}));
    selection.Show(canvas, first, last);
    EXPECT_FALSE(Lit(1, 2));
    EXPECT_TRUE(Lit(2, 2));
    EXPECT_TRUE(Lit(7, 2));
    EXPECT_FALSE(Lit(8, 2));
    // The copy includes the end cell although it is not lit: columns 2 to 7 are highlighted, while
    // columns 2 to 8 give "llo wor".
    EXPECT_EQ(selection.CopyText(canvas), "llo wor\r\n");

    selection.Hide(canvas);
    for (int col = 0; col < 12; ++col) EXPECT_FALSE(Lit(col, 2));
}

TEST_F(SelectionFixture, ThreeRowsWithAnEmptyMiddleRowCopyItsFirstColumn) {
    Put(4, 0, "first row");
    Put(0, 2, "third row");
    // The first row runs from column 4 to its last character in 12. The empty middle row still
    // counts its column 0, which is lit and copied as one space. The last row is lit, and copied,
    // from column 0 to 4.
    selection.Show(canvas, {4, 0}, {5, 2});
    EXPECT_TRUE(Lit(12, 0));
    EXPECT_FALSE(Lit(13, 0));  // beyond the row's last character
    EXPECT_TRUE(Lit(0, 1));
    EXPECT_FALSE(Lit(1, 1));
    EXPECT_TRUE(Lit(4, 2));
    EXPECT_FALSE(Lit(5, 2));
    EXPECT_EQ(selection.CopyText(canvas), "first row\r\n \r\nthird\r\n");
}

TEST_F(SelectionFixture, ClickWithoutDragSelectsNothing) {
    Put(0, 0, "abc");
    // Both ends are the same cell, so nothing is lit, and the end cell that a drag in one row
    // would copy is left out too.
    selection.Show(canvas, {1, 0}, {1, 0});
    EXPECT_FALSE(Lit(1, 0));
    EXPECT_EQ(selection.CopyText(canvas), "");
}

TEST(DrawSelectionCell, PixelPositionsAreClampedOntoTheCanvas) {
    // Pixels are divided by the cell size, 25 / 8 = 3 and 33 / 16 = 2; results outside the canvas
    // are pulled to its edge, as 9000 / 16 = 562 becomes row 24.
    EXPECT_EQ(DrawSelection::CellAt(25, 33, 8, 16), (DrawSelection::Cell{3, 2}));
    EXPECT_EQ(DrawSelection::CellAt(-4, 9000, 8, 16), (DrawSelection::Cell{0, 24}));
    EXPECT_EQ(DrawSelection::CellAt(99999, -1, 8, 16), (DrawSelection::Cell{254, 0}));
}

}  // namespace
