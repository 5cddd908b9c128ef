/*
 * Checks the message pane on screen: line colours, scrolling, the limit of a hundred lines, double
 * clicks, searching and the popup menu. The Show calls only queue their messages; PaintWin moves
 * them into the document, so each test calls it before looking at lines. A double click on a line
 * reports the file index and line number stored with its message. That link must hold while old
 * lines drop out and after the pane is cleared. Everything is also written to a log file in the
 * fixture's temporary folder.
 */
#include "DebugMessages/TDebugMessages.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

#include "DialogAnswerer.h"
#include "GuiTestApp.h"
#include "TempFolder.h"
#include "WinColors.h"

namespace {

// Reads the colour from the line's first run of text, so the line must exist and must not be
// empty.
QColor LineColour(const TDebugMessages& pane, int line) {
    const QTextBlock block = pane.document()->findBlockByNumber(line);
    return block.begin().fragment().charFormat().foreground().color();
}

// Double-clicks the text of a line and answers the location reported.
std::pair<int32_t, int32_t> DoubleClickLine(TDebugMessages& pane, int line) {
    // Stays at -1, -1 if the pane reports nothing, which differs from the 0, 0 reported for a
    // message without a location.
    std::pair<int32_t, int32_t> where{-1, -1};
    pane.OnMessageDblClkd = [&](TDebugMessages*, int32_t file, int32_t l) { where = {file, l}; };
    QTextCursor cursor(pane.document()->findBlockByNumber(line));
    pane.setTextCursor(cursor);
    // Scrolls the line into view first; otherwise its rectangle could lie outside the viewport and
    // the click would miss it.
    pane.ensureCursorVisible();
    const QRect r = pane.cursorRect(cursor);
    // The cursor stands at the start of the line, so 20 pixels to the right is on its text.
    QTest::mouseDClick(pane.viewport(), Qt::LeftButton, {}, r.center() + QPoint(20, 0));
    return where;
}

class DebugMessagesTest : public GuiTest {
protected:
    TempFolder folder;
    // Built from folder, so it has to be declared after it: members are initialised in the order
    // of declaration.
    std::string logPath = folder / "Messages.log";
};

TEST_F(DebugMessagesTest, LinesInTheirKindsColours) {
    TDebugMessages pane(nullptr, logPath);
    pane.ShowMessage("MAIN : started");
    pane.ShowCompiling("logon.zls", "ZEL");
    pane.ShowWarning("logon.zls", 2, 14, "variable X not used");
    pane.ShowError("logon.zls", 2, 20, "missing ENDIF");
    pane.ShowTotals("logon.zls", 1, 1);
    EXPECT_EQ(pane.document()->toPlainText(), "");  // nothing shown before PaintWin
    pane.PaintWin();
    ASSERT_EQ(pane.document()->blockCount(), 5);
    EXPECT_EQ(pane.document()->findBlockByNumber(3).text(), " USER : Line 00020 : ERROR   : missing ENDIF");
    EXPECT_EQ(LineColour(pane, 0), platform::ToQColor(platform::clBlack));
    EXPECT_EQ(LineColour(pane, 1), platform::ToQColor(platform::clGreen));
    EXPECT_EQ(LineColour(pane, 2), platform::ToQColor(platform::clBlue));
    EXPECT_EQ(LineColour(pane, 3), platform::ToQColor(platform::clRed));
    // The totals line is red here because it counts one error.
    EXPECT_EQ(LineColour(pane, 4), platform::ToQColor(platform::clRed));
}

// A line wider than the pane leaves the view at the lines' start, the
// newest line in sight.
TEST_F(DebugMessagesTest, ALongLineKeepsTheStartOfTheLinesInView) {
    TDebugMessages pane(nullptr, logPath);
    pane.resize(300, 120);
    pane.show();
    // Twenty lines are more than 120 pixels can show, so the pane must also scroll down to reach
    // the newest.
    for (int i = 0; i < 20; ++i) pane.ShowMessage("MAIN : line " + std::to_string(i));
    pane.ShowMessage("MAIN : " + std::string(400, 'x') + " end");
    pane.PaintWin();
    // Makes sure the long line really overflows; without that, the scroll position of 0 below
    // would prove nothing.
    EXPECT_GT(pane.horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(pane.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(pane.textCursor().blockNumber(), pane.document()->blockCount() - 1);
    EXPECT_TRUE(pane.viewport()->rect().contains(pane.cursorRect())) << "the newest line is in sight";
}

TEST_F(DebugMessagesTest, LimitAndDoubleClickFindTheRightPlaceAfterOverflow) {
    TDebugMessages pane(nullptr, logPath);
    pane.resize(600, 300);
    pane.show();
    for (int i = 1; i <= 150; ++i) pane.ShowError("f", i, 1000 + i, "e" + std::to_string(i));
    pane.PaintWin();
    EXPECT_EQ(pane.document()->blockCount(), 100);
    EXPECT_EQ(pane.document()->firstBlock().text(), " USER : Line 01051 : ERROR   : e51");
    pane.ShowMessage("COMM : plain");
    // One plain message and 30 warnings push out 31 lines: the front moves from message 51 to 82.
    for (int i = 0; i < 30; ++i) pane.ShowWarning("f", 9, 500 + i, "w");
    pane.PaintWin();
    EXPECT_EQ(pane.document()->blockCount(), 100);

    EXPECT_EQ(DoubleClickLine(pane, 0), (std::pair<int32_t, int32_t>{82, 1082}));
    EXPECT_EQ(DoubleClickLine(pane, 68), (std::pair<int32_t, int32_t>{150, 1150}));
    EXPECT_EQ(DoubleClickLine(pane, 69), (std::pair<int32_t, int32_t>{0, 0}));  // the plain line
    EXPECT_EQ(DoubleClickLine(pane, 99), (std::pair<int32_t, int32_t>{9, 529}));

    size_t logLines = 0;
    for (char c : ReadWholeFile(logPath)) logLines += c == '\n';
    // 150 errors, one plain message and 30 warnings: the file keeps the lines that the pane
    // dropped.
    EXPECT_EQ(logLines, 181u);
}

TEST_F(DebugMessagesTest, ClearCopyAndSearch) {
    TDebugMessages pane(nullptr, logPath);
    pane.show();
    pane.ShowMessage("MAIN : alpha");
    pane.ShowMessage("MAIN : beta");
    pane.ShowMessage("MAIN : Alpha again");
    pane.PaintWin();

    // F3 with nothing to search for asks; the first match is selected.
    {
        // Typed in capitals, yet it finds "alpha": the search ignores case.
        DialogAnswerer answers({DialogAnswerer::Type("ALPHA")});
        QTest::keyClick(&pane, Qt::Key_F3);
        EXPECT_EQ(answers.Seen(), (std::vector<QString>{"Find"}));
    }
    EXPECT_EQ(pane.textCursor().selectedText(), "alpha");
    QTest::keyClick(&pane, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "alpha");
    // The search text is remembered, so F3 goes on to the next match without a dialog.
    QTest::keyClick(&pane, Qt::Key_F3);
    EXPECT_EQ(pane.textCursor().selectedText(), "Alpha");
    EXPECT_EQ(pane.textCursor().blockNumber(), 2);
    {
        // Past the last match: asked whether to wrap, and Yes finds the first.
        DialogAnswerer answers({DialogAnswerer::Click(QMessageBox::Yes)});
        QTest::keyClick(&pane, Qt::Key_F3);
        ASSERT_EQ(answers.Texts().size(), 1u);
        EXPECT_TRUE(answers.Texts()[0].startsWith("Search has reached the end of the"));
    }
    EXPECT_EQ(pane.textCursor().blockNumber(), 0);
    {
        // Two dialogs come up in turn, the prompt for the text and the "Not found" box, and each
        // needs its answer queued beforehand.
        DialogAnswerer answers({DialogAnswerer::Type("gamma"), DialogAnswerer::Click(QMessageBox::Ok)});
        pane.FindClick();
        EXPECT_EQ(answers.Texts(), (std::vector<QString>{"Not found"}));
    }

    for (QAction* a : pane.PopupMenu()->actions()) {
        if (a->text() == "Clear") a->trigger();
    }
    EXPECT_TRUE(pane.document()->isEmpty());
    pane.ShowWarning("f", 4, 44, "after clear");
    pane.PaintWin();
    EXPECT_EQ(pane.document()->blockCount(), 1);
    EXPECT_EQ(DoubleClickLine(pane, 0), (std::pair<int32_t, int32_t>{4, 44}));
    // The log holds everything, cleared or not.
    EXPECT_NE(ReadWholeFile(logPath).find("MAIN : beta\r\n"), std::string::npos);
}

TEST_F(DebugMessagesTest, Screenshot) {
    TDebugMessages pane(nullptr, logPath);
    pane.resize(640, 200);
    pane.show();
    pane.ShowMessage("MAIN : Session 001 started");
    pane.ShowCompiling("C:\\scripts\\logon.zls", "ZEL");
    pane.ShowWarning("logon.zls", 1, 14, "Variable COUNT declared but not used");
    pane.ShowError("logon.zls", 1, 27, "ENDIF expected");
    pane.ShowTotals("C:\\scripts\\logon.zls", 1, 1);
    pane.ShowMessage("COMM : Connected to NE-17");
    pane.PaintWin();
    // The variable names a folder in which to keep the picture; without it the picture goes into
    // the temporary folder.
    const char* out = std::getenv("QORVANE_SCREENSHOT_DIR");
    const QString dir = out != nullptr ? QString::fromLocal8Bit(out) : QString::fromStdString(folder.Path());
    // Checks only that the picture could be saved, not what it shows.
    EXPECT_TRUE(pane.grab().save(dir + "/messages-pane.png"));
}

}  // namespace
