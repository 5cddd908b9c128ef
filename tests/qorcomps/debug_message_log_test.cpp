/*
 * Checks the log that formats debug messages and holds them until a window takes them. The Show
 * calls build the text, colour and source location and queue it; TakeQueued hands the queue over
 * and moves it to the shown lines. Queue and shown lines each keep the last hundred messages,
 * while the log file receives every one.
 */
#include "DebugMessages/DebugMessageLog.h"

#include <gtest/gtest.h>

#include "TempFolder.h"

namespace {

TEST(DebugMessageLogTest, FormatsAndColours) {
    DebugMessageLog log("");
    log.ShowMessage("MAIN : a\tb\xe9");
    log.ShowCompiling("x.zls", "ZEL");
    log.ShowWarning(3, 12, "unused");
    log.ShowError(3, 7, "syntax");
    // Errors alone decide the colour: three warnings stay green, a single error turns the line
    // red.
    log.ShowTotals("x.zls", 0, 3);
    log.ShowTotals("x.zls", 1, 0);
    const auto paint = log.TakeQueued();
    ASSERT_EQ(paint.added.size(), 6u);
    struct Expect { const char* text; uint32_t colour; int32_t file, line; };
    const Expect expected[] = {
        {" MAIN : a.b.", kMessageBlack, 0, 0},
        {" USER : Compiling (ZEL) 'x.zls'", kMessageGreen, 0, 0},
        {" USER : Line 00012 : WARNING : unused", kMessageBlue, 3, 12},
        {" USER : Line 00007 : ERROR   : syntax", kMessageRed, 3, 7},
        {" USER : Finished compiling 'x.zls' : 0 Errors : 3 Warnings", kMessageGreen, 0, 0},
        {" USER : Finished compiling 'x.zls' : 1 Errors : 0 Warnings", kMessageRed, 0, 0},
    };
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(paint.added[i].text, expected[i].text);
        EXPECT_EQ(paint.added[i].colour, expected[i].colour) << i;
        EXPECT_EQ(paint.added[i].fileIndex, expected[i].file) << i;
        EXPECT_EQ(paint.added[i].line, expected[i].line) << i;
    }
    // Taking the messages empties the queue, so none is painted twice.
    EXPECT_EQ(log.QueuedCount(), 0u);
}

TEST(DebugMessageLogTest, OverflowKeepsLastHundredWithTheirLocationsAndLogsAll) {
    TempFolder folder;
    const std::string path = folder.WriteFile("Messages.log", "old content\r\n");
    {
        DebugMessageLog log(path);
        // The file index is the message number and the line ten times that, so each entry can be
        // told apart after the overflow.
        for (int i = 1; i <= 150; ++i) log.ShowError(i, i * 10, "e" + std::to_string(i));
        EXPECT_EQ(log.QueuedCount(), 100u);
        const auto paint = log.TakeQueued();
        ASSERT_EQ(paint.added.size(), 100u);
        // Counts only lines leaving the shown list. The 50 messages pushed out of the queue were
        // never shown and do not count.
        EXPECT_EQ(paint.droppedLines, 0u);
        EXPECT_EQ(paint.added.front().fileIndex, 51);
        // The first shown line is message 51, and its place travels with it.
        const DebugMessage* first = log.ShownLine(0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->line, 510);

        log.ShowWarning(7, 70, "w");
        const auto more = log.TakeQueued();
        // 100 lines were shown and one came in, so one must go: message 51, leaving 52 in front.
        EXPECT_EQ(more.droppedLines, 1u);
        EXPECT_EQ(log.Shown().size(), 100u);
        EXPECT_EQ(log.ShownLine(0)->fileIndex, 52);
        EXPECT_EQ(log.ShownLine(99)->fileIndex, 7);
        EXPECT_EQ(log.ShownLine(100), nullptr);
    }
    // Read after the block has destroyed the log object.
    const std::string text = ReadWholeFile(path);
    EXPECT_EQ(text.rfind("old content", 0), std::string::npos);  // emptied at the first message
    EXPECT_EQ(text.rfind("USER : Line 00010 : ERROR   : e1\r\n", 0), 0u);  // no leading space
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    // 150 errors and one warning; the limit of a hundred does not apply to the file.
    EXPECT_EQ(lines, 151u);
}

TEST(DebugMessageLogTest, ClearForgetsShownAndQueuedAndLongTextIsCut) {
    DebugMessageLog log("");
    log.ShowMessage(std::string(600, 'x'));
    // The limit covers the whole line, including whatever is put before the text.
    EXPECT_EQ(log.TakeQueued().added.front().text.size(), 499u);
    log.ShowMessage("waiting");
    // At this point one message is shown and one still queued; Clear has to drop both.
    log.Clear();
    EXPECT_EQ(log.QueuedCount(), 0u);
    EXPECT_TRUE(log.Shown().empty());
}

TEST(DebugMessageLogTest, UnopenableLogIsSkipped) {
    // A log file that cannot be opened must not keep messages from the queue.
    DebugMessageLog log("/nonexistent-folder/Messages.log");
    log.ShowMessage("still shown");
    EXPECT_EQ(log.TakeQueued().added.size(), 1u);
}

}  // namespace
