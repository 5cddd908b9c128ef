// The function-key pane and its dialog under the offscreen platform; the
// dialogs are answered by the test.
#include "FunctionKeys/TFunctionKeys.h"

#include "DialogAnswerer.h"
#include "GuiTestApp.h"
#include "StringGrid.h"
#include "TVelmundIniFile.h"
#include "TempFolder.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Each test gets a new pane that is already sized and shown, since CellPoint asks the grid for
// positions on screen.
class FunctionKeysTest : public GuiTest {
protected:
    void SetUp() override {
        pane.resize(700, 500);
        pane.show();
    }
    // Cell numbers count the heading row and the key-name column, while the viewport positions do
    // not, hence the minus one. Cell (2, 4) is viewport column 1, row 3. The two extra pixels put
    // the point inside the cell and not on its edge.
    QPoint CellPoint(int col, int row) const {
        platform::StringGrid* grid = pane.Grid();
        return QPoint(grid->columnViewportPosition(col - 1) + 2, grid->rowViewportPosition(row - 1) + 2);
    }
    TFunctionKeys pane;
};

TEST_F(FunctionKeysTest, DefineAsksUntilTypeAndTextAreGiven) {
    // The handler takes no key number; it works on the grid's current row, so the row is set
    // first.
    pane.Grid()->SetRow(3);
    DialogAnswerer answers;
    // The answers are queued before the handler runs and are used in order: a dialog without a
    // type, the message box that refuses it, then the dialog again.
    answers.Add([](QDialog* d) {
        auto* dialog = static_cast<TFunctionKeyDlg*>(d);
        EXPECT_TRUE(dialog->windowTitle().endsWith(" - Define Function Key Ctrl-F3"));
        dialog->Edit1->setText("ALLIP;");
        dialog->Button1->click();
    });
    answers.Add(DialogAnswerer::Click(QMessageBox::Ok));
    answers.Add([](QDialog* d) {
        auto* dialog = static_cast<TFunctionKeyDlg*>(d);
        // After the refusal the dialog comes back with the edit title and the text already typed,
        // so only the type has to be added.
        EXPECT_EQ(dialog->windowTitle(), "Edit Function Key Ctrl-F3");
        EXPECT_EQ(dialog->Edit1->text(), "ALLIP;");
        dialog->ComboBox1->setCurrentText("a");
        dialog->Edit2->setText("alarms");
        dialog->Button1->click();
    });
    pane.NewFunctionKeyHandler();
    EXPECT_EQ(answers.Texts(), (std::vector<QString>{"Key Action is a mandatory field. \nPlease enter a value."}));
    EXPECT_EQ(pane.Grid()->Cell(1, 3), "HOSTCMD");
    EXPECT_EQ(pane.Grid()->Cell(2, 3), "ALLIP;");
    EXPECT_EQ(pane.Grid()->Cell(3, 3), "alarms");
    std::string type, action;
    EXPECT_TRUE(pane.GetKey(3, type, action));
    EXPECT_EQ(pane.Grid()->Cell(0, 3), "Ctrl-F3");
}

TEST_F(FunctionKeysTest, PopupFollowsTheKeyAndCopyPasteCarriesIt) {
    pane.SetKey(2, "RUN", "/s/x.zls", "run x");
    // Row 4 is undefined and nothing has been copied yet, so defining is the one choice of these
    // three that is enabled.
    pane.ContextPopupHandler(CellPoint(1, 4));
    EXPECT_TRUE(pane.defineAction->isEnabled());
    EXPECT_FALSE(pane.modifyAction->isEnabled());
    EXPECT_FALSE(pane.pasteAction->isEnabled());
    pane.ContextPopupHandler(CellPoint(2, 2));
    EXPECT_FALSE(pane.defineAction->isEnabled());
    EXPECT_TRUE(pane.copyAction->isEnabled());
    // Opening the popup also moves the current row to the key under the pointer. The cut and paste
    // below rely on this, as they are given no row.
    EXPECT_EQ(pane.Grid()->Row(), 2);
    pane.cutAction->trigger();
    EXPECT_EQ(pane.Grid()->Cell(1, 2), "");
    pane.ContextPopupHandler(CellPoint(2, 5));
    EXPECT_TRUE(pane.pasteAction->isEnabled());
    pane.pasteAction->trigger();
    EXPECT_EQ(pane.Grid()->Cell(2, 5), "/s/x.zls");
    EXPECT_EQ(pane.Grid()->Cell(3, 5), "run x");

    pane.SelectAction(true);  // the Kavane mode shows its own texts
    EXPECT_EQ(pane.Grid()->Cell(2, 5), "");
    // The paste was made in the other mode, so only that mode's text was set. The type is common
    // to both and still shows.
    EXPECT_EQ(pane.Grid()->Cell(1, 5), "RUN");
}

TEST_F(FunctionKeysTest, BrowseOffersScriptsOnlyForRunAndKeepsTheTextWhenCancelled) {
    pane.SetKey(4, "RUN", "/s/old.zls", "old");
    pane.Grid()->SetRow(4);
    QString afterCancel;
    QStringList filters;
    bool browseOffForSend = false;
    DialogAnswerer answers;
    answers.Add([&](QDialog* d) {
        auto* dialog = static_cast<TFunctionKeyDlg*>(d);
        // An edit gets the focus only in an active window, so the dialog is made active first.
        // This is repeated after the file dialog has closed.
        QApplication::setActiveWindow(dialog);
        dialog->Edit1->setFocus();
        // This click opens the file dialog and returns only when the second answer has rejected
        // it, so the text read next is the one left after the cancel.
        dialog->Button2->click();
        afterCancel = dialog->Edit1->text();
        QApplication::setActiveWindow(dialog);
        dialog->ComboBox1->setCurrentText("SEND");
        dialog->Edit1->setFocus();
        browseOffForSend = !dialog->Button2->isEnabled();
        // The type was changed to SEND, but the dialog is left by this button, so the row must
        // keep its values.
        dialog->Button3->click();
    });
    answers.Add([&](QDialog* d) {
        filters = static_cast<QFileDialog*>(d)->nameFilters();
        d->reject();
    });
    pane.ModifyFunctionKeyHandler();
    EXPECT_EQ(filters.size(), 5);
    EXPECT_EQ(afterCancel, "/s/old.zls");
    EXPECT_TRUE(browseOffForSend);
    EXPECT_EQ(pane.Grid()->Cell(2, 4), "/s/old.zls");  // cancelled: unchanged
}

TEST_F(FunctionKeysTest, SettingsAreReadIntoTheGrid) {
    TempFolder folder;
    platform::TVelmundIniFile ini(folder.WriteFile("s.ini", "[FUNCTIONKEYS]\nctrl-f1_type=SEND\nctrl-f1_action=abc\n"
                                                            "ctrl-f1_kaaction=def\nctrl-f1_description=d1\n"));
    // The folder holds only the settings file and no scripts folders, and key 9 is not in the
    // settings, so its default description appears.
    pane.SetExeHome(folder.Path());
    pane.ReadFromINIFile(ini);
    // Both texts were read in one go; switching the mode refreshes the grid without another read.
    pane.SelectAction(false);
    EXPECT_EQ(pane.Grid()->Cell(2, 1), "abc");
    EXPECT_EQ(pane.Grid()->Cell(3, 9), "Connect to host");
    pane.SelectAction(true);
    EXPECT_EQ(pane.Grid()->Cell(2, 1), "def");
}

}  // namespace
