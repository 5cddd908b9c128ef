/*
 * Checks the text rules behind the script editor with plain calls and no window. CheckScriptBytes
 * turns a script's bytes into text, findings, the line end in use and whether the last line had
 * one; ScriptBytesForSave puts those parts back into bytes. The remaining tests cover marks that
 * move with their lines, the gutter picture for a column, the word used for keyword help and the
 * name taken from a save dialog. Marks count rows from 0, findings count lines from 1.
 */
#include "CFView/CmdFileText.h"

#include <gtest/gtest.h>

namespace {

TEST(CmdFileTextTest, LineLengthReportedOnceAtItsLineFeed) {
    const std::string ok(255, 'a'), longLine(256, 'b');
    const CmdFileContents c = CheckScriptBytes(ok + "\r\n" + longLine + "\r\n" + longLine + "\r" + "\n" + longLine);
    ASSERT_EQ(c.findings.size(), 2u);  // the last line has no line feed
    EXPECT_EQ(c.findings[0], "FILE : Line 00002 : ERROR : Length of line exceeds 255 character limit");
    EXPECT_EQ(c.findings[1], "FILE : Line 00003 : ERROR : Length of line exceeds 255 character limit");
    EXPECT_EQ(c.lineEnd, "\r\n");
    EXPECT_FALSE(c.endsWithLineEnd);
}

TEST(CmdFileTextTest, ControlBytesDroppedHighBytesKept) {
    // The literal is split after \x01 because the b would otherwise be read as another hex digit.
    // The final line feed is left out of the text and kept as endsWithLineEnd.
    const CmdFileContents c = CheckScriptBytes(std::string("a\x01" "b\n\tc\x1b\xe9\xff\n", 10));
    EXPECT_EQ(c.text, "ab\n\tc\xe9\xff");
    ASSERT_EQ(c.findings.size(), 2u);
    EXPECT_EQ(c.findings[0], "FILE : Line 00001 : WARNING : Illegal character '0x1' discarded");
    EXPECT_EQ(c.findings[1], "FILE : Line 00002 : WARNING : Illegal character '0x1b' discarded");
    EXPECT_EQ(c.lineEnd, "\n");
    EXPECT_TRUE(c.endsWithLineEnd);
}

TEST(CmdFileTextTest, RoundTripKeepsBytesAndLineEnds) {
    for (const std::string& bytes : {std::string("PRINT \"\xe4\xf6\xfc\"\r\n\r\nEND\r\n"), std::string("a\nb"),
                                     std::string("x\r\ny"), std::string(""), std::string("\n"),
                                     std::string("lone\rcr\r\n")}) {
        const CmdFileContents c = CheckScriptBytes(bytes);
        EXPECT_EQ(ScriptBytesForSave(c.text, c.lineEnd, c.endsWithLineEnd), bytes);
    }
    EXPECT_EQ(ScriptBytesForSave("a\nb", "\r\n", false), "a\r\nb");
    EXPECT_EQ(FileNotFoundFinding("/x/y.cmd"), "FILE : Line 00001 : ERROR : File /x/y.cmd not found");
}

TEST(CmdFileTextTest, AttributesFollowDeletedAndInsertedLines) {
    LineAttributes a;
    a.Reset(6);
    a.Set(1, kBreakpoint, true);
    a.Set(4, kCompilerError, true);
    // Lines 2 and 3 deleted; the caret ends on line 2, where line 4 now is.
    a.FollowLineCount(4, 2);
    EXPECT_EQ(a.Count(), 4);
    EXPECT_TRUE(a.Has(1, kBreakpoint));
    EXPECT_TRUE(a.Has(2, kCompilerError));
    EXPECT_EQ(a.Get(3), 0);

    // Enter at the start of line 1: the caret moves to line 2 and line 1's
    // marks go down with its text.
    a.FollowLineCount(5, 2);
    EXPECT_EQ(a.Get(1), 0);
    EXPECT_TRUE(a.Has(2, kBreakpoint));
    EXPECT_TRUE(a.Has(3, kCompilerError));

    // Five rows give valid indexes 0 to 4, so 5 and -1 are refused.
    EXPECT_FALSE(a.Set(5, kBreakpoint, true));
    EXPECT_FALSE(a.Set(-1, kBreakpoint, true));
    a.Set(2, kBreakpoint, false);
    EXPECT_EQ(a.Get(2), 0);
    a.Resize(2);
    EXPECT_EQ(a.Count(), 2);
}

TEST(CmdFileTextTest, GutterImages) {
    EXPECT_EQ(GutterImageFor(1, kBreakpoint, false, false), kImageBreakpoint);
    EXPECT_EQ(GutterImageFor(1, 0, false, false), kImageNoBreakpoint);
    // An error hides a warning on the same line.
    EXPECT_EQ(GutterImageFor(2, kCompilerWarning | kCompilerError, false, false), kImageCompilerError);
    EXPECT_EQ(GutterImageFor(2, kCompilerWarning, false, false), kImageCompilerWarning);
    EXPECT_EQ(GutterImageFor(2, 0, false, false), kImageNoCompilerMessage);
    EXPECT_EQ(GutterImageFor(3, kRuntimeError, false, false), kImageRuntimeError);
    EXPECT_EQ(GutterImageFor(4, 0, true, true), kImageExecutingLine);
    EXPECT_EQ(GutterImageFor(4, 0, true, false), kImageCurrentLine);
    // Executing counts only together with current; alone it gives the same picture as a line that
    // is not current.
    EXPECT_EQ(GutterImageFor(4, 0, false, true), kImageNotCurrent);
    EXPECT_EQ(GutterImageFor(0, 0xff, true, true), -1);
}

TEST(CmdFileTextTest, KeywordSearchText) {
    struct Case { const char* before; const char* key; };
    // After an open parenthesis the word before it wins, so x(ab gives x; with no word there, (abc
    // gives abc. A blank before the caret gives nothing.
    for (const Case& c : {Case{"  x = SUBST", "SUBST"}, Case{"a=LEFT$(b", "LEFT$"}, Case{"x(ab", "x"},
                          Case{"(abc", "abc"}, Case{"(", "("}, Case{"foo ", ""}, Case{"", ""},
                          Case{"1+len", "len"}}) {
        EXPECT_EQ(KeywordSearchText(c.before), c.key) << c.before;
    }
}

TEST(CmdFileTextTest, SaveNameKeepsTypedExtension) {
    EXPECT_EQ(SaveNameFromDialog("/s/logon.cmd"), "/s/logon.cmd");
    // The final .cmd, in either case, goes when the file name before it still has an extension. A
    // dot in a folder name does not count, as /s.d/logon.cmd shows.
    EXPECT_EQ(SaveNameFromDialog("/s/logon.zls.cmd"), "/s/logon.zls");
    EXPECT_EQ(SaveNameFromDialog("/s/logon.TXT.CMD"), "/s/logon.TXT");
    EXPECT_EQ(SaveNameFromDialog("/s.d/logon.cmd"), "/s.d/logon.cmd");
    EXPECT_EQ(SaveNameFromDialog("/s/notes.txt"), "/s/notes.txt");
}

}  // namespace
