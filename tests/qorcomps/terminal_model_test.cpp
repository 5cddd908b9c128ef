// The terminal model without a window: host output through the capture log
// and the leading-space filter into the decoder, find and the selection,
// and the screen reading of scripts across the scroll-back limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "FifoGuard.h"
#include "TempFolder.h"
#include "Terminal/TerminalModel.h"

namespace {

void Put(TerminalModel& model, const std::string& text, bool log = true) { model.Put(text.data(), text.size(), log); }

std::vector<std::string> Rows(const TerminalModel& model) {
    std::vector<std::string> rows;
    const TermLines& lines = model.Decoder().GetRows();
    for (int r = 0; r < lines.size(); ++r) {
        std::string text;
        for (const TermChar& cell : lines[r]) text.push_back(static_cast<char>(cell.ch));
        rows.push_back(text);
    }
    return rows;
}

TEST(TerminalModelTest, LeadingSpacesAreStrippedAfterEachLineFeed) {
    TerminalModel model;
    model.SetLeadSpaceStripping(2);
    Put(model, "  abc\n   d");
    EXPECT_EQ(Rows(model), (std::vector<std::string>{"abc", " d"}));
}

TEST(TerminalModelTest, HostOutputReachesTheLogInOrder) {
    TempFolder folder;
    const std::string path = folder / "capture.log";
    TerminalModel model;
    model.SetLogFile(path);
    EXPECT_EQ(model.GetLogFile(), path);
    Put(model, "ok\r\n\x1b[1mx");
    Put(model, "\t\a");  // neither is logged
    Put(model, "\x0cz");
    Put(model, "local", false);
    model.PurgeLogBuffer();
    std::string expected = "ok\r\n\x1b[1mx\r\nz";
    EXPECT_EQ(ReadWholeFile(path), expected);

    // Much output: blocks of the buffer, nothing lost, nothing reordered.
    std::string big;
    for (int i = 0; i < 3000; ++i) big += "reply line " + std::to_string(i) + "\n";
    Put(model, big);
    for (int i = 0; i < 3000; ++i) expected += "reply line " + std::to_string(i) + "\r\n";
    Put(model, "\x1b[2J");
    expected += "\x1b[2J";
    model.SetLogFile("");  // closing writes what is pending
    EXPECT_EQ(model.GetLogFile(), "");
    EXPECT_EQ(ReadWholeFile(path), expected);

    // Reopening appends.
    model.SetLogFile(path);
    Put(model, "tail");
    model.SetLogFile("");
    EXPECT_EQ(ReadWholeFile(path), expected + "tail");
}

// Output of every byte value, cut into pieces of every size from 1 to a
// few buffers' worth: the log holds exactly the bytes the rule keeps, also
// where a CR LF falls across the end of the buffer.
TEST(TerminalModelTest, TheLogKeepsEveryByteTheRuleKeepsWhereverPiecesAndBlocksEnd) {
    std::string output;
    std::uint32_t seed = 12345;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    while (output.size() < 200 * 1024) {
        const std::uint32_t r = next() >> 8;
        // Mostly printable runs, with line ends, ESC and the other control bytes.
        if (r % 4 == 0) output.push_back(static_cast<char>((r >> 4) % 0x20));
        else output.append(1 + (r >> 4) % 90, static_cast<char>(0x20 + (r >> 12) % 0xE0));
    }
    std::string expected;
    for (const char c : output) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte == 0x0A || byte == 0x0C) expected += "\r\n";
        else if (byte == 0x1B || byte >= 0x20) expected += c;
    }
    for (const std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(255), std::size_t(4095),
                                    std::size_t(70000)}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        TempFolder folder;
        const std::string path = folder / "capture.log";
        TerminalModel model;
        model.SetLogFile(path);
        for (std::size_t at = 0; at < output.size(); at += piece)
            model.Put(output.data() + at, std::min(piece, output.size() - at), true);
        model.SetLogFile("");
        EXPECT_EQ(ReadWholeFile(path), expected);
    }
}

TEST(TerminalModelTest, ALogThatFailsClosesAndSaysWhy) {
    TempFolder folder;
    TerminalModel model;
    model.SetLogFile(folder / "missing/folder/capture.log");
    EXPECT_EQ(model.GetLogFile(), "");
    {
        // A FIFO no one reads is refused at once, not waited on.
        FifoGuard fifo(folder / "fifo");
        model.SetLogFile(fifo.Path());
        EXPECT_EQ(model.GetLogFile(), "");
    }

    std::vector<std::string> reasons;
    model.OnLogStopped = [&](const std::string& reason) { reasons.push_back(reason); };
    model.SetLogFile("/dev/full");
    Put(model, "lost to a full disk");
    model.PurgeLogBuffer();
    EXPECT_EQ(model.GetLogFile(), "");
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_NE(reasons[0].find("/dev/full"), std::string::npos);
    Put(model, "more");  // the terminal goes on without a log
    EXPECT_EQ(model.GetRow(0).substr(0, 4), "lost");
}

TEST(TerminalModelTest, FindIgnoresCaseSelectsTheMatchAndNeverSpansRows) {
    TerminalModel model;
    Put(model, "no error here\r\nAn Error\r\nERR\r\nOR");
    EXPECT_TRUE(model.Find("ERROR", 0, 0));
    EXPECT_EQ(model.GetSelection(false), "error");
    EXPECT_EQ(model.FindRow(), 0);
    EXPECT_EQ(model.FindCol(), 4);
    EXPECT_TRUE(model.Find("ERROR", model.FindRow(), model.FindCol()));
    EXPECT_EQ(model.GetSelection(false), "Error");
    EXPECT_EQ(model.GetSelection(true), "45 72 72 6F 72 ");
    EXPECT_FALSE(model.Find("ERROR", 2, 0));
    EXPECT_EQ(model.FindRow(), 0);
    EXPECT_EQ(model.FindCol(), 0);
    EXPECT_FALSE(model.Find("", 0, 0));
}

TEST(TerminalModelTest, SelectionJoinsRowsAndStopsAtWhatIsGone) {
    TerminalModel model;
    Put(model, "AB\r\nCD");
    model.Select(0, 0);
    model.Select(1, 1, 5);  // columns past the row are kept, never copied
    EXPECT_EQ(model.GetSelection(false), "A\r\nD");
    EXPECT_EQ(model.GetSelection(true), "41 0D 0A 44 ");
    model.Select(0, 0);  // toggled off
    EXPECT_FALSE(model.IsSelected(0, 0));
    model.SelectAll();
    EXPECT_EQ(model.GetSelection(false), "AB\r\nCD");
    model.ClearSelection();
    EXPECT_FALSE(model.HasSelection());
}

TEST(TerminalModelTest, ScreenReadingAfterTheMark) {
    TerminalModel model;
    Put(model, "xxOK\r\nsecond");
    model.SetMark(-5);
    int row = 0, col = 0;
    EXPECT_TRUE(model.Scan("OK", row, col));
    EXPECT_EQ(row, 1);
    EXPECT_EQ(col, 3);
    EXPECT_EQ(model.GetRow(2), "second");
    EXPECT_EQ(model.GetLinesSinceMark(), 2);
    EXPECT_FALSE(model.Scan(nullptr, row, col));
}

// MARK, REPLY and SCAN across the scroll-back limit: the mark moves with
// its row while the oldest rows are dropped; once its row has gone it stays
// on the oldest row kept.
TEST(TerminalModelTest, AMarkFollowsItsRowUntilTheRowLeavesTheScrollback) {
    TerminalModel model;
    model.Decoder().SetMaxLines(1000);
    for (int i = 0; i < 1500; ++i) Put(model, "before " + std::to_string(i) + "\r\n");  // the ring has wrapped
    Put(model, "MARKED\r\n");
    model.SetMark(0);   // the cursor row
    model.SetMark(-1);  // the row above it: MARKED
    ASSERT_EQ(model.GetRow(0), "MARKED");
    const int markedAt = model.Decoder().GetMark();

    for (int i = 0; i < 300; ++i) Put(model, "after " + std::to_string(i) + "\r\n");
    EXPECT_EQ(model.Decoder().GetMark(), markedAt - 300);
    EXPECT_EQ(model.GetRow(0), "MARKED");
    EXPECT_EQ(model.GetRow(1), "after 0");
    EXPECT_EQ(model.GetLinesSinceMark(), 301);
    int row = 0, col = 0;
    EXPECT_TRUE(model.Scan("after 299", row, col));
    EXPECT_EQ(row, 300);
    EXPECT_EQ(col, 1);

    // The marked row leaves the store: the mark stays on the oldest row,
    // and the screen reading goes on from there. A full store holds 998
    // lines and the cursor's empty row.
    for (int i = 0; i < 2000; ++i) Put(model, "later " + std::to_string(i) + "\r\n");
    EXPECT_EQ(model.Decoder().GetMark(), 0);
    EXPECT_EQ(model.GetRow(0), "later 1002");
    EXPECT_EQ(model.GetLinesSinceMark(), 998);
    EXPECT_FALSE(model.Scan("MARKED", row, col));
    EXPECT_TRUE(model.Scan("later 1999", row, col));
    EXPECT_EQ(row, 997);
}

}  // namespace
