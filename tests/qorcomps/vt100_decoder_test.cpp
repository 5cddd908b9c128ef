// The terminal model: bytes in, rows, cursor and attributes out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Terminal/VT100Decoder.h"

namespace {

std::vector<std::string> Rows(const VT100Decoder& decoder) {
    std::vector<std::string> rows;
    const TermLines& lines = decoder.GetRows();
    for (int r = 0; r < lines.size(); ++r) {
        std::string text;
        for (const TermChar& cell : lines[r]) text.push_back(static_cast<char>(cell.ch));
        rows.push_back(text);
    }
    return rows;
}

void Feed(VT100Decoder& decoder, const std::string& bytes) { decoder.Decode(bytes.data(), bytes.size()); }

void FeedByteByByte(VT100Decoder& decoder, const std::string& bytes) {
    for (const char c : bytes) decoder.Decode(static_cast<std::uint8_t>(c));
}

std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

struct RowCase {
    const char* name;
    std::string input;
    std::vector<std::string> rows;
    int cursorRow;
    int cursorCol;
};

class DecoderRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(DecoderRows, LeaveRowsAndCursor) {
    const RowCase& c = GetParam();
    // Block feeding and byte-by-byte feeding must agree.
    for (const bool blockwise : {true, false}) {
        VT100Decoder decoder;
        if (blockwise)
            Feed(decoder, c.input);
        else
            FeedByteByByte(decoder, c.input);
        EXPECT_EQ(Rows(decoder), c.rows) << (blockwise ? "block" : "bytes");
        EXPECT_EQ(decoder.GetCursor().row, c.cursorRow);
        EXPECT_EQ(decoder.GetCursor().col, c.cursorCol);
    }
}

const RowCase kRowCases[] = {
    {"CarriageReturnOverwrites", "ABC\rx", {"xBC"}, 0, 1},
    {"BackspaceStopsAtZero", "AB\b\b\b", {"AB"}, 0, 0},
    {"BackspaceMovesWithoutErasing", "ABCD\b\b\bX", {"AXCD"}, 0, 2},
    {"BackspaceInsideTheRow", "ABCD\x1b[1;3H\bX", {"AXCD"}, 0, 2},
    {"LineFeedAppendsEmptyRow", "ok\r\nnext", {"ok", "next"}, 1, 4},
    {"LineFeedAlsoGoesToColumnZero", "ab\ncd", {"ab", "cd"}, 1, 2},
    {"TabMovesToTheNextStop", "a\tb", {"a" + Blanks(7) + "b"}, 0, 9},
    {"CursorPositionAppendsBlankRows", "\x1b[5;10Hx",
     {"", " ", " ", " ", Blanks(9) + "x"}, 4, 10},
    {"CursorPositionDefaultsToHome", "abc\r\ndef\x1b[HX", {"Xbc", "def"}, 0, 1},
    {"UnclearedParametersJoinTheNext", "\x1b[1\x1b[2H", [] {
         std::vector<std::string> rows(12, " ");
         rows[0] = "";
         return rows;
     }(), 11, 0},
    {"EraseDisplayAllBlanksAndKeepsTheCursor", "abc\r\ndef\x1b[2J", {"", ""}, 1, 3},
    {"EraseDisplayBelowAtLastRowColumnZero", "abc\r\ndef\r\x1b[J", {"abc", ""}, 1, 0},
    {"EraseDisplayZeroIsTheDefault", "abc\r\ndef\x1b[1;2H\x1b[0J", {"a", ""}, 0, 1},
    {"EraseDisplayAboveBlanksThroughTheCursor", "abc\r\ndefg\x1b[2;3H\x1b[1J", {"", "   g"}, 1, 2},
    {"EraseLineToEnd", "abcdef\x1b[1;3H\x1b[K", {"ab"}, 0, 2},
    {"EraseLineToCursorBlanksThroughIt", "abcdef\x1b[1;3H\x1b[1K", {"   def"}, 0, 2},
    {"EraseWholeLine", "abcdef\x1b[2K", {""}, 0, 6},
    {"SettingARegionHomesTheCursor", "abc\r\nde\x1b[r", {"abc", "de"}, 0, 0},
    {"CursorMovesPadExistingRow", "ab\x1b[3C", {"ab   "}, 0, 5},
    {"CursorDownAppendsRows", "a\x1b[2B", {"a", " ", "  "}, 2, 1},
    {"CursorBackStopsAtZero", "abc\x1b[9D", {"abc"}, 0, 0},
    {"ExplicitZeroMovesOne", "abc\x1b[0D", {"abc"}, 0, 2},
    {"CharsetSwitchDoesNotMove", "a\x1b(0q\x1b(Bb", {"aqb"}, 0, 3},
    {"CancelEndsTheSequenceUnexecuted", "\x1b[2\x18;3\x1aHx", {";3Hx"}, 0, 4},
    {"DeviceControlStringSwallowedUntilHighByte", "a\x1bPq#0;1;2\x9c" "b", {"ab"}, 0, 2},
    {"SaveAndRestoreCursor", "abc\x1b" "7\r\nxy\x1b" "8Z", {"abcZ", "xy"}, 0, 4},
    {"NextLineLeavesCursorPastTheEnd", "ab\x1b" "Ec", {"ab", "c"}, 1, 1},
    {"HighBytesArePrinted", "\xe9\xff", {"\xe9\xff"}, 0, 2},
    // A position outside the region goes there; nothing scrolls.
    {"PositionOutsideTheRegionDoesNotScroll", "\x1b[2;5ra\r\nb\r\nc\r\nd\x1b[7;1Hx",
     {"a", "b", "c", "d", " ", " ", "x"}, 6, 1},
    {"RegionBottomIsTheScreensLastRow", "\x1b[1;99999r\x1b[99999Hx", [] {
         std::vector<std::string> rows(24, " ");
         rows[0] = "";
         rows[23] = "x";
         return rows;
     }(), 23, 1},
    // Host cursor addressing stays on the 24 x 80 screen, as on a VT100:
    // a cleared screen and a position far below it make 24 rows, not
    // thousands; a column far right lands on column 80.
    {"PositionFarBelowTheScreenLandsOnItsLastRow", "\x1b[2J\x1b[9999Hx", [] {
         std::vector<std::string> rows(24, " ");
         rows[0] = "";
         rows[23] = "x";
         return rows;
     }(), 23, 1},
    {"PositionFarRightLandsOnTheLastColumn", "\x1b[1;9999Hx", {Blanks(79) + "x"}, 0, 80},
    {"PositionOnTheScreensEdgeStaysThere", "\x1b[24;80Hx", [] {
         std::vector<std::string> rows(24, " ");
         rows[0] = "";
         rows[23] = Blanks(79) + "x";
         return rows;
     }(), 23, 80},
};

INSTANTIATE_TEST_SUITE_P(Table, DecoderRows, ::testing::ValuesIn(kRowCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VT100DecoderTest, GraphicRenditionSetsTheAttributeWord) {
    struct Case {
        std::string input;
        std::uint32_t attribute;
    };
    const Case cases[] = {
        {"\x1b[1;31m", 0x102},
        {"\x1b(0\x1b[1;31m\x1b[0m", 0x10000},   // SGR 0 keeps the character set
        {"\x1b(0\x1b[1;31m\x1b[m", 0x10000},
        {"\x1b[5m\x1b[8m", 0x3000},              // blink then hidden is reverse
        {"\x1b[7m", 0x3000},
        {"\x1b[4;37;44m", 0x258},
        {"\x1b[1m\x1b[2m", 0},
        {"\x1b[38;100m", 0},                     // others ignored
        {"\x1b[1;32:4m", 0},                     // ':' makes the sequence ignored
    };
    for (const Case& c : cases) {
        VT100Decoder decoder;
        Feed(decoder, c.input);
        EXPECT_EQ(decoder.GetAttribute(), c.attribute) << c.input.substr(1);
    }

    VT100Decoder decoder;
    Feed(decoder, "\x1b[1;31mA\x1b(0q");
    EXPECT_EQ(decoder.GetRows()[0][0], (TermChar{0x102, 'A'}));
    EXPECT_EQ(decoder.GetRows()[0][1], (TermChar{0x10102, 'q'}));
    // Cells padded by printing keep only the character set of the attribute;
    // cells padded by cursor moves are plain blanks.
    Feed(decoder, "\x1b[1Kx");
    EXPECT_EQ(decoder.GetRows()[0][1], (TermChar{0x10000, ' '}));
    EXPECT_EQ(decoder.GetRows()[0][2], (TermChar{0x10102, 'x'}));
    Feed(decoder, "\x1b[2C");
    EXPECT_EQ(decoder.GetRows()[0][4], (TermChar{0, ' '}));
}

TEST(VT100DecoderTest, ModesAndTheirFlags) {
    VT100Decoder decoder;
    Feed(decoder, "\x1b[?25l");
    EXPECT_FALSE(decoder.GetCursorVisible());
    Feed(decoder, "\x1b[25h");
    EXPECT_TRUE(decoder.GetCursorVisible());
    Feed(decoder, "\x1b[?1h");
    EXPECT_EQ(decoder.GetCursorKeyMode(), 1);
    Feed(decoder, "\x1b[h\x1b[l");  // without a parameter: nothing
    EXPECT_EQ(decoder.GetCursorKeyMode(), 1);
    EXPECT_TRUE(decoder.GetCursorVisible());
    Feed(decoder, "\x1b[1l");
    EXPECT_EQ(decoder.GetCursorKeyMode(), 0);
    Feed(decoder, "\x1b[3;10r");
    EXPECT_TRUE(decoder.GetRegionSet());
    EXPECT_EQ(decoder.GetRegionTop(), 2);
    EXPECT_EQ(decoder.GetRegionBottom(), 9);
    Feed(decoder, "\x1b[5;2r");  // refused: a region needs two rows at least
    EXPECT_TRUE(decoder.GetRegionSet());
    Feed(decoder, "\x1b>\x1b=");  // the keypad modes leave the region alone
    EXPECT_TRUE(decoder.GetRegionSet());
    Feed(decoder, "\x1b[?6h");
    EXPECT_TRUE(decoder.GetOriginMode());
    Feed(decoder, "\x1b[6l");  // ANSI mode 6, not DEC's origin mode
    EXPECT_TRUE(decoder.GetOriginMode());
    Feed(decoder, "\x1b[r");  // the whole screen again
    EXPECT_FALSE(decoder.GetRegionSet());
    EXPECT_EQ(decoder.GetRegionBottom(), VT100Decoder::kScreenRows - 1);
}

TEST(VT100DecoderTest, BellThroughTheInjectedSound) {
    VT100Decoder decoder;
    int beeps = 0;
    decoder.OnBell = [&] { ++beeps; };
    Feed(decoder, "a\x07");
    EXPECT_EQ(beeps, 1);
    decoder.SetBellDisabled(true);
    Feed(decoder, "\x07");
    EXPECT_EQ(beeps, 1);
    // Inside a control sequence BEL sounds regardless; the m still acts.
    Feed(decoder, "\x1b[1\x07m");
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(decoder.GetAttribute(), 0x100u);
}

TEST(VT100DecoderTest, BelEndsATitleStringWithoutABeep) {
    VT100Decoder decoder;
    int beeps = 0;
    decoder.OnBell = [&] { ++beeps; };
    Feed(decoder, "\x1b]0;window title\x07" "after title");
    EXPECT_EQ(Rows(decoder), std::vector<std::string>{"after title"});
    EXPECT_EQ(beeps, 0);
    // ESC backslash ends it too.
    Feed(decoder, "\x1b]2;t\x1b\\!");
    EXPECT_EQ(Rows(decoder), std::vector<std::string>{"after title!"});
}

TEST(VT100DecoderTest, LineLimitDropsOldestRowsAndMovesTheMark) {
    VT100Decoder decoder;
    decoder.SetMaxLines(5);
    Feed(decoder, "first\r\nsecond\r\n");
    decoder.SetMark(-5);
    decoder.SetMark(1);  // the mark on the oldest row
    EXPECT_EQ(decoder.GetMark(), 0);
    for (int i = 0; i < 20; ++i) Feed(decoder, "line " + std::to_string(i) + "\r\n");
    EXPECT_EQ(Rows(decoder), (std::vector<std::string>{"line 17", "line 18", "line 19", ""}));
    EXPECT_EQ(decoder.GetMark(), 0);
    EXPECT_EQ(decoder.GetCursor().row, 3);

    decoder.SetMaxLines(0);
    EXPECT_EQ(decoder.GetMaxLines(), 1);
}

TEST(VT100DecoderTest, MarkRowsAndScan) {
    VT100Decoder decoder;
    Feed(decoder, "xxOK\r\nline two\r\nline three");
    decoder.SetMark(-5);
    EXPECT_EQ(decoder.GetMark(), -1);
    EXPECT_EQ(decoder.GetRow(1), "xxOK");
    EXPECT_EQ(decoder.GetRow(9), "");
    EXPECT_EQ(decoder.GetLinesSinceMark(), 3);
    int row = -1, col = -1;
    EXPECT_TRUE(decoder.Scan("OK", row, col));
    EXPECT_EQ(row, 1);
    EXPECT_EQ(col, 3);
    EXPECT_TRUE(decoder.Scan("three", row, col));
    EXPECT_EQ(row, 3);
    EXPECT_EQ(col, 6);
    EXPECT_FALSE(decoder.Scan("ok", row, col));  // case matters
    EXPECT_EQ(row, 0);
    EXPECT_FALSE(decoder.Scan("", row, col));
    EXPECT_FALSE(decoder.Scan("OKline", row, col));  // never across rows

    decoder.SetMark(0);  // the cursor row
    EXPECT_EQ(decoder.GetMark(), 2);
    EXPECT_EQ(decoder.GetLinesSinceMark(), 0);
    EXPECT_FALSE(decoder.Scan("three", row, col));
    decoder.SetMark(-1);
    EXPECT_EQ(decoder.GetRow(0), "line two");
    EXPECT_TRUE(decoder.Scan("three", row, col));
    EXPECT_EQ(row, 1);
    decoder.SetMark(100);
    EXPECT_EQ(decoder.GetMark(), 2);
}

TEST(VT100DecoderTest, ScrollingRegionScrollsOnlyAtItsBottomMargin) {
    VT100Decoder decoder;
    Feed(decoder, "\x1b[2;4r");  // rows 1..3, cursor home
    Feed(decoder, "\x1b[2Ha\r\nb\r\nc");
    EXPECT_EQ(Rows(decoder), (std::vector<std::string>{"", "a", "b", "c"}));
    Feed(decoder, "\r\nd");  // on the bottom margin: the region scrolls
    EXPECT_EQ(Rows(decoder), (std::vector<std::string>{"", "b", "c", "d"}));
    EXPECT_EQ(decoder.GetCursor().row, 3);
    Feed(decoder, "\x1b[2;1H\x1bMz");  // reverse index on the top margin
    EXPECT_EQ(Rows(decoder), (std::vector<std::string>{"", "z", "b", "c"}));
    EXPECT_EQ(decoder.GetCursor().row, 1);
}

TEST(VT100DecoderTest, KeyPendingOverwritesInPlaceWhileInserting) {
    VT100Decoder decoder;
    Feed(decoder, "abc\x1b[1;2H");
    decoder.SetKeyPending(true);
    Feed(decoder, "X");
    EXPECT_EQ(Rows(decoder), std::vector<std::string>{"aXc"});
    EXPECT_EQ(decoder.GetCursor().col, 1);  // stays for the next byte
    EXPECT_FALSE(decoder.GetKeyPending());
    decoder.SetInsertMode(false);
    decoder.SetKeyPending(true);
    Feed(decoder, "Y");
    EXPECT_TRUE(decoder.GetKeyPending());
    EXPECT_EQ(Rows(decoder), std::vector<std::string>{"aYc"});
}

// Hostile output: every sequence leaves a bounded buffer.
TEST(VT100DecoderTest, HostOutputNeverGrowsTheBufferPastItsLimits) {
    const std::string hostile[] = {
        "\x1b[999999999B",
        "\x1b[1;2000000000H",
        "\x1b[1;999999999r",
        "\x1b[999999999;999999999Hx",
        "\x1b[" + std::string(100000, '9') + "Bx",
        "\x1b[" + std::string(100000, ';') + "m",
        std::string(20000, 'w'),
        "\x1b[3;5r\x1b[2000000000H",
        "\x1b" "E\x1b" "E" + std::string(0, ' '),
    };
    for (const std::string& input : hostile) {
        VT100Decoder decoder;
        Feed(decoder, input);
        for (int i = 0; i < 3000; ++i) Feed(decoder, "\x1b" "E");
        Feed(decoder, "y");
        EXPECT_LE(decoder.GetRows().size(), decoder.GetMaxLines());
        for (int r = 0; r < decoder.GetRows().size(); ++r)
            ASSERT_LE(static_cast<int>(decoder.GetRows()[r].size()), VT100Decoder::kMaxColumns);
        EXPECT_LT(decoder.GetCursor().row, decoder.GetMaxLines());
    }

    // A line longer than the row keeps its start; the last column shows the last byte.
    VT100Decoder decoder;
    Feed(decoder, std::string(VT100Decoder::kMaxColumns + 10, 'a') + "Z");
    const TermRow& row = decoder.GetRows()[0];
    ASSERT_EQ(static_cast<int>(row.size()), VT100Decoder::kMaxColumns);
    EXPECT_EQ(row.back().ch, 'Z');
    EXPECT_EQ(row[VT100Decoder::kMaxColumns - 2].ch, 'a');
}

// The scrolling-region bombs: a region reaching far past the screen, then
// positions far outside it. The region ends on the screen's last row, and
// the rows and the cursor stay where one scroll would leave them.
TEST(VT100DecoderTest, ScrollRegionBombsStayOnTheScreen) {
    struct Bomb {
        std::string region;
        std::string position;
    };
    const Bomb bombs[] = {
        {"\x1b[1;2048r", "\x1b[9999H"},
        {"\x1b[1;99999r", "\x1b[99999H"},
        {"\x1b[1000;2048r", "\x1b[1H"},  // a top below the screen: refused
    };
    for (const Bomb& bomb : bombs) {
        VT100Decoder decoder;
        decoder.SetMaxLines(2730);
        Feed(decoder, bomb.region);
        EXPECT_EQ(decoder.GetRegionTop(), 0) << bomb.region;
        EXPECT_EQ(decoder.GetRegionBottom(), VT100Decoder::kScreenRows - 1);
        std::string burst = "text";
        for (int i = 0; i < 1000; ++i) burst += bomb.position;
        Feed(decoder, burst);
        EXPECT_LE(decoder.GetRows().size(), VT100Decoder::kScreenRows) << bomb.region;
        EXPECT_LT(decoder.GetCursor().row, VT100Decoder::kScreenRows);
    }
}

// The view may put the cursor just past a full row (ScrollToEnd after a host
// line of 1024 columns or more); printing there still keeps the row at the
// column limit, the same whether the bytes come in one block or one by one.
TEST(VT100DecoderTest, ColumnLimitHoldsWithTheCursorPastAFullRow) {
    const std::string line(VT100Decoder::kMaxColumns + 7, 'a');
    for (const bool blockwise : {true, false}) {
        VT100Decoder decoder;
        decoder.SetInsertMode(false);
        Feed(decoder, line);
        auto& cursor = decoder.GetCursor();
        cursor.col = static_cast<int>(decoder.GetRows()[0].size());  // as ScrollToEnd leaves it
        ASSERT_EQ(cursor.col, VT100Decoder::kMaxColumns);
        if (blockwise)
            Feed(decoder, "xyz\x1b" "D\x1b" "M");
        else
            FeedByteByByte(decoder, "xyz\x1b" "D\x1b" "M");
        const TermRow& row = decoder.GetRows()[0];
        EXPECT_EQ(static_cast<int>(row.size()), VT100Decoder::kMaxColumns) << (blockwise ? "block" : "bytes");
        EXPECT_EQ(row.back().ch, 'z');
        for (int r = 0; r < decoder.GetRows().size(); ++r)
            EXPECT_LE(static_cast<int>(decoder.GetRows()[r].size()), VT100Decoder::kMaxColumns);

        // A key typed there while inserting stays within the row too.
        decoder.SetInsertMode(true);
        cursor.row = 0;
        cursor.col = VT100Decoder::kMaxColumns;
        decoder.SetKeyPending(true);
        Feed(decoder, "k");
        EXPECT_LE(static_cast<int>(decoder.GetRows().back().size()), VT100Decoder::kMaxColumns);
    }
}

// Random host output, rich in sequence bytes: the buffer keeps its bounds,
// every row the cursor or the mark names is readable, and feeding the same
// bytes one by one leaves the same rows as feeding them in blocks.
TEST(VT100DecoderTest, RandomOutputKeepsEveryBound) {
    std::mt19937 random(20261217);
    const std::string alphabet = std::string("\x1b\x1b\x1b[[[;;;0123456789") + "ABCDHJKmrhlsuEMD78()>]P\\\r\n\b\t\x07\x18\x9c" +
                                 "abcxyz ";
    VT100Decoder decoder;
    VT100Decoder byteFed;
    decoder.SetMaxLines(50);
    byteFed.SetMaxLines(50);
    for (int round = 0; round < 200; ++round) {
        std::string chunk;
        for (int i = 0; i < 2000; ++i) chunk.push_back(alphabet[random() % alphabet.size()]);
        Feed(decoder, chunk);
        FeedByteByByte(byteFed, chunk);
        ASSERT_EQ(Rows(byteFed), Rows(decoder)) << "round " << round;
        ASSERT_EQ(byteFed.GetCursor().row, decoder.GetCursor().row);
        ASSERT_EQ(byteFed.GetCursor().col, decoder.GetCursor().col);
        if (round % 50 == 49) {
            const int lines = static_cast<int>(random() % 60) + 1;
            decoder.SetMaxLines(lines);
            byteFed.SetMaxLines(lines);
        }
        const TermLines& rows = decoder.GetRows();
        ASSERT_GE(rows.size(), 1);
        ASSERT_LE(rows.size(), std::max(decoder.GetMaxLines(), 50));
        for (int r = 0; r < rows.size(); ++r) ASSERT_LE(static_cast<int>(rows[r].size()), VT100Decoder::kMaxColumns);
        ASSERT_GE(decoder.GetCursor().row, 0);
        ASSERT_LE(decoder.GetCursor().col, VT100Decoder::kMaxColumns - 1);
        decoder.SetMark(static_cast<int>(random() % 7) - 3);
        int row = 0, col = 0;
        decoder.Scan("ab", row, col);
        decoder.GetRow(static_cast<int>(random() % 9) - 4);
        decoder.GetLinesSinceMark();
    }
}

TEST(VT100DecoderTest, ALongStreamKeepsTheNewestLines) {
    VT100Decoder decoder;
    decoder.SetMaxLines(1000);
    std::string block;
    for (int i = 0; i < 100000; ++i) block += "output line " + std::to_string(i) + "\r\n";
    Feed(decoder, block);
    EXPECT_EQ(decoder.GetRows().size(), 999);
    EXPECT_EQ(Rows(decoder)[997], "output line 99999");
    EXPECT_EQ(Rows(decoder)[0], "output line 99002");
}

// Recorded output of real programs (captured from a pseudo-terminal with
// script(1)): a shell session with coloured prompt, ls and grep, and vim
// drawing a file on a 24-line VT100 screen.
std::string ReadCapture(const std::string& name) {
    const char* root = std::getenv("QORVANE_TEST_SOURCE_DIR");
    const std::string path = std::string(root != nullptr ? root : ".") + "/tests/qorcomps/data/" + name;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(VT100DecoderReplay, ColouredShellSession) {
    const std::string capture = ReadCapture("shell-colours.cap");
    VT100Decoder decoder;
    int beeps = 0;
    decoder.OnBell = [&] { ++beeps; };
    Feed(decoder, capture);
    const std::vector<std::string> rows = Rows(decoder);
    ASSERT_GE(rows.size(), 9u);
    const std::size_t out = rows.size() - 9;  // the session's output, after the echoed input
    EXPECT_EQ(rows[out + 0], "ne1> ls --color=always d");
    EXPECT_EQ(rows[out + 1], "alpha.txt  beta.sh  gamma");
    EXPECT_EQ(rows[out + 2], "ne1> grep --color=always -n OK sample.txt");
    EXPECT_EQ(rows[out + 3], "3:SCAN target: OK");
    EXPECT_EQ(rows[out + 5], "after title");  // the title string did not swallow it
    EXPECT_EQ(rows[out + 7], "exit");
    EXPECT_EQ(beeps, 0);

    // Colours: the prompt bold yellow, the directory bold blue, the match bold red.
    const TermLines& lines = decoder.GetRows();
    EXPECT_EQ(lines[static_cast<int>(out)][0].attr, 0x104u);
    EXPECT_EQ(lines[static_cast<int>(out + 1)][20].attr, 0x105u);
    EXPECT_EQ(lines[static_cast<int>(out + 3)][15].attr, 0x102u);
    EXPECT_EQ(lines[static_cast<int>(out + 3)][0].attr, 0x3u);  // green line number
    int row = 0, col = 0;
    decoder.SetMark(-1);
    EXPECT_TRUE(decoder.Scan("SCAN target", row, col));
    EXPECT_EQ(col, 3);
}

TEST(VT100DecoderReplay, FullScreenEditor) {
    const std::string capture = ReadCapture("vim-vt100.cap");
    VT100Decoder decoder;
    Feed(decoder, capture);
    const std::vector<std::string> rows = Rows(decoder);
    ASSERT_EQ(rows.size(), 24u);
    EXPECT_EQ(rows[0], "first line of the sample");
    EXPECT_EQ(rows[1], Blanks(8) + "indented with a tab");
    EXPECT_EQ(rows[2], "SCAN target: OK");
    EXPECT_EQ(rows[3], "last line");
    for (int r = 4; r < 23; ++r) EXPECT_EQ(rows[static_cast<std::size_t>(r)], "~") << r;
    EXPECT_EQ(decoder.GetRows()[4][0].attr, termattr::kBold);
    EXPECT_EQ(decoder.GetCursor().row, 23);
    EXPECT_EQ(decoder.GetCursor().col, 0);
    EXPECT_EQ(decoder.GetCursorKeyMode(), 0);  // set on entry, reset on exit
    EXPECT_FALSE(decoder.GetRegionSet());       // ESC > on exit
    EXPECT_EQ(decoder.GetAttribute(), 0u);
}

}  // namespace
