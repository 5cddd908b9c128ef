// The screen a host draws: the last 24 rows of the buffer, driven by the
// sequences a VT100 knows, with the scroll-back above it left alone.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Terminal/VT100Decoder.h"

namespace {

void Feed(VT100Decoder& decoder, const std::string& bytes) { decoder.Decode(bytes.data(), bytes.size()); }

std::string Text(const TermRow& cells) {
    std::string text;
    for (const TermChar& cell : cells) text.push_back(static_cast<char>(cell.ch));
    return text;
}

// The 24 rows of the screen, trailing blanks dropped, as a VT100 shows them.
std::vector<std::string> Screen(const VT100Decoder& decoder) {
    std::vector<std::string> screen(VT100Decoder::kScreenRows);
    const TermLines& rows = decoder.GetRows();
    for (int r = 0; r < VT100Decoder::kScreenRows; ++r) {
        const int index = decoder.GetScreenTop() + r;
        if (index >= rows.size()) break;
        std::string text = Text(rows[index]);
        text.erase(text.find_last_not_of(' ') + 1);
        screen[static_cast<std::size_t>(r)] = text;
    }
    return screen;
}

std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// n numbered lines, the last one without its line feed.
std::string Lines(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += (i > 0 ? "\r\n" : "") + std::string("L") + std::to_string(i);
    return text;
}

struct Cell {
    int row;
    int col;
    std::uint32_t attr;
};

struct ScreenCase {
    const char* name;
    std::string input;
    std::vector<std::pair<int, std::string>> rows;  // the rows that are not blank
    int cursorRow;                                  // on the screen
    int cursorCol;
    std::vector<Cell> cells = {};  // attribute words worth checking
};

class VT100Screen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(VT100Screen, ShowsWhatAVT100Shows) {
    const ScreenCase& c = GetParam();
    // Fed in one block and byte by byte, the screen is the same.
    for (const bool blockwise : {true, false}) {
        VT100Decoder decoder;
        if (blockwise)
            Feed(decoder, c.input);
        else
            for (const char byte : c.input) decoder.Decode(static_cast<std::uint8_t>(byte));
        std::vector<std::string> expected(VT100Decoder::kScreenRows);
        for (const auto& [row, text] : c.rows) expected[static_cast<std::size_t>(row)] = text;
        EXPECT_EQ(Screen(decoder), expected) << (blockwise ? "block" : "bytes");
        EXPECT_EQ(decoder.GetCursor().row - decoder.GetScreenTop(), c.cursorRow);
        EXPECT_EQ(decoder.GetCursor().col, c.cursorCol);
        for (const Cell& cell : c.cells)
            EXPECT_EQ(decoder.GetRows()[decoder.GetScreenTop() + cell.row][static_cast<std::size_t>(cell.col)].attr,
                      cell.attr)
                << cell.row << "," << cell.col;
    }
}

std::vector<std::pair<int, std::string>> LastLines(int total) {
    std::vector<std::pair<int, std::string>> rows;
    for (int r = 0; r < VT100Decoder::kScreenRows; ++r) rows.emplace_back(r, "L" + std::to_string(total - 24 + r));
    return rows;
}

std::vector<std::pair<int, std::string>> AlignmentPattern() {
    std::vector<std::pair<int, std::string>> rows;
    for (int r = 0; r < VT100Decoder::kScreenRows; ++r) rows.emplace_back(r, std::string(80, 'E'));
    return rows;
}

constexpr std::uint32_t kDec = termattr::kDecGraphics, kUk = termattr::kUnitedKingdom;

const ScreenCase kScreenCases[] = {
    {"ScreenIsTheLastRowsOfTheBuffer", Lines(30), LastLines(30), 23, 3},
    {"AddressingCountsFromTheScreensTop", Lines(30) + "\x1b[1;1HX\x1b[24;2HY",
     [] {
         auto rows = LastLines(30);
         rows[0].second = "X6";
         rows[23].second = "LY9";
         return rows;
     }(),
     23, 2},
    {"ClearBlanksTheScreen", Lines(30) + "\x1b[H\x1b[J", {}, 0, 0},
    {"WholeScreenRegionLineFeedScrolls", "\x1b[1;24r" + Lines(30), LastLines(30), 23, 3},
    {"SmallerRegionScrollsWithinItself", "A\x1b[2;4r\x1b[4;1HB\nC", {{0, "A"}, {2, "B"}, {3, "C"}}, 3, 1},
    {"ReverseIndexOnTheTopScrollsDown", "a\r\nb\x1b[H\x1bMx", {{0, "x"}, {1, "a"}, {2, "b"}}, 0, 1},
    {"BackspaceMovesWithoutErasing", "abc\b\bX", {{0, "aXc"}}, 0, 2},
    {"TabStopsEveryEightColumns", "a\tb\tc", {{0, "a       b       c"}}, 0, 17},
    {"TabSetAtTheCursor", "\x1b[1;4H\x1bH\r\tx", {{0, "   x"}}, 0, 4},
    {"TabClearAtTheCursor", "\x1b[1;9H\x1b[g\r\tx", {{0, Blanks(16) + "x"}}, 0, 17},
    {"TabClearAllGoesToTheLastColumn", "\x1b[3g\tx\tY", {{0, Blanks(79) + "xY"}}, 0, 81},
    {"LineDrawingThroughShiftOut", "\x1b)0\x0elqk\x0fx", {{0, "lqkx"}}, 0, 4, {{0, 0, kDec}, {0, 2, kDec}, {0, 3, 0}}},
    {"LineDrawingInG0", "\x1b(0x\x1b(Bx", {{0, "xx"}}, 0, 2, {{0, 0, kDec}, {0, 1, 0}}},
    {"UnitedKingdomSet", "\x1b(A#\x1b(B#", {{0, "##"}}, 0, 2, {{0, 0, kUk}, {0, 1, 0}}},
    {"KeypadModesLeaveTheRegion", "\x1b[2;4r\x1b>\x1b[4;1HB\nC", {{2, "B"}, {3, "C"}}, 3, 1},
    {"PositionOutsideTheRegionDoesNotScroll", "A\x1b[2;4r\x1b[10;1Hx", {{0, "A"}, {9, "x"}}, 9, 1},
    {"SettingARegionHomesTheCursor", "\x1b[5;1Habc\x1b[3;10rX", {{0, "X"}, {4, "abc"}}, 0, 1},
    {"CursorUpStopsAtTheTopMargin", "\x1b[3;10r\x1b[5;1H\x1b[9Ax", {{2, "x"}}, 2, 1},
    {"CursorDownStopsAtTheBottomMargin", "\x1b[3;10r\x1b[5;1H\x1b[99Bx", {{9, "x"}}, 9, 1},
    {"CursorDownBelowTheRegionStopsAtTheLastRow", "\x1b[3;10r\x1b[12;1H\x1b[99Bx", {{23, "x"}}, 23, 1},
    {"CursorUpAboveTheRegionStopsAtTheFirstRow", "\x1b[3;10r\x1b[2;1H\x1b[99Ax", {{0, "x"}}, 0, 1},
    {"LineFeedBelowTheRegionStaysOnTheLastRow", "A\x1b[3;10r\x1b[24;1HB\nC", {{0, "A"}, {23, "C"}}, 23, 1},
    {"CursorForwardStopsAtColumn80", "\x1b[999Cx", {{0, Blanks(79) + "x"}}, 0, 80},
    {"TextGoesOnPastColumn80", "\x1b[1;79Habcd", {{0, Blanks(78) + "abcd"}}, 0, 82},
    {"ParameterZeroCountsAsOne", "\x1b[5;5H\x1b[0A\x1b[0Dx\x1b[0;0Hy", {{0, "y"}, {3, "   x"}}, 0, 1},
    {"EraseLineToTheCursorBlanks", "abcdef\x1b[1;3H\x1b[1K", {{0, "   def"}}, 0, 2},
    {"EraseDisplayToTheCursorBlanks", "abc\r\ndefg\x1b[2;3H\x1b[1J", {{1, "   g"}}, 1, 2},
    {"CancelEndsASequence", "\x1b[5\x18Hx", {{0, "Hx"}}, 0, 2},
    {"SubstituteEndsASequence", "\x1b[5\x1aHx", {{0, "Hx"}}, 0, 2},
    {"DeleteIsIgnored", "a\x7f" "b\x1b[\x7f" "2Cc", {{0, "ab  c"}}, 0, 5},
    {"SaveAndRestoreKeepRenditionAndCharacterSet",
     "\x1b[7m\x1b(0\x1b" "7\x1b[m\x1b(B\x1b[5;5H\x1b" "8q", {{0, "q"}}, 0, 1, {{0, 0, termattr::kReverse | kDec}}},
    {"ResetClearsTheScreenAndTheModes", "abc\x1b[7m\x1b(0\x1b[3;5r\x1b[?6h\x1b" "cx\r\n\x1b[24;1Hy",
     {{0, "x"}, {1, ""}, {23, "y"}}, 23, 1, {{0, 0, 0}}},
    {"OriginModeCountsFromTheTopMargin", "\x1b[5;10r\x1b[?6h\x1b[1;1Hx\x1b[99;1Hy", {{4, "x"}, {9, "y"}}, 9, 1},
    {"ScreenAlignmentFillsTheScreen", "abc\x1b[3;5r\x1b#8", AlignmentPattern(), 0, 0},
    {"LineFeedIsNewLine", "ab\ncd", {{0, "ab"}, {1, "cd"}}, 1, 2},
    {"NoWrapAtColumn80", std::string(85, 'x'), {{0, std::string(85, 'x')}}, 0, 85},
};

INSTANTIATE_TEST_SUITE_P(Table, VT100Screen, ::testing::ValuesIn(kScreenCases),
                         [](const auto& info) { return std::string(info.param.name); });

std::vector<std::string> BufferRows(const VT100Decoder& decoder, int count) {
    std::vector<std::string> rows;
    for (int r = 0; r < count; ++r) rows.push_back(Text(decoder.GetRows()[r]));
    return rows;
}

// What clear and tput reset send (the terminal description's clear and
// reset strings, and RIS), followed by more output: every line that had
// left the screen stays in the scroll-back, and the new output follows it.
TEST(VT100ScreenTest, ClearAndResetKeepTheScrollback) {
    struct Clear {
        std::string bytes;
        bool blanks;  // the reset string homes the cursor without blanking
    };
    const Clear clears[] = {{"\x1b[H\x1b[J", true},
                            {"\x1b[H\x1b[2J", true},
                            {"\x1b" "c", true},
                            {"\x1b<\x1b>\x1b[?3;4;5l\x1b[?7;8h\x1b[r", false}};
    for (const Clear& clear : clears) {
        VT100Decoder decoder;
        decoder.SetMaxLines(1000);
        Feed(decoder, Lines(100) + "\r\n");  // L0 .. L99 and the cursor's empty row
        ASSERT_EQ(decoder.GetScreenTop(), 77);
        const std::vector<std::string> before = BufferRows(decoder, 77);
        Feed(decoder, clear.bytes + Lines(60) + "\r\n");
        EXPECT_EQ(BufferRows(decoder, 77), before) << clear.bytes.substr(1);
        ASSERT_EQ(decoder.GetRows().size(), 77 + 60 + 1);
        if (clear.blanks)
            for (int i = 0; i < 60; ++i) EXPECT_EQ(Text(decoder.GetRows()[77 + i]), "L" + std::to_string(i));
    }
}

// After output has scrolled, nothing the host sends (positions, erasures,
// regions, reverse index, resets, the alignment pattern) changes or removes
// a row above the screen.
TEST(VT100ScreenTest, HostOutputNeverReachesTheScrollback) {
    std::mt19937 random(40);
    const std::string pieces[] = {"\x1b[H",   "\x1b[J",   "\x1b[2J",  "\x1b[1J",    "\x1b[K",   "\x1b[1K",  "\x1bM",
                                  "\x1b" "D", "\x1b" "E", "\x1b[99A", "\x1b[5B",    "\x1b[2;5r", "\x1b[r",  "\x1b[?6h",
                                  "\x1b[?6l", "\x1b" "c", "\x1b#8",   "\x1b" "7",   "\x1b" "8", "text",     "\b\b",
                                  "\t",       "\x1b[1;1H", "\x1b[24;80H", "\x1b[0;0r", "\r"};
    VT100Decoder decoder;
    decoder.SetMaxLines(5000);
    Feed(decoder, Lines(200));
    const int kept = decoder.GetScreenTop();
    const std::vector<std::string> before = BufferRows(decoder, kept);
    for (int i = 0; i < 20000; ++i) {
        Feed(decoder, pieces[random() % std::size(pieces)]);
        if (random() % 50 == 0) Feed(decoder, "\n");  // the screen moves down now and then
    }
    ASSERT_GE(decoder.GetScreenTop(), kept);
    EXPECT_EQ(BufferRows(decoder, kept), before);
}

// A script marks the command line and sends a command whose reply clears
// the screen and draws it anew: reading from the mark gives the rows the
// host drew, whether the scroll-back was long or short.
TEST(VT100ScreenTest, AMarkOnAClearedScreenMovesAboveIt) {
    for (const int history : {3, 300}) {
        VT100Decoder decoder;
        Feed(decoder, Lines(history) + "\r\nne1> show\r\n");
        decoder.SetMark(0);   // the cursor row
        decoder.SetMark(-1);  // the command line above it
        ASSERT_EQ(decoder.GetRow(0), "ne1> show");
        Feed(decoder, "\x1b[H\x1b[J" "first\r\nsecond\x1b[5;1Hfifth");
        EXPECT_EQ(decoder.GetRow(1), "first") << history;
        EXPECT_EQ(decoder.GetRow(2), "second");
        EXPECT_EQ(decoder.GetRow(5), "fifth");
        EXPECT_EQ(decoder.GetLinesSinceMark(), 5);  // the empty rows below are not counted
        int row = 0, col = 0;
        EXPECT_TRUE(decoder.Scan("fifth", row, col));
        EXPECT_EQ(row, 5);
        // A mark in the scroll-back stays where it is; the short buffer is
        // all screen.
        decoder.SetMark(-decoder.GetMark() - 1);
        decoder.SetMark(1);
        Feed(decoder, "\x1b[2J");
        EXPECT_EQ(decoder.GetMark(), history > VT100Decoder::kScreenRows ? 0 : -1);
    }
}

// A key typed after a local move goes on the line the host was writing,
// which on a cleared screen is not the buffer's last row.
TEST(VT100ScreenTest, AKeyAfterALocalMoveGoesOnTheHostsLine) {
    VT100Decoder decoder;
    Feed(decoder, Lines(40) + "\x1b[H\x1b[2Jne1> ab");
    const int promptRow = decoder.GetScreenTop();
    decoder.MoveCursorTo(3, 6);  // the operator's move, then a key whose echo arrives
    decoder.SetKeyPending(true);
    Feed(decoder, "X");
    EXPECT_EQ(Text(decoder.GetRows()[promptRow]), "ne1> Xb");
    EXPECT_EQ(decoder.GetCursor().row, promptRow);
}

}  // namespace
