// The older terminal component: its two emulations and the widget.
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>
#include <string>
#include <vector>

#include "DialogAnswerer.h"
#include "GuiTestApp.h"
#include "MyVT/TMyVT.h"
#include "TempFolder.h"

namespace {

// Drives the older terminal's two emulations and its widget with raw host bytes, then compares
// what they leave: rows, cursor, cell attributes, mark, log and selection. Feed passes bytes to
// Put one at a time, so an emulation has to keep its place in an escape sequence between calls.
// The emulation tests build dumbemul or vt100emul directly from the fixture's settings. The widget
// tests go through TMyVT instead, with PutString and PutLots for incoming text, real key and mouse
// events for the user, and OnKeyData to collect what would go to the host.
void Feed(baseemulation& emulation, const std::string& bytes) {
    for (const char c : bytes) emulation.Put(static_cast<std::uint8_t>(c));
}

// A cell is one 16-bit word with the character in the low byte, the foreground from bit 8 and the
// background from bit 12. Masking before the shift keeps neighbouring bits out, so the result
// compares directly with the colour constants.
int Foreground(std::uint16_t cell) { return (cell & myvtcell::kForeground) >> 8; }
int Background(std::uint16_t cell) { return (cell & myvtcell::kBackground) >> 12; }

TEST(CharFifoTest, CapacityAndNumbers) {
    charfifo fifo(3);
    // Four bytes into room for three leave "2;7". The first GetNumber stops at the semicolon and
    // uses it up, so the second one starts at the 7.
    for (const char c : std::string("12;7")) fifo.Put(c);  // the oldest byte is overwritten
    EXPECT_EQ(fifo.Count(), 3);
    EXPECT_EQ(fifo.GetNumber(9), 2);
    EXPECT_EQ(fifo.GetNumber(9), 7);
    EXPECT_EQ(fifo.GetNumber(9), 9);  // empty: the default
    // A capacity of zero falls back to 100, so 150 puts leave 100 digits. A number that long would
    // overflow an int, hence the ceiling on the result.
    charfifo fallback(0);
    for (int i = 0; i < 150; ++i) fallback.Put('1');
    EXPECT_EQ(fallback.Count(), 100);
    EXPECT_EQ(fallback.GetNumber(0), 99999);  // saturates
}

class EmulationTest : public ::testing::Test {
protected:
    MyVTSettings settings;
};

TEST_F(EmulationTest, AttributesAndDefaults) {
    dumbemul tty(100, settings);
    // The colours apply only to bytes that come after them: x is stored red on blue, and the m
    // without parameters restores white on black before y arrives.
    Feed(tty, "\x1b[31;44mx\x1b[my");
    EXPECT_EQ(Foreground(tty.Cell(0, 0)), red);
    EXPECT_EQ(Background(tty.Cell(0, 0)), blue);
    EXPECT_EQ(tty.Cell(0, 0) & 0xFF, 'x');
    EXPECT_EQ(Foreground(tty.Cell(0, 1)), white);
    EXPECT_EQ(Background(tty.Cell(0, 1)), black);
    Feed(tty, "\x1b[7mz");
    EXPECT_TRUE(tty.Cell(0, 2) & myvtcell::kReverse);
}

TEST_F(EmulationTest, ScreenCursorAddressing) {
    vt100emul screen(settings);
    // The host counts rows and columns from 1, the emulation from 0, so 5;10 becomes row 4, column
    // 9.
    Feed(screen, "\x1b[5;10H");
    EXPECT_EQ(screen.CursorRow(), 4);
    EXPECT_EQ(screen.CursorCol(), 9);
    // A position past the edge is clamped to the last row and column, not ignored.
    Feed(screen, "\x1b[99;999H");
    EXPECT_EQ(screen.CursorRow(), 24);
    EXPECT_EQ(screen.CursorCol(), 254);
    // The carriage return only moves the cursor; the second a overwrites the first, and the rest
    // of the row stays.
    Feed(screen, "\x1b[1;1Habc\ra");
    EXPECT_EQ(screen.RowText(0), "abc");
    EXPECT_EQ(screen.CursorCol(), 1);
    Feed(screen, "\r\nX");
    EXPECT_EQ(screen.CursorRow(), 1);
    EXPECT_EQ(screen.RowText(1), "X");
}

// The rules the screen shares with the terminal's VT100 screen: each row
// gives the bytes, then the screen rows and the cursor they leave.
TEST_F(EmulationTest, ScreenSharesTheVT100Rules) {
    struct Case {
        const char* name;
        std::string input;
        std::vector<std::pair<int, std::string>> rows;
        int cursorRow;
        int cursorCol;
    };
    // Literals such as "\x1b" "D" are split because a hex escape swallows every hex digit after
    // it, and D would become part of the number. An example of the margins: 3;10r makes rows 2 to
    // 9 the region, so from row 4 nine steps up stop at row 2 and 99 down stop at row 9. In the
    // tab case the cursor jumps from column 0 to 4, and x replaces the e.
    const Case cases[] = {
        {"ZeroCountsAsOne", "\x1b[5;2H\x1b[0A\x1b[0Dx\x1b[0;0Hy", {{0, "y"}, {3, "x"}}, 0, 1},
        {"CancelEndsASequence", "\x1b[5\x18Hx\x1b[5\x1aHy", {{0, "HxHy"}}, 0, 4},
        {"DeleteIsIgnored", "a\x7f" "b", {{0, "ab"}}, 0, 2},
        {"DesignatorsPrintNothing", "a\x1b(0b\x1b)Bc", {{0, "abc"}}, 0, 3},
        {"TabKeepsWhatItPasses", "abcdef\x1b[1;1H\tx", {{0, "abcdxf"}}, 0, 5},
        {"RegionHomesTheCursor", "\x1b[5;1Habc\x1b[3;10rX", {{0, "X"}, {4, "abc"}}, 0, 1},
        {"CursorMovesStopAtTheMargins", "\x1b[3;10r\x1b[5;1H\x1b[9Ax\x1b[99B\ry", {{2, "x"}, {9, "y"}}, 9, 1},
        {"IndexMovesDownInsideTheRegion", "\x1b[3;10r\x1b[4;1Ha\x1b" "D\rb", {{3, "a"}, {4, "b"}}, 4, 1},
        {"ReverseIndexOnTheTopMarginScrolls", "\x1b[3;10r\x1b[3;1Ha\x1bM\rb", {{2, "b"}, {3, "a"}}, 2, 1},
        {"ReverseIndexAboveTheRegionMovesUp", "\x1b[3;10r\x1b[2;1Ha\x1bM\rb", {{0, "b"}, {1, "a"}}, 0, 1},
    };
    for (const Case& c : cases) {
        // Each case gets a new screen, since a region or cursor left by the one before would
        // change its result.
        vt100emul screen(settings);
        Feed(screen, c.input);
        // Rows a case does not list are expected to be empty, so text that lands on a wrong row
        // fails the comparison too.
        std::vector<std::string> expected(vt100emul::kScreenRows), rows;
        for (const auto& [row, text] : c.rows) expected[static_cast<std::size_t>(row)] = text;
        for (int r = 0; r < vt100emul::kScreenRows; ++r) rows.push_back(screen.RowText(r));
        EXPECT_EQ(rows, expected) << c.name;
        EXPECT_EQ(screen.CursorRow(), c.cursorRow) << c.name;
        EXPECT_EQ(screen.CursorCol(), c.cursorCol) << c.name;
    }
}

TEST_F(EmulationTest, ScrollRegionScrollsOnlyItsRows) {
    vt100emul screen(settings);
    for (int r = 1; r <= 12; ++r) Feed(screen, "\x1b[" + std::to_string(r) + ";1Hrow" + std::to_string(r));
    // The region is rows 4 to 9 and the line feed comes on its bottom margin. So row5 is lost,
    // row6 to row10 move up one, row 9 becomes blank, and the rows on either side stay put.
    Feed(screen, "\x1b[5;10r\x1b[10;1H\n");
    EXPECT_EQ(screen.RowText(3), "row4");
    EXPECT_EQ(screen.RowText(4), "row6");
    EXPECT_EQ(screen.RowText(8), "row10");
    EXPECT_EQ(screen.RowText(9), "");
    EXPECT_EQ(screen.RowText(10), "row11");
    EXPECT_EQ(screen.CursorRow(), 9);
}

TEST_F(EmulationTest, TeletypeKeepsTheNewestRowsAndMovesTheMark) {
    dumbemul tty(100, settings);
    Feed(tty, "first\n");
    // The argument is relative to the cursor row, which is 1 after the first line feed; GetMark
    // gives the absolute row.
    tty.SetMark(0);
    EXPECT_EQ(tty.GetMark(), 1);
    for (int i = 0; i < 150; ++i) Feed(tty, "line " + std::to_string(i) + "\n");
    EXPECT_EQ(tty.RowText(0), "line 51\n");
    EXPECT_EQ(tty.RowText(98), "line 149\n");
    EXPECT_EQ(tty.GetMark(), -1);
    tty.SetMark(0);
    Feed(tty, "OK here");
    int line = 0, column = 0;
    EXPECT_FALSE(tty.Scan("here", line, column));  // only rows after the mark
    tty.SetMark(-1);
    EXPECT_TRUE(tty.Scan("here", line, column));
    EXPECT_EQ(line, 1);
    EXPECT_EQ(column, 4);
    EXPECT_FALSE(tty.Scan("HERE", line, column));
    EXPECT_EQ(tty.GetRow(1), "OK here");
    EXPECT_EQ(tty.GetLinesSinceMark(), 1);
}

TEST_F(EmulationTest, LeadingSpacesTabsAndCarriageReturns) {
    settings.leadSpaceStripping = 2;
    settings.tabSize = 4;
    dumbemul tty(100, settings);
    // Two of the three leading spaces are stripped. The tab then goes from column 2 to the stop at
    // 4, which leaves two blanks before the b.
    Feed(tty, "   a\tb\r\nx\ry");
    EXPECT_EQ(tty.RowText(0), " a  b\r\n");
    EXPECT_EQ(tty.RowText(1), "y\r");  // the CR is a cell; the next byte goes to column 0
}

TEST_F(EmulationTest, AddressingFromDeepInTheTeletypeNeverReadsMissingRows) {
    dumbemul tty(100, settings);
    for (int i = 0; i < 99; ++i) Feed(tty, "line " + std::to_string(i) + "\n");
    Feed(tty, "last");
    ASSERT_EQ(tty.CursorRow(), 99);
    Feed(tty, "\x1b[1;1H");  // the screen ending at the cursor moves to the top
    EXPECT_EQ(tty.RowText(0), "last");
    // This takes in rows 25 to 99, which lie below the 25 rows that were moved and must not keep
    // their old lines.
    for (int r = 1; r < 100; ++r) ASSERT_EQ(tty.RowText(r), "") << r;
    EXPECT_EQ(tty.CursorRow(), 0);

    dumbemul deep(100, settings);
    for (int i = 0; i < 60; ++i) Feed(deep, "row " + std::to_string(i) + "\n");
    Feed(deep, "\x1b[3;1H");  // cursor row 60, target row 2: rows 58..82 to 0..24
    EXPECT_EQ(deep.RowText(0), "row 58\n");
    EXPECT_EQ(deep.RowText(1), "row 59\n");
    EXPECT_EQ(deep.RowText(2), "");
    EXPECT_EQ(deep.CursorRow(), 2);
}

// Reverse index in the teletype: every row moves down one, the last one
// goes and the top row is empty; the cursor keeps its row.
TEST_F(EmulationTest, ReverseIndexMovesTheTeletypeDownOneRow) {
    dumbemul tty(100, settings);
    for (int i = 0; i < 130; ++i) Feed(tty, "line " + std::to_string(i) + "\n");  // the ring has turned
    Feed(tty, "\x1bM\x1bM");
    EXPECT_EQ(tty.RowText(0), "");
    EXPECT_EQ(tty.RowText(1), "");
    EXPECT_EQ(tty.RowText(2), "line 31\n");
    EXPECT_EQ(tty.RowText(99), "line 128\n");
    EXPECT_EQ(tty.CursorRow(), 99);
    Feed(tty, "x");  // the teletype writes over the row that moved there
    EXPECT_EQ(tty.RowText(99), "xine 128\n");
}

// Erasing reaches every row that holds text, wherever the ring has put it,
// and only those rows.
TEST_F(EmulationTest, ErasingReachesEveryRowThatHoldsText) {
    dumbemul tty(100, settings);
    for (int i = 0; i < 150; ++i) Feed(tty, "line " + std::to_string(i) + "\n");
    Feed(tty, "\x1b[49A\x1b[0J");  // from row 50 down, across the ring's end
    EXPECT_EQ(tty.RowText(49), "line 100\n");
    for (int r = 50; r < 100; ++r) ASSERT_EQ(tty.RowText(r), "") << r;
    Feed(tty, "\x1b[99Bdeep\x1b[1;1H");  // the screen ending at the cursor moves up
    EXPECT_EQ(tty.RowText(0), "deep");
    for (int r = 1; r < 100; ++r) ASSERT_EQ(tty.RowText(r), "") << r;
    Feed(tty, "\x1b[5;1Hfive\x1b[2J");
    for (int r = 0; r < 100; ++r) ASSERT_EQ(tty.RowText(r), "") << r;

    vt100emul screen(settings);
    // Erasing above runs from the top to the cursor on row 9, so row 2 is emptied and row 19 is
    // out of reach.
    Feed(screen, "\x1b[3;1Hthree\x1b[20;1Htwenty\x1b[10;1H\x1b[1J");
    EXPECT_EQ(screen.RowText(2), "");
    EXPECT_EQ(screen.RowText(19), "twenty");
}

class TMyVTTest : public GuiTest {
protected:
    void SetUp() override {
        vt.resize(500, 300);
        vt.Loaded();
        vt.OnKeyData = [this](TMyVT*, const std::string& text) { sent.push_back(text); };
        vt.show();
        QApplication::processEvents();
    }
    // Gives the middle of a cell in viewport pixels, so a mouse event cannot fall on the border to
    // a neighbouring cell.
    QPoint Cell(int row, int col) const {
        return QPoint(col * vt.CellWidth() + vt.CellWidth() / 2, row * vt.CellHeight() + vt.CellHeight() / 2);
    }

    TMyVT vt;
    std::vector<std::string> sent;
};

TEST_F(TMyVTTest, PropertiesClampAsPublished) {
    vt.SetRows(50);
    EXPECT_EQ(vt.GetRows(), 100);
    EXPECT_EQ(vt.Teletype().Rows(), 100);
    vt.SetRows(20000);
    EXPECT_EQ(vt.GetRows(), 10000);
    // Neither 0 nor 16 takes effect: unlike the row count, the tab size is not moved to the
    // nearest limit.
    vt.SetTabSize(0);
    vt.SetTabSize(16);
    EXPECT_EQ(vt.GetTabSize(), 4);
    vt.SetTabSize(8);
    EXPECT_EQ(vt.GetTabSize(), 8);
}

TEST_F(TMyVTTest, KeysBecomeHostText) {
    QApplication::clipboard()->setText("pasted");
    QTest::keyClick(&vt, Qt::Key_X);
    // Control keeps the low five bits of the character: A (0x41) gives 0x01 and ^ (0x5E) gives
    // 0x1E.
    QTest::keyClick(&vt, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&vt, Qt::Key_Up);
    QTest::keyClick(&vt, Qt::Key_AsciiCircum, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(&vt, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&vt, Qt::Key_C, Qt::ControlModifier);  // copies, sends nothing
    // The mode changes what cursor keys send: ESC [ before this call, ESC O after it.
    vt.SetVT100Mode(true);
    QTest::keyClick(&vt, Qt::Key_Left);
    QTest::keyClick(&vt, Qt::Key_Return);
    EXPECT_EQ(sent, (std::vector<std::string>{"x", "\x01", "\x1b[A", "\x1e", "pasted", "\x1bOD", "\r"}));
}

TEST_F(TMyVTTest, DragSelectsAndCopiesRowsWithLineEnds) {
    vt.PutString("alpha beta\r\ngamma\r\n", true);
    QTest::mousePress(vt.viewport(), Qt::LeftButton, Qt::NoModifier, Cell(0, 6));
    QTest::mouseMove(vt.viewport(), Cell(1, 2));
    QTest::mouseRelease(vt.viewport(), Qt::LeftButton, Qt::NoModifier, Cell(1, 2));
    // Both end cells belong to the selection, from the b in column 6 to the second row's column 2.
    // Each row gets a line end, even where the selection stops short of it.
    EXPECT_EQ(vt.SelectedText(false), "beta\r\ngam\r\n");
    vt.UpdateMenu();
    vt.CopyClick();
    EXPECT_EQ(QApplication::clipboard()->text(), QString("beta\r\ngam\r\n"));
    // The first row's own CR and LF are cells and appear as 0D 0A; the line breaks between rows
    // are added by the copy.
    EXPECT_EQ(vt.SelectedText(true), "62 65 74 61 0D 0A \r\n67 61 6D \r\n");

    vt.SetBlockSelectMode(true);
    QTest::mousePress(vt.viewport(), Qt::LeftButton, Qt::NoModifier, Cell(0, 1));
    QTest::mouseMove(vt.viewport(), Cell(1, 3));
    QTest::mouseRelease(vt.viewport(), Qt::LeftButton, Qt::NoModifier, Cell(1, 3));
    // In block mode both rows give the same columns, 1 to 3.
    EXPECT_EQ(vt.SelectedText(false), "lph\r\namm\r\n");
}

TEST_F(TMyVTTest, FindSearchesTheTeletypeIgnoringCase) {
    vt.PutString("one\r\nTwo two\r\n", true);
    // The answers are queued before the keys because the dialogs open while a key click is being
    // handled. Shift-F3 takes the first one; the second waits for the question at the end of the
    // text.
    DialogAnswerer answers({DialogAnswerer::Type("TWO"), DialogAnswerer::Click(QMessageBox::Yes)});
    QTest::keyClick(&vt, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(vt.SelectedText(false), "Two\r\n");
    QTest::keyClick(&vt, Qt::Key_F3);
    EXPECT_EQ(vt.SelectedText(false), "two\r\n");
    QTest::keyClick(&vt, Qt::Key_F3);  // the end: Yes goes round to the first hit
    EXPECT_EQ(vt.SelectedText(false), "Two\r\n");
    ASSERT_EQ(answers.Texts().size(), 1u);
    EXPECT_TRUE(answers.Texts()[0].startsWith("Search has reached the end"));
}

TEST_F(TMyVTTest, CaptureLogIsRawAndClearAllIsNotLogged) {
    TempFolder folder;
    const std::string path = folder / "raw.log";
    vt.SetLogFile(path);
    EXPECT_EQ(vt.GetLogFile(), path);
    vt.PutString("a\tb\r\n\x1b[1m", false);
    vt.PutString("not logged", true);
    // The length is passed along, so the zero byte reaches the log instead of ending the text.
    vt.PutLots("\0z", 2);
    vt.ClearAllClick();
    vt.SetLogFile("");
    EXPECT_EQ(vt.GetLogFile(), "");
    // The explicit 11 is needed because the literal holds a zero byte. The tab and the escape
    // sequence are logged as received, not as displayed.
    EXPECT_EQ(ReadWholeFile(path), std::string("a\tb\r\n\x1b[1m\0z", 11));
    EXPECT_EQ(vt.Teletype().RowText(0), "");
    // A file that cannot be opened leaves the name empty, so GetLogFile also tells whether a
    // capture is running.
    vt.SetLogFile(folder / "no/such/folder/raw.log");
    EXPECT_EQ(vt.GetLogFile(), "");
}

TEST_F(TMyVTTest, MenuItemsAndTheLinesMode) {
    QStringList captions;
    for (QAction* action : vt.Menu()->actions())
        if (action->isVisible()) captions << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(captions, (QStringList{"Copy", "Copy As Hex", "Paste", "Block Select Mode", "Select All", "Hex Mode", "-",
                                     "Find            Shift-F3", "Find Again          F3", "-", "Clear All"}));
    vt.LinesModeClick();
    EXPECT_TRUE(vt.GetVT100Mode());
    // Only the active emulation receives the bytes: q lands on the screen at row 2, column 3, and
    // the teletype stays empty.
    vt.PutString("\x1b[3;4Hq", true);
    EXPECT_EQ(vt.Screen().Cell(2, 3) & 0xFF, 'q');
    EXPECT_EQ(vt.Teletype().RowText(0), "");
    vt.LinesModeClick();
    EXPECT_FALSE(vt.GetVT100Mode());
}

}  // namespace
