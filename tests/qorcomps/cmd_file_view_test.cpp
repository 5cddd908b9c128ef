/*
 * Drives the script editor widget with real key presses, mouse clicks and dialog answers, and
 * checks the text, marks, callbacks and files that result. Most tests start with Load, which
 * writes a script into a temporary folder and opens it, then act on the inner editor or the
 * gutter. The view reports through callbacks such as OnMessageToUser and OnAttrChange, which the
 * tests set to record what arrives. Calls such as SetBreakpoint and SetCurrentRow take lines from
 * 1, while Attributes, CurrentRow and text blocks count from 0.
 */
#include "CFView/TCMDFileView.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "DialogAnswerer.h"
#include "FindReplaceDialog.h"
#include "GuiTestApp.h"
#include "TempFolder.h"

namespace {

// Gives each test its own folder, view and message list. The folder is declared before the view,
// so it is destroyed after it and the view's files outlive the view.
class CmdFileViewTest : public GuiTest {
protected:
    void SetUp() override {
        view.resize(600, 400);
        view.show();
        view.OnMessageToUser = [this](const std::string& m) { messages.push_back(m); };
    }
    // The last argument of LoadFile forces a fresh read. Without it a second Load under the same
    // name would keep the old text, because index and name are unchanged. EXPECT is used since
    // ASSERT cannot return from a function with a result.
    std::string Load(const std::string& text, const std::string& name = "script.zls") {
        const std::string path = folder.WriteFile(name, text);
        EXPECT_TRUE(view.LoadFile(1, path, true));
        view.SetEnableUpdates(true);
        return path;
    }
    // Row and column count from 0. Moving right does not stop at the end of a line, so a column
    // past it would land on the next row. The cursor must be handed back with setTextCursor, as
    // changing it alone does not move the editor's caret.
    void CaretTo(int row, int column = 0) {
        QTextCursor cursor(view.Editor()->document()->findBlockByNumber(row));
        cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column);
        view.Editor()->setTextCursor(cursor);
    }
    QString Text() const { return view.Editor()->toPlainText(); }

    TempFolder folder;
    TCMDFileView view;
    std::vector<std::string> messages;
};

TEST_F(CmdFileViewTest, RoundTripKeepsBytesAndLineEnds) {
    // Byte 0xa0 is a no-break space, which Qt's toPlainText turns into a plain blank, so a save
    // built on that call would fail here. The literal is split after it because B is a hex digit.
    for (const std::string& bytes : {std::string("PRINT \"gr\xfc\xdf\"\r\n\tA\xa0" "B \xff\r\n\r\nEND\r\n"),
                                     std::string("unix\nline ends\n"), std::string("no final\r\nline end")}) {
        const std::string path = Load(bytes);
        EXPECT_FALSE(view.GetModified());
        ASSERT_TRUE(view.SaveFile());
        EXPECT_EQ(ReadWholeFile(path), bytes);
    }
    EXPECT_TRUE(messages.empty());

    // An edit keeps the file's own line ends.
    const std::string path = Load("a\nb\n");
    CaretTo(1, 1);
    // The typed character must leave as the single byte 0xe9, and the file must keep its bare line
    // feeds.
    QTest::sendKeyEvent(QTest::Click, view.Editor(), Qt::Key_Eacute, QString(QChar(0xe9)), Qt::NoModifier);
    EXPECT_TRUE(view.GetModified());
    ASSERT_TRUE(view.SaveFile());
    EXPECT_FALSE(view.GetModified());
    EXPECT_EQ(ReadWholeFile(path), "a\nb\xe9\n");
}

TEST_F(CmdFileViewTest, LoadChecksAreReportedAndSameFileIsNotReloaded) {
    // The second line is one byte over the limit and is reported because a line feed ends it. The
    // third has no line feed, yet its illegal byte is still found.
    const std::string path = Load(std::string("ok\x01\n") + std::string(256, 'x') + "\nz\x1b", "check.cmd");
    EXPECT_EQ(messages, (std::vector<std::string>{"FILE : Line 00001 : WARNING : Illegal character '0x1' discarded",
                                                  "FILE : Line 00002 : ERROR : Length of line exceeds 255 character limit",
                                                  "FILE : Line 00003 : WARNING : Illegal character '0x1b' discarded"}));
    EXPECT_EQ(view.Attributes().Count(), 3);
    EXPECT_EQ(view.Editor()->document()->firstBlock().text(), "ok");

    QTest::keyClicks(view.Editor(), "typed");
    EXPECT_TRUE(view.LoadFile(1, path, false));  // same index and name: untouched
    EXPECT_TRUE(Text().contains("typed"));

    messages.clear();
    // A failed load still replaces what was there: the typed, unsaved text is gone and the editor
    // is left empty and writable.
    EXPECT_FALSE(view.LoadFile(2, folder / "missing.cmd", false));
    EXPECT_EQ(messages, (std::vector<std::string>{"FILE : Line 00001 : ERROR : File " + folder / "missing.cmd" + " not found"}));
    EXPECT_EQ(Text(), "");
    EXPECT_FALSE(view.GetReadOnly());
}

// A file that is no regular file (it could be endless, or block the open
// until a writer comes) or that is over the limit is refused before it is
// read; a file at the limit loads.
TEST_F(CmdFileViewTest, FilesThatAreNotRegularOrTooLargeAreRefusedUnread) {
    view.SetMaxFileKb(1);
    const std::string fifo = folder / "pipe.cmd";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // With the limit at 1 KB, 1024 bytes pass and 1025 do not. The file is a single line far over
    // 255 characters, but without a line feed its length is not reported, so the message list can
    // be expected empty below.
    const std::string limit = folder.WriteFile("limit.cmd", std::string(1024, 'a'));
    const std::string over = folder.WriteFile("over.cmd", std::string(1025, 'a'));
    const std::string notRegular = " is not a regular file";
    const std::string tooLarge = " is larger than the script file limit of 1 KB (maxscriptfilekb)";
    const struct {
        std::string path, finding;
    } refused[] = {
        {"/dev/zero", notRegular},
        {folder.Path(), notRegular},
        {fifo, notRegular},
        {over, tooLarge},
    };
    for (const auto& file : refused) {
        // Cleared for each case, so each refusal must give exactly one finding.
        messages.clear();
        EXPECT_FALSE(view.LoadFile(1, file.path, true)) << file.path;
        EXPECT_EQ(messages, std::vector<std::string>{"FILE : Line 00001 : ERROR : File " + file.path + file.finding});
        EXPECT_EQ(Text(), "");
    }
    messages.clear();
    EXPECT_TRUE(view.LoadFile(1, limit, true));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Text().size(), 1024);
}

TEST_F(CmdFileViewTest, MarksFollowInsertedAndDeletedLines) {
    Load("l1\nl2\nl3\nl4\nl5\nl6\n");
    view.SetBreakpoint(2, true);
    view.SetCompilerError(6, true);
    view.SetBreakpoint(9, true);  // outside the text: ignored
    EXPECT_TRUE(view.Attributes().Has(1, kBreakpoint));

    // Enter at the start of line 2 moves its mark down with it.
    CaretTo(1);
    // The text now has seven rows: l2 goes from row 1 to row 2 and l6 from row 5 to row 6.
    QTest::keyClick(view.Editor(), Qt::Key_Return);
    EXPECT_EQ(view.Editor()->document()->findBlockByNumber(2).text(), "l2");
    EXPECT_FALSE(view.Attributes().Has(1, kBreakpoint));
    EXPECT_TRUE(view.Attributes().Has(2, kBreakpoint));
    EXPECT_TRUE(view.Attributes().Has(6, kCompilerError));

    // Deleting two lines below the breakpoint (l3 and l4) keeps it; the error
    // moves up with l6.
    QTextCursor cursor(view.Editor()->document()->findBlockByNumber(3));
    // KeepAnchor leaves the anchor at the start of row 3, so the selection covers l3 and l4 with
    // their line ends. Deleting it takes seven rows to five, and l6 goes from row 6 to row 4.
    cursor.setPosition(view.Editor()->document()->findBlockByNumber(5).position(), QTextCursor::KeepAnchor);
    view.Editor()->setTextCursor(cursor);
    QTest::keyClick(view.Editor(), Qt::Key_Delete);
    EXPECT_EQ(view.Editor()->document()->findBlockByNumber(3).text(), "l5");
    EXPECT_TRUE(view.Attributes().Has(2, kBreakpoint));
    EXPECT_TRUE(view.Attributes().Has(4, kCompilerError));
    EXPECT_EQ(view.Attributes().Count(), 5);
}

TEST_F(CmdFileViewTest, CurrentRowClampsAndShowsInTheStatus) {
    Load("a\nb\nc\n");
    view.SetCurrentRow(2, true);
    EXPECT_EQ(view.CurrentRow(), 1);
    EXPECT_EQ(view.StatusText(), "2 of 3");
    EXPECT_EQ(view.Editor()->textCursor().blockNumber(), 1);
    view.SetCurrentRow(99, false);
    EXPECT_EQ(view.CurrentRow(), 2);
    view.SetCurrentRow(0, false);
    EXPECT_EQ(view.CurrentRow(), -1);
    EXPECT_EQ(view.StatusText(), "0 of 3");
}

TEST_F(CmdFileViewTest, GutterClicksAskTheOwner) {
    Load("a\nb\nc\n");
    const int rowHeight = int(view.Editor()->document()->documentLayout()->blockBoundingRect(
                                  view.Editor()->document()->firstBlock()).height());
    const int y = rowHeight + rowHeight / 2 + view.Editor()->contentOffset().y();
    const int breakpointX = view.Gutter()->width() - 3 - 10 - 10 - 16 - 8;
    const int currentX = view.Gutter()->width() - 3 - 5;
    ASSERT_EQ(view.GutterColumnAt(breakpointX), 1);
    ASSERT_EQ(view.GutterColumnAt(currentX), 4);

    // No handler: nothing asked, nothing changed.
    QTest::mouseClick(view.Gutter(), Qt::LeftButton, {}, QPoint(breakpointX, y));
    EXPECT_FALSE(view.Attributes().Has(1, kBreakpoint));

    std::vector<std::tuple<int, int, bool>> asked;
    bool allow = false;
    // The view makes the change only if the handler sets confirm. The handler holds allow by
    // reference, so changing it later alters the next answer.
    view.OnAttrChange = [&](TCMDFileView*, int line, int attr, bool value, bool& confirm) {
        asked.emplace_back(line, attr, value);
        confirm = allow;
    };
    QTest::mouseClick(view.Gutter(), Qt::LeftButton, {}, QPoint(breakpointX, y));
    EXPECT_FALSE(view.Attributes().Has(1, kBreakpoint));
    allow = true;
    // The refused click left no mark, so this one asks to set the breakpoint again, with true and
    // not false.
    QTest::mouseClick(view.Gutter(), Qt::LeftButton, {}, QPoint(breakpointX, y));
    EXPECT_TRUE(view.Attributes().Has(1, kBreakpoint));
    QTest::mouseClick(view.Gutter(), Qt::LeftButton, {}, QPoint(currentX, y));
    EXPECT_EQ(view.CurrentRow(), 1);
    EXPECT_FALSE(view.Executing());
    EXPECT_EQ(asked, (std::vector<std::tuple<int, int, bool>>{{2, 0, true}, {2, 0, true}, {2, 3, true}}));
}

TEST_F(CmdFileViewTest, FindReplaceAndReplaceAll) {
    Load("SEND x\nsend y\nsendall\nSEND z\n");
    platform::FindReplaceDialog* dialog = view.FindDialog();
    view.ReplaceClick();
    dialog->SetFindWhat("send");
    dialog->SetReplaceWith("PUT");
    // The first option is match case, the second whole words. With false and true, send finds SEND
    // but passes over sendall.
    dialog->SetOptions({false, true});
    // The buttons are looked up by object name; findChild gives null if a name changes.
    QTest::mouseClick(dialog->findChild<QPushButton*>("findNext"), Qt::LeftButton);
    EXPECT_EQ(view.Editor()->textCursor().selectedText(), "SEND");
    EXPECT_EQ(view.Editor()->textCursor().selectionStart(), 0);
    // Replaces the selected match and goes straight on to select the next one.
    QTest::mouseClick(dialog->findChild<QPushButton*>("replace"), Qt::LeftButton);
    EXPECT_EQ(Text(), "PUT x\nsend y\nsendall\nSEND z");
    EXPECT_EQ(view.Editor()->textCursor().selectedText(), "send");  // the next match
    QTest::mouseClick(dialog->findChild<QPushButton*>("replaceAll"), Qt::LeftButton);
    EXPECT_EQ(Text(), "PUT x\nPUT y\nsendall\nPUT z");  // whole words only

    dialog->SetOptions({true, false});
    dialog->SetFindWhat("sendall");
    // Puts the caret ahead of sendall again, as the search goes on from the caret.
    view.Editor()->moveCursor(QTextCursor::Start);
    QTest::mouseClick(dialog->findChild<QPushButton*>("findNext"), Qt::LeftButton);
    EXPECT_EQ(view.Editor()->textCursor().selectedText(), "sendall");
    dialog->SetFindWhat("nowhere");
    QTest::mouseClick(dialog->findChild<QPushButton*>("findNext"), Qt::LeftButton);
    EXPECT_EQ(view.Editor()->textCursor().selectedText(), "sendall");  // no match: silent

    // The menu's Ctrl+F opens the dialog with the selection as the text.
    dialog->hide();
    QTest::keyClick(view.Editor(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->FindWhat(), "sendall");
    EXPECT_EQ(dialog->CurrentMode(), platform::FindReplaceDialog::Mode::Find);
    dialog->hide();
}

TEST_F(CmdFileViewTest, UnnamedModifiedEditorIsNotClosedWhenTheSaveIsCancelled) {
    // Leaves the editor without a file name, so closing it with changes has to ask for one.
    view.Clear();
    QTest::keyClicks(view.Editor(), "precious work");
    {
        // The inner block ends this answerer before the next one is set up. One dialog seen means
        // the file dialog came with no question before it.
        DialogAnswerer answers({DialogAnswerer::Cancel()});
        EXPECT_FALSE(view.Close(true));  // the save dialog comes whatever the flag
        EXPECT_EQ(answers.Seen().size(), 1u);
    }
    EXPECT_EQ(Text(), "precious work");
    EXPECT_TRUE(view.GetModified());

    // Saved under the name typed, with the default extension.
    DialogAnswerer answers({DialogAnswerer::ChooseFile(QString::fromStdString(folder / "work"))});
    EXPECT_TRUE(view.Close(false));
    // Text that never came from a file is saved with \r\n and a final line end.
    EXPECT_EQ(ReadWholeFile(folder / "work.cmd"), "precious work\r\n");
    EXPECT_EQ(Text(), "");
}

TEST_F(CmdFileViewTest, FailedSaveIsReportedAndKeepsTheText) {
    const std::string path = Load("x\n", "sub/fail.cmd");
    QTest::keyClicks(view.Editor(), "y");
    // The file's folder becomes a plain file: no write can succeed there.
    std::filesystem::remove_all(folder / "sub");
    // This stops the write for every user, where permission bits would not stop root.
    folder.WriteFile("sub", "not a folder");
    {
        DialogAnswerer answers({DialogAnswerer::Click(QMessageBox::Ok)});
        // With true, Close saves a named file without asking, so the failure box is the only
        // dialog. Close returns false and the text stays marked as modified, so the next Close
        // tries again.
        EXPECT_FALSE(view.Close(true));
        EXPECT_EQ(answers.Seen(), (std::vector<QString>{"Save Failed"}));
    }
    EXPECT_TRUE(view.GetModified());
    EXPECT_EQ(Text(), "yx");
    std::filesystem::remove(folder / "sub");
    // Puts the old content back, so that finding it unchanged after the No below shows that
    // nothing was saved.
    folder.WriteFile("sub/fail.cmd", "x\n");

    // Asked by name: No discards, a box closed without an answer keeps all.
    {
        DialogAnswerer answers({DialogAnswerer::Cancel()});
        EXPECT_FALSE(view.Close(false));
        EXPECT_EQ(answers.Texts(), (std::vector<QString>{QString::fromStdString("Save changes to file " + path + "?")}));
    }
    EXPECT_EQ(Text(), "yx");
    DialogAnswerer answers({DialogAnswerer::Click(QMessageBox::No)});
    EXPECT_TRUE(view.Close(false));
    EXPECT_EQ(ReadWholeFile(path), "x\n");
    EXPECT_EQ(Text(), "");
}

TEST_F(CmdFileViewTest, AutoModeRefusesEditsButCopies) {
    Load("abc\n");
    int refused = 0;
    view.OnAutoEdit = [&](TCMDFileView*) { ++refused; };
    view.SetAutoMode(true);
    QTest::keyClicks(view.Editor(), "xy");
    QTest::keyClick(view.Editor(), Qt::Key_Delete);
    // Each key press counts as one refusal: x, y and Delete.
    EXPECT_EQ(refused, 3);
    EXPECT_EQ(Text(), "abc");
    EXPECT_FALSE(view.MenuItem("&Paste")->isEnabled());

    view.Editor()->selectAll();
    // Emptied first, so that abc can only have come from the copy.
    QApplication::clipboard()->clear();
    QTest::keyClick(view.Editor(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "abc");
    QTest::keyClick(view.Editor(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Text(), "abc");
    // Pasting abc over the selected abc would leave the same text, so it is the count that shows
    // the refusal. The copy did not add to it.
    EXPECT_EQ(refused, 4);

    int escapes = 0;
    view.OnEscapeKey = [&](TCMDFileView*) { ++escapes; };
    QTest::keyClick(view.Editor(), Qt::Key_Escape);
    EXPECT_EQ(escapes, 1);
}

TEST_F(CmdFileViewTest, InsertTogglesOvertypeAndKeywordHelpComesFromTheOwner) {
    Load("x = LEF\n");
    std::vector<bool> overtype;
    view.OnOvertypeStatus = [&](bool on) { overtype.push_back(on); };
    // Column 7 is just behind LEF, and the keyword is taken from the text before the caret.
    CaretTo(0, 7);
    QTest::keyClick(view.Editor(), Qt::Key_Insert);
    EXPECT_TRUE(view.Overtype());
    EXPECT_TRUE(view.Editor()->overwriteMode());
    QTest::keyClick(view.Editor(), Qt::Key_Insert);
    EXPECT_EQ(overtype, (std::vector<bool>{true, false}));

    std::string asked;
    // On entry count is the room in items, which already has its elements, so the handler may
    // assign by index. On return count is the number filled in, and only those are shown.
    view.OnKeywordList = [&](const std::string& key, int32_t& count, std::vector<std::string>& items) {
        asked = key;
        EXPECT_EQ(count, 20);
        items[0] = "LEFT$";
        items[1] = "LEFTPAD";
        count = 2;
    };
    QTest::keyClick(view.Editor(), Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(asked, "LEF");
    EXPECT_TRUE(view.HintWindow()->isVisible());
    EXPECT_EQ(view.HintWindow()->text(), "LEFT$\nLEFTPAD");
    EXPECT_EQ(Text(), "x = LEF");  // the space was eaten
    // Typing on closes the hint.
    QTest::keyClick(view.Editor(), Qt::Key_Period);
    EXPECT_FALSE(view.HintWindow()->isVisible());
}

TEST_F(CmdFileViewTest, Screenshot) {
    Load("PROGRAM logon\r\n  INTEGER count\r\n  count = 0\r\n  SEND \"LOGON\"\r\n  WAITFOR \"PASSWORD:\"\r\n"
         "  IF count > 3\r\n    PRINT \"too many tries\"\r\n  ENDIF\r\nEND\r\n");
    view.SetBreakpoint(4, true);
    view.SetCompilerWarning(2, true);
    view.SetCompilerError(6, true);
    view.SetRuntimeError(5, true);
    view.SetCurrentRow(5, true);
    view.resize(560, 260);
    QApplication::processEvents();
    // The picture goes to the folder named in the environment, or else to the temporary one. A
    // folder given there must exist, since saving does not create it. Only the save is checked,
    // not the picture's content.
    const char* out = std::getenv("QORVANE_SCREENSHOT_DIR");
    const QString dir = out != nullptr ? QString::fromLocal8Bit(out) : QString::fromStdString(folder.Path());
    EXPECT_TRUE(view.grab().save(dir + "/script-editor.png"));
}

}  // namespace
