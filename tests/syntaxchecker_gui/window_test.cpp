// The checker's window driven as an operator would: name a file, check it,
// read the messages, jump to a line, edit, save, drop files, answer the
// save question.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QUrl>

#include <filesystem>

#include "DialogAnswerer.h"
#include "FifoGuard.h"
#include "GuiTestApp.h"
#include "TForm1.h"
#include "TdlgSaveChanges.h"
#include "TempFolder.h"

using kasyntax::TForm1;
using kasyntax::TdlgSaveChanges;

namespace {

// Drives the checker's real window with clicks, keys and drops, and reads the results back from
// its widgets and from the files on disk. Each test gets a new, visible window and a temporary
// folder of its own; most of them write a file and hand it to CheckFile, which fills the name
// field and clicks the check button. Dialogs block until they are closed, so a DialogAnswerer must
// exist before the step that opens one, with its answers in the order the dialogs appear.
class CheckerWindow : public GuiTest {
protected:
    void SetUp() override {
        form_ = std::make_unique<TForm1>();
        form_->show();
    }
    void TearDown() override {
        // Clears the mark of unsaved changes before the window goes, so text that a test edited
        // leaves nothing to ask about.
        form_->RichEdit1->document()->setModified(false);
        form_.reset();
    }

    QString Write(const std::string& name, const std::string& text) {
        return QString::fromStdString(folder_.WriteFile(name, text));
    }
    // An empty message box gives a list with one empty string, not an empty list, so a test for no
    // messages has to look at the text itself.
    QStringList Messages() const { return form_->Memo2->toPlainText().split('\n'); }
    // Takes line numbers from 1, while blocks count from 0. The colour is that of the first piece
    // of text in the line, so the line must exist and must not be empty.
    QColor LineColour(int line) const {
        const QTextBlock block = form_->RichEdit1->document()->findBlockByNumber(line - 1);
        return block.begin().fragment().charFormat().foreground().color();
    }
    // Goes through the button rather than calling the check directly, so the question about
    // unsaved changes comes up here just as it does for an operator.
    void CheckFile(const QString& path) {
        form_->Edit1->setText(path);
        QTest::mouseClick(form_->Check1, Qt::LeftButton);
    }
    // A dialog of the given type answered by a function that sees it.
    template <typename Dialog>
    static DialogAnswerer::Answer On(std::function<void(Dialog*)> answer) {
        // The answer is copied into the returned function because that function runs after On has
        // returned. A dialog of another type is left unanswered by it.
        return [answer](QDialog* d) {
            if (auto* dialog = qobject_cast<Dialog*>(d)) answer(dialog);
        };
    }

    // Declared before the window and so destroyed after it; the files outlast the window that uses
    // them.
    TempFolder folder_;
    std::unique_ptr<TForm1> form_;
};

TEST_F(CheckerWindow, StartsEmptyInTheInterpreterMode) {
    EXPECT_EQ(form_->windowTitle(), "Kavane Command File Syntax Checker - 1.1 Beta Version");
    EXPECT_EQ(form_->size(), QSize(800, 600));
    EXPECT_EQ(form_->statusBar()->currentMessage(), "No file selected");
    EXPECT_TRUE(form_->Kavane700->isChecked());
    EXPECT_EQ(form_->Checker().checkmode, 2);
    for (QCheckBox* box : {form_->CheckBox1, form_->CheckBox2, form_->CheckBox3, form_->CheckBox5})
        EXPECT_FALSE(box->isChecked());
    // Choosing one mode has to release the other in the menu as well as change the checker's mode
    // from 2 to 1.
    form_->Kavane621GAR1->trigger();
    EXPECT_EQ(form_->Checker().checkmode, 1);
    EXPECT_FALSE(form_->Kavane700->isChecked());
}

TEST_F(CheckerWindow, CheckListsMessagesAndColoursTheirLines) {
    const QString file = Write("a.cmd", "@stop\r\n@stop now\r\n@label never\r\nALLIP;\r\n");
    form_->CheckBox3->setChecked(true);
    CheckFile(file);
    EXPECT_EQ(Messages(), (QStringList{"Checking " + file, "Line 00002 : ERROR       : End of line expected",
                                       "Line 00003 : Warning     : Label NEVER never explicitly referenced",
                                       "Syntax check finished : 1 Errors, 1 Warnings"}));
    EXPECT_EQ(form_->statusBar()->currentMessage(), "Syntax check finished : 1 Errors, 1 Warnings");
    // The editor holds neither the CRs nor a line after the last line end, which is why four lines
    // are numbered and not five.
    EXPECT_EQ(form_->RichEdit1->toPlainText(), "@stop\n@stop now\n@label never\nALLIP;");
    EXPECT_EQ(LineColour(1), QColor(Qt::black));
    EXPECT_EQ(LineColour(2), QColor(255, 0, 0));
    EXPECT_EQ(LineColour(3), QColor(0, 0, 255));
    EXPECT_TRUE(form_->Ready());
    // Loading and colouring must not count as an edit, or the second check below would stop at the
    // save question.
    EXPECT_FALSE(form_->RichEdit1->document()->isModified());
    EXPECT_EQ(form_->Memo1->toPlainText(), "00001\n00002\n00003\n00004");

    // Without "Display Warnings" the summary still counts the hidden one.
    form_->CheckBox3->setChecked(false);
    // Checking again also resets the colours: the line that was blue is black once its warning is
    // hidden.
    CheckFile(file);
    EXPECT_EQ(Messages(), (QStringList{"Checking " + file, "Line 00002 : ERROR       : End of line expected",
                                       "Syntax check finished : 1 Errors, 1 Warnings"}));
    EXPECT_EQ(LineColour(3), QColor(Qt::black));
}

TEST_F(CheckerWindow, WarningOptionsGoTogether) {
    // The two boxes are tied in both directions: switching CheckBox1 on brings CheckBox3 with it,
    // and switching CheckBox3 off takes CheckBox1 away, so neither step leaves CheckBox1 on alone.
    form_->CheckBox1->setChecked(true);
    EXPECT_TRUE(form_->CheckBox3->isChecked());
    form_->CheckBox3->setChecked(false);
    EXPECT_FALSE(form_->CheckBox1->isChecked());
    form_->CheckBox5->setChecked(true);
    EXPECT_TRUE(form_->Checker().convertcaret);
}

TEST_F(CheckerWindow, JumpsToTheLineOfAMessage) {
    std::string text;
    for (int line = 1; line <= 120; ++line) text += line == 40 || line == 70 ? "@stop x\n" : "@stop\n";
    CheckFile(Write("long.cmd", text));
    // The editor opens at the line of the first message.
    EXPECT_EQ(form_->FirstVisibleLine(), 40);
    EXPECT_TRUE(form_->Memo1->toPlainText().startsWith("00040\n00041"));

    // Enter on the second message's line.
    QTextCursor caret(form_->Memo2->document()->findBlockByNumber(2));
    form_->Memo2->setTextCursor(caret);
    form_->Memo2->setFocus();
    QTest::keyClick(form_->Memo2, Qt::Key_Return);
    EXPECT_EQ(form_->FirstVisibleLine(), 70);
    EXPECT_TRUE(form_->Memo1->toPlainText().startsWith("00070"));

    // A double click on the first message's line.
    const QRect first = form_->Memo2->cursorRect(QTextCursor(form_->Memo2->document()->findBlockByNumber(1)));
    // The click goes to the viewport, since cursorRect gives its position in viewport coordinates
    // and that is the widget that receives the mouse.
    QTest::mouseDClick(form_->Memo2->viewport(), Qt::LeftButton, {}, first.center());
    // Lets events that the double click has posted run before the editor's position is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(form_->FirstVisibleLine(), 40);
    // The summary line names no line: the editor stays.
    QTextCursor summary(form_->Memo2->document()->findBlockByNumber(3));
    form_->Memo2->setTextCursor(summary);
    form_->JumpToMessageLine();
    EXPECT_EQ(form_->FirstVisibleLine(), 40);
}

TEST_F(CheckerWindow, CheckWithoutMessagesShowsTheFirstLine) {
    std::string text;
    for (int line = 1; line <= 80; ++line) text += "@stop\n";
    const QString file = Write("clean.cmd", text);
    CheckFile(file);
    form_->ScrollEditorToLine(50);
    CheckFile(file);
    EXPECT_EQ(form_->FirstVisibleLine(), 1);
    // Just the heading and the summary.
    EXPECT_EQ(Messages().size(), 2);
}

TEST_F(CheckerWindow, SavesTheEditedTextWithItsLineEnds) {
    const QString file = Write("edit.cmd", "@stop\r\n@quit\r\n");
    CheckFile(file);
    form_->RichEdit1->moveCursor(QTextCursor::End);
    QTest::keyClick(form_->RichEdit1, Qt::Key_Return);
    QTest::keyClicks(form_->RichEdit1, "@pause");
    EXPECT_TRUE(form_->RichEdit1->document()->isModified());
    EXPECT_TRUE(form_->SaveFile());
    // The file came with CR LF, so the new line is saved with it too, and the last line gets a
    // line end although the editor shows none after "@pause".
    EXPECT_EQ(ReadWholeFile(file.toStdString()), "@stop\r\n@quit\r\n@pause\r\n");
    EXPECT_EQ(form_->statusBar()->currentMessage(), "Saved " + file);
    EXPECT_FALSE(form_->RichEdit1->document()->isModified());

    // Bytes above 127 survive the editor.
    const QString latin = Write("latin.cmd", "@send(\"\xe9\xff\")\n");
    CheckFile(latin);
    // Nothing is typed here, so the text is marked as changed by hand.
    form_->RichEdit1->document()->setModified(true);
    EXPECT_TRUE(form_->SaveFile());
    EXPECT_EQ(ReadWholeFile(latin.toStdString()), "@send(\"\xe9\xff\")\n");
}

TEST_F(CheckerWindow, SaveWithoutANameAsksForOneStartingAtNoname) {
    form_->RichEdit1->setPlainText("@stop");
    const QString target = QString::fromStdString(folder_ / "new.cmd");
    QString offered;
    // The suggested name is read while the dialog is open and before another file is selected,
    // which would replace it.
    DialogAnswerer answers({On<QFileDialog>([&](QFileDialog* d) {
        offered = d->selectedFiles().value(0);
        d->selectFile(target);
        // QFileDialog makes accept protected; through the base class it is public, and being
        // virtual it still runs the file dialog's own version.
        static_cast<QDialog*>(d)->accept();
    })});
    EXPECT_TRUE(form_->SaveFile());
    EXPECT_EQ(answers.Seen(), std::vector<QString>{"Save As"});
    EXPECT_TRUE(offered.endsWith("/noname.cmd")) << offered.toStdString();
    // The text never came from a file, so there are no line ends to keep, and it is written with
    // CR LF.
    EXPECT_EQ(ReadWholeFile(target.toStdString()), "@stop\r\n");
    EXPECT_EQ(form_->Edit1->text(), target);
    EXPECT_EQ(form_->statusBar()->currentMessage(), "Saved as " + target);
}

TEST_F(CheckerWindow, UnsavedChangesAreAskedAbout) {
    const QString file = Write("ask.cmd", "@stop\n");
    CheckFile(file);
    form_->RichEdit1->insertPlainText("x");

    // Cancel, and closing the question, keep the changes and check nothing.
    {
        // Two answers for the two clicks below, used in order. The block ends this answerer before
        // the next one is set up.
        DialogAnswerer answers({On<TdlgSaveChanges>([](TdlgSaveChanges* d) { d->CancelButton()->click(); }),
                                On<TdlgSaveChanges>([](TdlgSaveChanges* d) { d->close(); })});
        QTest::mouseClick(form_->Check1, Qt::LeftButton);
        QTest::mouseClick(form_->Check1, Qt::LeftButton);
        EXPECT_EQ(answers.Seen(), (std::vector<QString>{"Save Changes ?", "Save Changes ?"}));
        EXPECT_TRUE(form_->RichEdit1->document()->isModified());
        EXPECT_EQ(ReadWholeFile(file.toStdString()), "@stop\n");
    }
    // Discard checks the file as it is on disk.
    {
        DialogAnswerer answers({On<TdlgSaveChanges>([](TdlgSaveChanges* d) { d->DiscardButton()->click(); })});
        QTest::mouseClick(form_->Check1, Qt::LeftButton);
        // The inserted "x" is gone because the text was read from disk again, where the file still
        // holds its first content.
        EXPECT_EQ(form_->RichEdit1->toPlainText(), "@stop");
        EXPECT_FALSE(form_->RichEdit1->document()->isModified());
    }
    // Save writes the change, then checks it.
    form_->RichEdit1->moveCursor(QTextCursor::End);
    form_->RichEdit1->insertPlainText(" now");
    {
        DialogAnswerer answers({On<TdlgSaveChanges>([](TdlgSaveChanges* d) { d->SaveButton()->click(); })});
        QTest::mouseClick(form_->Check1, Qt::LeftButton);
        EXPECT_EQ(ReadWholeFile(file.toStdString()), "@stop now\n");
        // The error exists only in the changed text, which shows that the save came before the
        // check.
        EXPECT_EQ(Messages().value(1), "Line 00001 : ERROR       : End of line expected");
    }
}

TEST_F(CheckerWindow, DroppedFileIsCheckedAtOnce) {
    CheckFile(Write("first.cmd", "@stop\n"));
    form_->RichEdit1->insertPlainText("unsaved ");
    const QString dropped = Write("dropped.cmd", "@quit\n@quit x\n");
    // Has no answers to give: it is here to record any dialog, and the test expects none despite
    // the unsaved text.
    DialogAnswerer answers;
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(dropped)});
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Straight to the window, as the platform's drag manager hands it over.
    static_cast<QObject*>(form_.get())->event(&drop);
    EXPECT_TRUE(answers.Seen().empty());
    EXPECT_EQ(form_->Edit1->text(), dropped);
    EXPECT_EQ(form_->RichEdit1->toPlainText(), "@quit\n@quit x");
    EXPECT_EQ(Messages().value(1), "Line 00002 : ERROR       : End of line expected");
}

TEST_F(CheckerWindow, CancelledExitKeepsTheWindowOpen) {
    CheckFile(Write("keep.cmd", "@stop\n"));
    form_->RichEdit1->insertPlainText("x");
    DialogAnswerer answers({On<TdlgSaveChanges>([](TdlgSaveChanges* d) { d->CancelButton()->click(); })});
    // close returns false when the window refuses the close event, which is what Cancel has to
    // cause.
    EXPECT_FALSE(form_->close());
    EXPECT_TRUE(form_->isVisible());
    EXPECT_TRUE(form_->acceptDrops());
}

// The box names the file and says why it was not read.
TEST_F(CheckerWindow, FileThatCannotBeReadIsReportedAndNotChecked) {
    // Opening a FIFO for reading can block until something opens it for writing, so its type has
    // to be noticed before an ordinary read is tried.
    FifoGuard fifo(folder_ / "fifo.cmd");
    std::filesystem::create_directory(folder_ / "folder.cmd");
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {folder_ / "missing.cmd", ": No such file or directory."},
        {fifo.Path(), ": it is not a regular file."},
        {folder_ / "folder.cmd", ": it is not a regular file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A new answerer for each path, so that the count below is the number of boxes for this
        // path alone.
        DialogAnswerer answers({DialogAnswerer::Click(QMessageBox::Ok)});
        CheckFile(QString::fromStdString(c.path));
        ASSERT_EQ(answers.Texts().size(), 1u);
        EXPECT_EQ(answers.Texts()[0].toStdString(), "Cannot open file \"" + c.path + "\"" + c.reason);
        // Not even the "Checking" heading appears, and the window does not count as ready, so a
        // failed read cannot pass for a check without messages.
        EXPECT_TRUE(form_->Memo2->toPlainText().isEmpty());
        EXPECT_FALSE(form_->Ready());
    }
}

TEST(MessageLineNumber, ReadsTheNumberAfterLine) {
    // Leading zeros are dropped, so 00042 gives 42. Lines count from 1, which leaves 0 free to
    // mean that the text names no line, as for the heading, the summary and an empty text.
    EXPECT_EQ(kasyntax::MessageLineNumber("Line 00042 : ERROR       : x"), 42);
    EXPECT_EQ(kasyntax::MessageLineNumber("Checking /tmp/a.cmd"), 0);
    EXPECT_EQ(kasyntax::MessageLineNumber("Syntax check finished : 0 Errors, 0 Warnings"), 0);
    EXPECT_EQ(kasyntax::MessageLineNumber(""), 0);
}

}  // namespace
