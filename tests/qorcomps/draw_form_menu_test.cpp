// Form placement, form outcomes and the menu bar of the drawing window, without a display.
#include "DrawWindow/DrawForm.h"
#include "DrawWindow/DrawMenu.h"

#include <gtest/gtest.h>

namespace {

// Columns go in 1-based and come out 0-based, while rows pass through unchanged until they are
// clamped to 0..24. Column 5 on row 0 therefore comes back as column 4, row 0.
TEST(DrawFormPlacement, FieldsAndLabelsAreClampedOntoTheCanvas) {
    struct Case {
        int col, row, width;
        const char* label;
        int expCol, expRow, expWidth;
        const char* expLabel;
        int expLabelCol, expLabelRow;
        // False as soon as the column, row, width or label had to change to fit. A label row of -1
        // does not count as a change: "Top" on row 0 is still exact.
        bool exact;
    };
    // A left label ends where its field begins: for "<Age" at column 20 the field starts at index
    // 19, so three letters start at 19 - 3 = 16. "Label" at column 3 has two cells to its left,
    // which leaves "La" at 0.
    const Case cases[] = {
        // 1-based column 250 with width 10: cut to the six columns left.
        {250, 3, 10, "", 249, 3, 6, "", 249, 2, false},
        // ">" puts the label right of the field, on the row above it.
        {1, 4, 10, ">Name", 0, 4, 10, "Name", 10, 3, true},
        // A left label that would start before column 1 keeps its first col-1 characters.
        {3, 4, 5, "Label", 2, 4, 5, "La", 0, 3, false},
        {20, 4, 5, "<Age", 19, 4, 5, "Age", 16, 3, true},
        // Row 0: the field covers canvas row 0 and its label has no row to stand on.
        {5, 0, 3, "Top", 4, 0, 3, "Top", 1, -1, true},
        // A field on row 25 would cover a row beyond the canvas: clamped to the last row.
        {5, 25, 3, "", 4, 24, 3, "", 4, 23, false},
        {5, -3, 0, "", 4, 0, 1, "", 4, -1, false},
        {300, 2, 1, "", 254, 2, 1, "", 254, 1, false},
        // A right label of a field that ends on the last column is cut to nothing.
        {250, 2, 6, ">Gone", 249, 2, 6, "", 255, 1, false},
    };
    for (const Case& c : cases) {
        const DWElementPlace place = CheckExtents(c.col, c.row, c.width, c.label);
        SCOPED_TRACE(std::to_string(c.col) + "," + std::to_string(c.row) + "," + c.label);
        EXPECT_EQ(place.col, c.expCol);
        EXPECT_EQ(place.row, c.expRow);
        EXPECT_EQ(place.width, c.expWidth);
        EXPECT_EQ(place.label, c.expLabel);
        // An empty label is not drawn, so its column carries no meaning and the table's value for
        // it is not compared. In the last case that value is 255, one past the last column.
        if (!place.label.empty()) {
            EXPECT_EQ(place.labelCol, c.expLabelCol);
        }
        EXPECT_EQ(place.labelRow, c.expLabelRow);
        EXPECT_EQ(place.exact, c.exact);
        EXPECT_TRUE(DrawCanvas::Inside(place.col, place.row));
        // The right edge is exclusive: column index 254 with width 1 gives 255, which is exactly
        // the number of columns.
        EXPECT_LE(place.col + place.width, DrawCanvas::Columns);
    }
}

TEST(DrawFormOutcome, SubmittedFormReportsEveryElementAndWritesTheTexts) {
    // Each element gives its kind, text, checked state, column and row. The first check box is the
    // cancel flag, and because it is unchecked here the walk goes on to the other four.
    const std::vector<DWElementState> elements = {
        {TDWFormResultData::CheckBox, "", false, 0, 0},
        {TDWFormResultData::TextField, "alpha", false, 4, 3},
        {TDWFormResultData::IntegerField, " -42 ", false, 4, 5},
        {TDWFormResultData::CheckBox, "", true, 4, 7},
        {TDWFormResultData::TextField, "omega", false, 10, 9},
    };
    const DWFormOutcome outcome = FinishForm(elements);
    ASSERT_EQ(outcome.results.size(), 5u);
    EXPECT_EQ(outcome.results[0].kind, TDWFormResultData::CheckBox);
    EXPECT_FALSE(outcome.results[0].boolValue);
    EXPECT_FALSE(outcome.results[0].last);
    EXPECT_EQ(outcome.results[1].text, "alpha");
    // Spaces around the number are dropped before it is read, so " -42 " gives -42.
    EXPECT_EQ(outcome.results[2].intValue, -42);
    EXPECT_TRUE(outcome.results[3].boolValue);
    EXPECT_EQ(outcome.results[4].index, 4);
    EXPECT_TRUE(outcome.results[4].last);
    for (const TDWFormResultData& r : outcome.results) EXPECT_FALSE(r.noValue);
    // There is one write per reported element, check boxes included, so a write and its result
    // share the same index.
    ASSERT_EQ(outcome.writes.size(), 5u);
    EXPECT_EQ(outcome.writes[1].text, "alpha");
    EXPECT_EQ(outcome.writes[4].col, 10);
    EXPECT_EQ(outcome.writes[4].row, 9);
}

// A checked first element ends the walk: its own result is marked as the last one, and the text
// field behind it gives neither a result nor a write. The flag's own write has empty text, so
// cancelling puts no characters on the canvas.
TEST(DrawFormOutcome, CancelFlagStopsAfterItself) {
    const std::vector<DWElementState> elements = {
        {TDWFormResultData::CheckBox, "", true, 0, 0},
        {TDWFormResultData::TextField, "never", false, 4, 3},
    };
    const DWFormOutcome outcome = FinishForm(elements);
    ASSERT_EQ(outcome.results.size(), 1u);
    EXPECT_TRUE(outcome.results[0].last);
    EXPECT_TRUE(outcome.results[0].boolValue);
    EXPECT_EQ(outcome.writes.size(), 1u);
    EXPECT_EQ(outcome.writes[0].text, "");
}

TEST(DrawFormOutcome, IntegerFieldsReadZeroWhenNotAnInteger) {
    // The whole text has to be one integer that fits 32 bits. A lone sign, a trailing letter, a
    // space between digits or a value too large gives 0, not the part that could be read.
    for (const char* text : {"", "  ", "12x", "+", "99999999999", "1 2"}) EXPECT_EQ(ReadFormInteger(text), 0) << text;
    EXPECT_EQ(ReadFormInteger("+17"), 17);
    EXPECT_EQ(ReadFormInteger("2147483647"), 2147483647);
    EXPECT_EQ(ReadFormInteger("-2147483648"), INT32_MIN);
}

// The canvas is declared before the menu because the menu is constructed from it, and members are
// built in declaration order. BarOn finds the bar through the highlight bit of a cell, so the
// tests see what the menu has written and not just its state.
struct MenuFixture : ::testing::Test {
    DrawCanvas canvas;
    DrawMenu menu{canvas};
    bool BarOn(int col, int row) const { return (canvas.Cell(col, row) & DrawCanvas::HighlightBit) != 0; }
    // KeyDown takes Windows virtual-key codes; its second argument says whether Shift is held,
    // which turns Tab into a step back.
    static constexpr int Up = 0x26, Down = 0x28, Left = 0x25, Right = 0x27, Tab = 0x09;
};

TEST_F(MenuFixture, TwoColumnsWrapRoundTheirEnds) {
    // Five items on the left are numbered 1 to 5 and three on the right 6 to 8. The first item of
    // a column stands on canvas row 2, and the left bar covers columns 1 to 39.
    ASSERT_TRUE(menu.Enable(5, 3, "ABCDEFGH"));
    EXPECT_EQ(menu.Number(), 1);
    EXPECT_TRUE(BarOn(1, 2));
    EXPECT_TRUE(BarOn(39, 2));
    EXPECT_FALSE(BarOn(40, 2));
    EXPECT_FALSE(BarOn(0, 2));

    for (int i = 0; i < 4; ++i) menu.KeyDown(Down, false);
    EXPECT_EQ(menu.Number(), 5);
    menu.KeyDown(Down, false);
    EXPECT_EQ(menu.Number(), 6);
    EXPECT_EQ(menu.Column(), 2);
    EXPECT_TRUE(BarOn(40, 2));
    EXPECT_FALSE(BarOn(1, 2));  // the bar left item 1's cells on the same row
    EXPECT_FALSE(BarOn(1, 6));

    // Up from item 1 wraps to the last item, 8. Sideways keeps the line within the column: item 7
    // is second on the right (7 - 5 = 2), so Left gives 2 and Right gives 7 again.
    ASSERT_TRUE(menu.Select(1, 1));
    menu.KeyDown(Up, false);
    EXPECT_EQ(menu.Number(), 8);
    menu.KeyDown(Tab, true);
    EXPECT_EQ(menu.Number(), 7);
    menu.KeyDown(Left, false);
    EXPECT_EQ(menu.Number(), 2);
    menu.KeyDown(Right, false);
    EXPECT_EQ(menu.Number(), 7);
}

TEST_F(MenuFixture, LettersEnterAndEscFinish) {
    ASSERT_TRUE(menu.Enable(5, 3, "ABCDEFGH"));
    // The place of a letter in the key string is its item number, so G is item 7. The flag turns
    // the typed letter into upper case first; without it 'g' matches nothing.
    EXPECT_EQ(menu.KeyPress('g', true), 7);
    EXPECT_EQ(menu.KeyPress('g', false), std::nullopt);
    EXPECT_EQ(menu.KeyPress('Z', true), std::nullopt);
    EXPECT_EQ(menu.KeyPress('-', true), std::nullopt);
    EXPECT_EQ(menu.KeyPress(27, true), 0);
    menu.KeyDown(Down, false);
    EXPECT_EQ(menu.KeyPress('\r', true), 2);
    // A number outside 1..8 finishes as 0, the same result as Esc, so a caller cannot receive an
    // item that does not exist.
    EXPECT_EQ(menu.Finish(9), 0);
    EXPECT_EQ(menu.Finish(-1), 0);
    EXPECT_EQ(menu.Finish(8), 8);
}

TEST_F(MenuFixture, OneColumnIsWideAndSidewaysGoesToTheFirstItem) {
    ASSERT_TRUE(menu.Enable(4, 0, "1234"));
    EXPECT_TRUE(BarOn(78, 2));
    EXPECT_FALSE(BarOn(79, 2));
    menu.KeyDown(Down, false);
    menu.KeyDown(Down, false);
    // With no second column to go to, Left and Right both jump to item 1 from wherever the bar is.
    menu.KeyDown(Left, false);
    EXPECT_EQ(menu.Number(), 1);
    menu.KeyDown(Down, false);
    menu.KeyDown(Right, false);
    EXPECT_EQ(menu.Number(), 1);
    // Row 4 less the one row above the numbering gives item 3. Column 0 lies left of the bar and
    // so belongs to no item.
    EXPECT_EQ(menu.ItemAt(5, 4), 3);
    EXPECT_EQ(menu.ItemAt(0, 4), 0);
}

TEST_F(MenuFixture, EmptyMenuStaysInactiveAndClearRemovesTheBar) {
    EXPECT_FALSE(menu.Enable(0, 0, ""));
    EXPECT_FALSE(menu.Active());
    EXPECT_FALSE(menu.KeyDown(Down, false));
    EXPECT_EQ(menu.KeyPress('\r', false), std::nullopt);

    // With an empty left column the right one takes its place: the selection starts in column 2,
    // yet numbering begins at 1 and the bar at canvas column 1.
    ASSERT_TRUE(menu.Enable(0, 2, "XY"));
    EXPECT_EQ(menu.Column(), 2);
    EXPECT_EQ(menu.Number(), 1);
    EXPECT_TRUE(BarOn(1, 2));
    menu.Clear();
    EXPECT_FALSE(BarOn(1, 2));
    EXPECT_FALSE(menu.Active());
}

TEST_F(MenuFixture, ItemsBeyondTheCanvasRowsAreNotWritten) {
    ASSERT_TRUE(menu.Enable(30, 0, ""));
    // The selection moves to item 30 although there is no row to highlight. The loop after Clear
    // then shows that no bar is left on any real row.
    ASSERT_TRUE(menu.Select(1, 30));  // row 31 does not exist
    EXPECT_EQ(menu.Number(), 30);
    menu.Clear();
    for (int row = 0; row < DrawCanvas::Rows; ++row) EXPECT_FALSE(BarOn(1, row));
}

}  // namespace
