// The terminal's selection kept as ranges must show and copy exactly what a
// selection of single cells would, whatever the operator toggles.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "Terminal/TerminalSelection.h"
#include "Terminal/VT100Decoder.h"

namespace {

// Characters are stored with attribute 0, so cells differ in text alone. An empty string still
// adds a row, of length 0, which gives the random test rows without cells.
TermLines RowsOf(const std::vector<std::string>& texts) {
    TermLines rows(static_cast<int>(texts.size()));
    for (const std::string& text : texts) {
        TermRow& row = rows.push_back();
        for (const char c : text) row.push_back(TermChar{0, static_cast<std::uint8_t>(c)});
    }
    return rows;
}

// The selection as one flag per cell: what the ranges must agree with.
class CellSelection {
public:
    explicit CellSelection(const TermLines& rows) : rows_(rows) {}

    // Flips the rectangle cell by cell; lastRow is included, col + count is not. A count of 0 or
    // -1 leaves the inner loop empty and changes nothing. Cells outside the text are recorded too.
    void Toggle(long firstRow, long lastRow, long col, long count) {
        for (long row = firstRow; row <= lastRow; ++row)
            for (long c = col; c < col + count; ++c) ToggleCell(row, c);
    }
    // A row counts as long as its text, so toggling "x" flips column 0 alone, and a row that is
    // empty or outside the buffer gets no cell.
    void ToggleWholeRows(long firstRow, long lastRow) {
        for (long row = firstRow; row <= lastRow; ++row) Toggle(row, row, 0, Length(row));
    }
    void Clear() { cells_.clear(); }
    bool Any() const { return !cells_.empty(); }
    bool IsSelected(long row, long col) const {
        const auto found = cells_.find(row);
        return found != cells_.end() && found->second.count(col) != 0;
    }
    // The maps are ordered, so text comes out by row, then column. A row with a selected cell
    // makes a line even if no such cell holds text. A negative row sorts first, so the break
    // leaves the text empty.
    std::string Text() const {
        std::string text;
        bool first = true;
        for (const auto& [row, cols] : cells_) {
            if (row < 0 || row >= rows_.size()) break;
            if (!first) text += "\r\n";
            first = false;
            for (const auto& [col, on] : cols) {
                // A negative column is skipped because later ones may hold text; past the row's
                // end no later one can.
                if (col < 0) continue;
                if (col >= Length(row)) break;
                text.push_back(static_cast<char>(rows_[static_cast<int>(row)][static_cast<std::size_t>(col)].ch));
            }
        }
        return text;
    }

private:
    long Length(long row) const {
        return row >= 0 && row < rows_.size() ? static_cast<long>(rows_[static_cast<int>(row)].size()) : 0;
    }
    // The map holds selected cells only: erase returns 0 for a cell that was off, which is then
    // added. A row left without cells must go too, or Any() would stay true and Text() would add a
    // line for it.
    void ToggleCell(long row, long col) {
        auto& cols = cells_[row];
        if (!cols.erase(col)) cols[col] = true;
        if (cols.empty()) cells_.erase(row);
    }

    // Held by reference, so the rows must outlive this object.
    const TermLines& rows_;
    std::map<long, std::map<long, bool>> cells_;
};

// A failed ASSERT leaves this helper alone and the caller's loop goes on, so the step number is
// needed to find the first difference.
void ExpectSame(const TerminalSelection& ranges, const CellSelection& cells, const TermLines& rows, int step) {
    ASSERT_EQ(ranges.Text(rows), cells.Text()) << "step " << step;
    ASSERT_EQ(ranges.Any(rows), cells.Any()) << "step " << step;
    for (long row = -2; row < rows.size() + 2; ++row) {
        std::vector<TerminalSelection::Span> expected;
        for (long col = -3; col < 20; ++col) {  // every column a toggle reaches
            const bool on = cells.IsSelected(row, col);
            ASSERT_EQ(ranges.IsSelected(row, col, rows), on) << "step " << step << " cell " << row << "," << col;
            if (!on) continue;
            // Neighbouring cells join into one half-open span: columns 3, 4 and 5 become {3, 6}.
            // Spans() must therefore return joined spans in ascending order.
            if (!expected.empty() && expected.back().end == col)
                ++expected.back().end;
            else
                expected.push_back({col, col + 1});
        }
        ASSERT_EQ(ranges.Spans(row, rows), expected) << "step " << step << " row " << row;
    }
}

// Drags, blocks, whole rows and Select All at random, over rows and columns
// inside and outside a buffer with empty and short rows.
TEST(TerminalSelection, AgreesWithASelectionOfSingleCells) {
    const TermLines rows = RowsOf({"alpha", "", "beta gamma", "x", "", "delta epsilon", "zeta"});
    // The fixed seed repeats the same sequence on every run with a given standard library.
    std::mt19937 random(40);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int round = 0; round < 40; ++round) {
        TerminalSelection ranges;
        CellSelection cells(rows);
        for (int step = 0; step < 30; ++step) {
            // Rows run from -2 to 8 + 4 = 12 while the buffer has 0 to 6, so toggles start above
            // it, cross its end or miss it.
            const long first = pick(-2, 8);
            const long last = first + pick(0, 4);
            switch (pick(0, 5)) {
                case 0:
                    ranges.ToggleWholeRows(first, last);
                    cells.ToggleWholeRows(first, last);
                    break;
                case 1:
                    // Otherwise the step changes nothing, and the comparison still runs.
                    if (pick(0, 3) == 0) {  // Select All
                        ranges.Clear();
                        cells.Clear();
                        ranges.ToggleWholeRows(0, rows.size() - 1);
                        cells.ToggleWholeRows(0, rows.size() - 1);
                    }
                    break;
                default: {
                    const long col = pick(-2, 12);
                    const long count = pick(-1, 6);
                    // About one toggle in three may span several rows; the others stay on one row,
                    // like a drag within a line.
                    const long lastRow = pick(0, 2) == 0 ? last : first;
                    ranges.Toggle(first, lastRow, col, count);
                    cells.Toggle(first, lastRow, col, count);
                }
            }
            // Round 12, step 7 is reported as 1207.
            ExpectSame(ranges, cells, rows, round * 100 + step);
        }
    }
}

TEST(TerminalSelection, TogglingBackLeavesNothing) {
    const TermLines rows = RowsOf({"abc", "def"});
    TerminalSelection selection;
    // The last row lies far beyond the two that exist, and must cost no work or memory per row.
    selection.ToggleWholeRows(0, 1'000'000'000);
    selection.Toggle(-5, 7, 1, 2);
    EXPECT_TRUE(selection.Any(rows));
    // The toggles are undone in the order they were made, not in reverse: flipping a cell twice
    // restores it whatever happens in between.
    selection.Toggle(-5, 7, 1, 2);
    selection.ToggleWholeRows(0, 1'000'000'000);
    EXPECT_FALSE(selection.Any(rows));
    EXPECT_EQ(selection.Text(rows), "");
}

// Select All over a long buffer: every row copied, in order.
TEST(TerminalSelection, SelectAllOfAHundredThousandRowsCopiesEveryRow) {
    constexpr int kRowCount = 100'000;
    TermLines rows(kRowCount);
    for (int r = 0; r < kRowCount; ++r) {
        TermRow& row = rows.push_back();
        // A row's text is its own number, so a missing or misplaced row shows in the copied text.
        for (const char c : std::to_string(r)) row.push_back(TermChar{0, static_cast<std::uint8_t>(c)});
    }
    TerminalSelection selection;
    selection.ToggleWholeRows(0, kRowCount - 1);
    const std::string text = selection.Text(rows);
    EXPECT_EQ(text.substr(0, 8), "0\r\n1\r\n2\r");
    EXPECT_TRUE(text.ends_with("\r\n99998\r\n99999"));
    // Row 50000 holds five characters in columns 0 to 4, so column 3 is selected and column 5,
    // just past the end, is not.
    EXPECT_TRUE(selection.IsSelected(kRowCount / 2, 3, rows));
    EXPECT_FALSE(selection.IsSelected(kRowCount / 2, 5, rows));
}

}  // namespace
