/*
 * Drives the command history widget as a user would, with keys, mouse clicks, popup items and
 * files. Keys go to the inline editor of the current row; the tests then read the outcome from the
 * editor, from the rows behind it or from the callbacks. The fixture shows a fresh widget for each
 * test, while the clipboard is shared by the whole application, so the paste test sets it before
 * each paste. The file tests work in temporary folders and compare the bytes written.
 */
#include "CommandHistory/CommandHistory.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "DialogAnswerer.h"
#include "GuiTestApp.h"
#include "TempFolder.h"

namespace {

class CommandHistoryTest : public GuiTest {
protected:
    // Runs before each test. The mouse tests compute their positions from the viewport, which
    // needs the widget laid out at a real size.
    void SetUp() override {
        history.resize(400, 300);
        history.show();
        history.Editor()->setFocus();
    }
    // Finds a popup item by its exact caption, and answers nullptr if none has it. One item
    // changes its caption when triggered, so look it up again by the new text instead of keeping
    // the old one.
    QAction* Item(const QString& text) {
        for (QAction* a : history.PopupMenu()->actions()) {
            if (a->text() == text) return a;
        }
        return nullptr;
    }
    CommandHistory history;
};

TEST_F(CommandHistoryTest, EnterRunsTheCurrentCommandAndInsertTogglesOvertype) {
    std::vector<std::string> sent;
    history.OnCommandExecute = [&](CommandHistory* sender, const std::string& cmd) {
        EXPECT_EQ(sender, &history);
        sent.push_back(cmd);
    };
    std::vector<bool> overtypes;
    history.OnOvertypeChange = [&](bool on) { overtypes.push_back(on); };

    history.AddCommand("  ZZ  ");
    history.AddCommand("DISP ALARMS");
    // The row just added becomes current and the editor shows it at once.
    EXPECT_EQ(history.Editor()->text(), "DISP ALARMS");
    QTest::keyClick(history.Editor(), Qt::Key_Return);
    // Up moves from row 2 to row 1, where "  ZZ  " was stored trimmed; Enter then sends "ZZ".
    QTest::keyClick(history.Editor(), Qt::Key_Up);
    QTest::keyClick(history.Editor(), Qt::Key_Return);
    EXPECT_EQ(sent, (std::vector<std::string>{"DISP ALARMS", "ZZ"}));

    QTest::keyClick(history.Editor(), Qt::Key_Insert);
    // The first press reports overtype on, the second off again.
    QTest::keyClick(history.Editor(), Qt::Key_Insert);
    EXPECT_EQ(overtypes, (std::vector<bool>{true, false}));

    // An empty row runs nothing.
    history.Clear();
    // The count stays at the two commands sent before Clear.
    QTest::keyClick(history.Editor(), Qt::Key_Return);
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(CommandHistoryTest, TypingRulesUppercaseOvertypeAndControlKeys) {
    history.SetUppercase(true);
    QTest::keyClicks(history.Editor(), "abc");
    // Typed text reaches the row behind the editor directly, without Enter.
    EXPECT_EQ(history.Rows().Cell(0), "ABC");

    history.SetUppercase(false);
    history.SetOvertype(true);
    // From caret 1, "x" and "y" replace "B" and "C", turning "ABC" into "Axy". The letters stay
    // small because uppercase was switched off, and the "A" typed earlier is not converted back.
    history.Editor()->setCursorPosition(1);
    QTest::keyClicks(history.Editor(), "xy");
    EXPECT_EQ(history.Editor()->text(), "AxyC"[0] == 'A' ? "Axy" : "");
    QTest::keyClick(history.Editor(), Qt::Key_Tab);
    QTest::keyClick(history.Editor(), Qt::Key_A, Qt::ControlModifier);  // consumed without effect
    EXPECT_EQ(history.Rows().Cell(0), "Axy");
    // The caret stands behind "y" after the typing, so Backspace takes that letter.
    QTest::keyClick(history.Editor(), Qt::Key_Backspace);
    EXPECT_EQ(history.Rows().Cell(0), "Ax");
}

TEST_F(CommandHistoryTest, UpDownKeepTheCaretColumnAndDownOnTheLastRowMakesANewRow) {
    // Four rows, with row 0 left empty, are filled to the last row by three commands. That is the
    // state in which Down has nowhere left to go.
    history.SetMaxCommands(4);
    history.AddCommand("first");
    history.AddCommand("second");
    history.AddCommand("third");
    ASSERT_EQ(history.Rows().CurrentRow(), 3);
    history.Editor()->setCursorPosition(2);
    QTest::keyClick(history.Editor(), Qt::Key_Up);
    EXPECT_EQ(history.Rows().CurrentRow(), 2);
    EXPECT_EQ(history.Editor()->cursorPosition(), 2);
    // The first Down only returns to row 3; the second, pressed on the last row, makes the new
    // one.
    QTest::keyClick(history.Editor(), Qt::Key_Down);
    QTest::keyClick(history.Editor(), Qt::Key_Down);
    // The full last row recycled row 0 into a new empty last row.
    EXPECT_EQ(history.Rows().CurrentRow(), 3);
    EXPECT_EQ(history.Editor()->text(), "");
    // "third" moved up from row 3 when row 0 was dropped, so the number of rows stays 4.
    EXPECT_EQ(history.Rows().Cell(2), "third");
    EXPECT_EQ(history.GetMaxCommands(), 4);
}

TEST_F(CommandHistoryTest, PasteKeepsTheTailOfTheRow) {
    history.AddCommand("abc");
    // With the caret between "b" and "c", "z" is placed inside the text and the unchanged "abc"
    // moves to the row below. The caret ends behind the pasted letter, 2 + 1 = 3.
    history.Editor()->setCursorPosition(2);
    QApplication::clipboard()->setText("z");
    QTest::keyClick(history.Editor(), Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(history.Rows().Cell(1), "abzc");
    EXPECT_EQ(history.Rows().Cell(2), "abc");
    EXPECT_EQ(history.Editor()->text(), "abzc");
    EXPECT_EQ(history.Editor()->cursorPosition(), 3);

    // Several lines into empty rows; the selection is replaced.
    history.Clear();
    // Read here instead of assumed, so the check below does not depend on what the first paste and
    // Clear did to the number of rows.
    const int rows = history.GetMaxCommands();
    QApplication::clipboard()->setText("x\r\ny");
    QTest::keyClick(history.Editor(), Qt::Key_V, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(history.Rows().Cell(0), "x");
    EXPECT_EQ(history.Rows().Cell(1), "y");
    EXPECT_EQ(history.GetMaxCommands(), rows);
}

TEST_F(CommandHistoryTest, ClickBelowTheLastRowStartsANewCommand) {
    // Rows 0 to 2 hold nothing, "a" and "b", so a new command can only get a row if row 0 is given
    // up.
    history.SetMaxCommands(3);
    history.AddCommand("a");
    history.AddCommand("b");
    // Three rows fill only the top of a 300 pixel high widget; a point 3 pixels above the
    // viewport's bottom lies below them.
    QTest::mouseClick(history.viewport(), Qt::LeftButton, {}, QPoint(10, history.viewport()->height() - 3));
    EXPECT_EQ(history.Rows().CurrentRow(), 2);
    EXPECT_EQ(history.Rows().Cell(2), "");
    // "b" moved up from row 2, which is now the empty current row.
    EXPECT_EQ(history.Rows().Cell(1), "b");
}

TEST_F(CommandHistoryTest, PopupItemsFollowTheRowUnderThePointer) {
    history.AddCommand("cmd");
    const int rowHeight = history.rowHeight(0);
    // One and a half row heights down is the middle of row 1, where "cmd" stands.
    QContextMenuEvent onRow(QContextMenuEvent::Mouse, QPoint(5, rowHeight + rowHeight / 2),
                            history.viewport()->mapToGlobal(QPoint(5, rowHeight + 2)));
    QApplication::sendEvent(history.viewport(), &onRow);
    // The context click also moves the current row, so the popup items act on the row under the
    // pointer.
    EXPECT_EQ(history.Rows().CurrentRow(), 1);
    EXPECT_TRUE(Item("Execute Command")->isEnabled());
    EXPECT_TRUE(Item("Paste (Ctrl-Alt-V)")->isEnabled());
    history.PopupMenu()->hide();

    // Row 5 is empty: there is nothing to run or copy, but pasting into it remains possible.
    QContextMenuEvent onEmpty(QContextMenuEvent::Mouse, QPoint(5, rowHeight * 5 + 2),
                              history.viewport()->mapToGlobal(QPoint(5, rowHeight * 5 + 2)));
    QApplication::sendEvent(history.viewport(), &onEmpty);
    EXPECT_FALSE(Item("Execute Command")->isEnabled());
    EXPECT_FALSE(Item("Copy (Ctrl-Alt-C)")->isEnabled());
    EXPECT_TRUE(Item("Paste (Ctrl-Alt-V)")->isEnabled());
    history.PopupMenu()->hide();

    Item("Enable Execute On DblClick")->trigger();
    EXPECT_TRUE(history.EnableExec());
    // The same item now offers the opposite action, so it is found under its other caption.
    EXPECT_NE(Item("Disable Execute On DblClick"), nullptr);
}

TEST_F(CommandHistoryTest, FilesKeepEveryRowAndMissingFilesKeepTheRows) {
    TempFolder folder;
    const std::string path = folder / "hist.txt";
    // With true as second argument a missing file is created from the rows in memory.
    EXPECT_TRUE(history.LoadFromFile(path, true));  // created empty: 64 empty lines
    EXPECT_EQ(ReadWholeFile(path), [] {
        std::string s;
        for (int i = 0; i < 64; ++i) s += "\r\n";
        return s;
    }());

    history.AddCommand("one");
    // The byte 0xE9 is not ASCII and must come back from the file as the same single byte.
    history.AddCommand("tw\xe9");
    // Save and Load take no name; they use the one remembered from LoadFromFile.
    ASSERT_TRUE(history.Save());
    const std::string saved = ReadWholeFile(path);
    // An empty row 0 gives 2 bytes, then two rows of 3 characters and a line end give 5 each: 12.
    EXPECT_EQ(saved.substr(0, 12), "\r\none\r\ntw\xe9\r\n");

    history.Clear();
    ASSERT_TRUE(history.Load());
    EXPECT_EQ(history.Rows().Cell(2), "tw\xe9");
    // Loading makes the last occupied row current, not row 63, although the file holds all 64.
    EXPECT_EQ(history.Rows().CurrentRow(), 2);

    // With false a missing file is a plain failure: no file is made and the rows stay.
    EXPECT_FALSE(history.LoadFromFile(folder / "missing.txt", false));
    EXPECT_EQ(history.Rows().Cell(2), "tw\xe9");

    // Save As through the dialog, answered here; the default extension is added.
    DialogAnswerer answers({DialogAnswerer::ChooseFile(QString::fromStdString(folder / "copy"))});
    // The answerer must already exist here, since it answers the file dialog that this trigger
    // opens.
    Item("Save Commands As")->trigger();
    // The chosen name, extension added, becomes the widget's file name from then on.
    EXPECT_EQ(history.FileName(), folder / "copy.txt");
    EXPECT_EQ(ReadWholeFile(folder / "copy.txt"), saved);
    EXPECT_EQ(answers.Seen(), (std::vector<QString>{"Select Command History File to Save to:"}));
}

// Saving to a FIFO, or to a history file swapped for a link to one, is
// refused with a reason; the FIFO and the link stay as they were. (The same holds for a device node: see the writer's tests.)
TEST_F(CommandHistoryTest, SavingOverAFifoIsRefused) {
    TempFolder folder;
    const std::string fifo = folder / "fifo";
    const std::string link = folder / "cmdhist.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink(fifo.c_str(), link.c_str()), 0);
    history.AddCommand("one");
    // Tries the pipe by its own name and through the link. A plain open for writing would wait on
    // a pipe nobody reads, so the refusal also keeps the save from hanging.
    for (const std::string& name : {fifo, link}) {
        EXPECT_FALSE(history.SaveToFile(name)) << name;
        EXPECT_EQ(history.LastError(), "Not a regular file");
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    // is_symlink looks at the link itself, so this fails if the save put a regular file in its
    // place.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

// A new history file is its owner's only, whatever the umask.
TEST_F(CommandHistoryTest, NewFileIsOwnerOnly) {
    TempFolder folder;
    const std::string path = folder / "cmdhist.txt";
    history.AddCommand("one");
    // With the mask at 0 no permission bits are filtered out, so owner-only access can come only
    // from the save itself. The mask belongs to the whole process, and it is put back before
    // ASSERT_TRUE, which leaves the test on failure.
    const mode_t saved = ::umask(0);
    const bool ok = history.SaveToFile(path);
    ::umask(saved);
    ASSERT_TRUE(ok);
    EXPECT_EQ(std::filesystem::status(path).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace
