/*
 * Checks the list of rows behind a command history: adding and recalling commands, loading and
 * saving them, pasting text and filtering typed characters. Each test builds its own list, so
 * nothing carries over between them. Rows count from 0, and a list built without a size starts
 * with 64 empty ones. One row is current; adding, stepping, loading and pasting start from it or
 * move it, so most tests place it first and check it afterwards.
 */
#include "CommandHistory/CommandHistoryList.h"

#include <gtest/gtest.h>

namespace {

// Copies the rows out by value. The loop asks RowCount() instead of assuming 64, so rows inserted
// by a paste show up in the comparison.
std::vector<std::string> Rows(const CommandHistoryList& h) {
    std::vector<std::string> rows;
    for (int r = 0; r < h.RowCount(); ++r) rows.push_back(h.Cell(r));
    return rows;
}

TEST(CommandHistoryListTest, AddTrimsIgnoresBlanksAndRepeats) {
    CommandHistoryList h;
    EXPECT_TRUE(h.AddCommand("  abc  "));
    EXPECT_EQ(h.Cell(1), "abc");  // row 0 stays empty in an empty history
    EXPECT_EQ(h.CurrentRow(), 1);
    // Refused because the newest entry is "abc" and the comparison ignores case.
    EXPECT_FALSE(h.AddCommand("ABC"));
    EXPECT_FALSE(h.AddCommand("   "));
    EXPECT_TRUE(h.AddCommand("def"));
    EXPECT_TRUE(h.AddCommand("abc"));  // only the most recent one counts
    // Rows 1 to 3 now hold abc, def, abc; the two refused calls used up no row.
    EXPECT_EQ(h.LastOccupiedRow(), 3);
    EXPECT_EQ(h.CurrentRow(), 3);
}

TEST(CommandHistoryListTest, FullHistoryDropsOldest) {
    CommandHistoryList h;
    // SetCell fills all 64 rows directly, row 0 included, which leaves AddCommand no free row and
    // forces it to drop "c0".
    for (int i = 0; i < 64; ++i) h.SetCell(i, "c" + std::to_string(i));
    EXPECT_TRUE(h.AddCommand("new"));
    EXPECT_EQ(h.RowCount(), 64);
    EXPECT_EQ(h.Cell(0), "c1");
    EXPECT_EQ(h.Cell(62), "c63");
    EXPECT_EQ(h.Cell(63), "new");
    EXPECT_EQ(h.CurrentRow(), 63);
    // The repeat check must look at row 63 after the shift, where "new" now stands.
    EXPECT_FALSE(h.AddCommand("NEW"));
}

TEST(CommandHistoryListTest, NextAndPreviousWrap) {
    CommandHistoryList h;
    h.SetCell(63, "last");
    h.SetCell(0, " first ");
    h.SetCurrentRow(0);
    // Stepping back from row 0 wraps to row 63, and Next returns to row 0. The answer is trimmed,
    // " first " giving "first".
    EXPECT_EQ(h.Previous(), "last");
    EXPECT_EQ(h.CurrentRow(), 63);
    EXPECT_EQ(h.Next(), "first");
    EXPECT_EQ(h.CurrentRow(), 0);
    // An empty row is not skipped: it answers an empty text and still becomes current.
    EXPECT_EQ(h.Next(), "");
    EXPECT_EQ(h.CurrentRow(), 1);
}

TEST(CommandHistoryListTest, LoadKeepsCapacityAndSaveWritesEveryRow) {
    CommandHistoryList h;
    std::vector<std::string> lines;
    // 36 lines more than the list holds; l64 to l99 are dropped and the first 64 stay.
    for (int i = 0; i < 100; ++i) lines.push_back(" l" + std::to_string(i));
    h.LoadLines(lines);
    EXPECT_EQ(h.RowCount(), 64);
    EXPECT_EQ(h.Cell(0), " l0");  // as it stands, not trimmed
    EXPECT_EQ(h.Cell(63), " l63");
    EXPECT_EQ(h.CurrentRow(), 63);

    CommandHistoryList three;
    three.AddCommand("a");
    three.AddCommand("b");
    three.AddCommand("c");
    const std::string text = three.SaveText();
    // Row 0 is empty, so the text opens with a bare line end: 2 characters, then three rows of 3,
    // make 11.
    EXPECT_EQ(text.substr(0, 11), "\r\na\r\nb\r\nc\r\n");
    size_t lineEnds = 0;
    // Resumes 2 characters on, just past the line end found, so each is counted once.
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lineEnds;
    EXPECT_EQ(lineEnds, 64u);
    // Three letters and 64 line ends of two characters: 131.
    EXPECT_EQ(text.size(), 3u + 64u * 2u);
}

TEST(CommandHistoryListTest, NewCommandRecyclesAnEndRow) {
    struct Case {
        int current;
        bool lastOccupied;
        int newRow;
        const char* above;
        const char* below;
        const char* row0;
    };
    for (const Case& c : {Case{10, false, 10, "c9", "c10", "zero"},  // the last row comes up
                          Case{40, false, 40, "c40", "c41", "c1"},   // row 0 goes down
                          Case{40, true, 39, "c39", "c40", "c1"},
                          Case{63, true, 63, "c63", "", "c1"}}) {
        CommandHistoryList h;
        // Fills rows 1 to 62 only; row 0 and row 63 are the candidates for reuse, and each case
        // sets them up below.
        for (int r = 1; r < 63; ++r) h.SetCell(r, "c" + std::to_string(r));
        h.SetCell(0, "zero");
        if (c.lastOccupied) h.SetCell(63, "c63");
        h.SetCurrentRow(c.current);
        // The count stays at 64 because one end row is taken out and put back empty. With row 40
        // current and row 63 occupied, row 0 goes: c40 slides to row 39, the empty row is inserted
        // there, and c40 returns to row 40 with c39 above it.
        h.NewCommand();
        SCOPED_TRACE(c.current);
        EXPECT_EQ(h.RowCount(), 64);
        EXPECT_EQ(h.CurrentRow(), c.newRow);
        EXPECT_EQ(h.Cell(c.newRow), "");
        EXPECT_EQ(h.Cell(c.newRow - 1), c.above);
        // A new row at 63 has nothing below it to compare.
        if (c.newRow < 63) {
            EXPECT_EQ(h.Cell(c.newRow + 1), c.below);
        }
        EXPECT_EQ(h.Cell(0), c.row0);
    }
}

TEST(CommandHistoryListTest, PasteTwoLinesIntoEmptyRowsInsertsNone) {
    CommandHistoryList h;
    h.SetCurrentRow(5);
    // Rows 5 and 6 are both empty and take one line each, so the list does not grow. The answer
    // points just behind the last pasted character: row 6, caret 1.
    const auto place = h.Paste("x\r\ny", "", 0);
    ASSERT_TRUE(place);
    EXPECT_EQ(h.RowCount(), 64);
    EXPECT_EQ(h.Cell(5), "x");
    EXPECT_EQ(h.Cell(6), "y");
    EXPECT_EQ(place->row, 6);
    EXPECT_EQ(place->caret, 1);
}

TEST(CommandHistoryListTest, PasteKeepsTheTailWheneverCaretIsInside) {
    struct Case {
        const char* clip;
        int caret;
        std::vector<std::string> rows;  // rows 5.. after the paste
    };
    // With the caret past 0 the row is split around the clip, and the unsplit original moves
    // below. For "1\r\n2" at caret 2, "ab" takes 1, 2 takes "c", and "abc" follows. At caret 0 the
    // clip stands alone, without the tail.
    for (const Case& c : {
             Case{"z", 1, {"azbc", "abc"}},
             Case{"z", 2, {"abzc", "abc"}},     // caret on the last character
             Case{"z", 3, {"abcz", "abc"}},
             Case{"z", 0, {"z", "abc"}},
             Case{"1\r\n2", 2, {"ab1", "2c", "abc"}},
             Case{"1\r\n", 2, {"ab1c", "abc"}},  // a closing line end makes no extra row
         }) {
        CommandHistoryList h;
        h.SetCell(5, "abc");
        h.SetCurrentRow(5);
        ASSERT_TRUE(h.Paste(c.clip, "abc", c.caret));
        SCOPED_TRACE(std::string(c.clip) + " at " + std::to_string(c.caret));
        // The one occupied row turns into c.rows.size() rows, so the list grows by one less: 65
        // for two rows, 66 for three.
        EXPECT_EQ(h.RowCount(), 64 + int(c.rows.size()) - 1);
        for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(h.Cell(5 + int(i)), c.rows[i]);
        EXPECT_EQ(h.Cell(4), "");
    }
}

TEST(CommandHistoryListTest, PasteOfNothingDoesNothing) {
    CommandHistoryList h;
    h.SetCell(1, "keep");
    h.SetCurrentRow(1);
    // An empty clip answers no place and leaves the row as it was.
    EXPECT_FALSE(h.Paste("", "keep", 2));
    EXPECT_EQ(Rows(h)[1], "keep");
}

TEST(CommandHistoryListTest, PasteAtTheLastRowGrowsTheGrid) {
    // Four rows, with the last one current: 4 + 3 pasted lines give the 7 rows expected below.
    CommandHistoryList h(4);
    h.SetCurrentRow(3);
    ASSERT_TRUE(h.Paste("a\r\nb\r\nc", "", 0));
    // The last row absorbs nothing: three rows come in above it.
    EXPECT_EQ(Rows(h), (std::vector<std::string>{"", "", "", "a", "b", "c", ""}));
}

TEST(CommandHistoryListTest, TypingRules) {
    EXPECT_EQ(FilterTypedChar('a', false), 'a');
    EXPECT_EQ(FilterTypedChar('a', true), 'A');
    // Backspace is let through although it is a control character; tab and bytes beyond ASCII are
    // not.
    EXPECT_EQ(FilterTypedChar('\b', true), '\b');
    EXPECT_EQ(FilterTypedChar('\t', false), std::nullopt);
    EXPECT_EQ(FilterTypedChar('\xe9', false), std::nullopt);

    CommandHistoryList h;
    // The caret, 3, lies beyond the empty text, and the insert still lands at its end.
    EXPECT_EQ(h.InsertText("", "xy", 3, 0, false), "xy");
    EXPECT_EQ(h.InsertText("abcd", "XY", 1, 0, false), "aXYbcd");
    // Overtype replaces as many characters as are inserted: "XY" covers "bc" and "d" remains. In
    // the next case the selection of length 2 is what gives way.
    EXPECT_EQ(h.InsertText("abcd", "XY", 1, 0, true), "aXYd");
    EXPECT_EQ(h.InsertText("abcd", "X", 1, 2, false), "aXd");
}

}  // namespace

namespace {
TEST(CommandHistoryListTest, SplitTextLines) {
    // All three kinds of line end split the text. The blank line in the middle counts as a line,
    // while the closing line end adds none.
    EXPECT_EQ(SplitTextLines("a\r\n\r\nb\nc\rd\r\n"), (std::vector<std::string>{"a", "", "b", "c", "d"}));
    EXPECT_EQ(SplitTextLines("x"), (std::vector<std::string>{"x"}));
    EXPECT_TRUE(SplitTextLines("").empty());
}
}  // namespace
