// The watch pane under the offscreen platform: rows by type, watching an
// array cell through the index dialog, handing a typed value back.
#include "VariableWatch/TVariableWatch.h"

#include "DialogAnswerer.h"
#include "GuiTestApp.h"

#include <QAction>
#include <QInputDialog>
#include <QPushButton>

namespace {

// Fills the watch pane with variables, watches and changes them, and reads the result back from
// its cells, addressed as column then row with the titles in row 0. The pane does not read the
// variables itself: the tests pass addresses of local ints as references, and the callbacks supply
// array bounds, cell values and the verdict on a new value. Dialogs open in the middle of a call,
// so their answers are queued before the call that raises them.
class VariableWatchTest : public GuiTest {
protected:
    void SetUp() override {
        pane.resize(600, 300);
        pane.show();
    }
    TVariableWatch pane;
};

TEST_F(VariableWatchTest, RowsShowTheVariablesAndTheWatchedOnesFirst) {
    int a = 0, b = 0;
    // The pane shows the name in upper case and the file without its folder.
    pane.AddVariable("count", 1, "/s/main.zls", 12, 0, &a);
    pane.AddVariable("name", 1, "plain.zls", 3, 0, &b);
    pane.DisplayRows(1, 2);
    // Two variables and the title row.
    EXPECT_EQ(pane.RowCount(), 3);
    EXPECT_EQ(pane.Cell(1, 1), "COUNT");
    EXPECT_EQ(pane.Cell(2, 1), "main.zls");
    EXPECT_EQ(pane.Cell(3, 1), "12");
    EXPECT_EQ(pane.Cell(2, 2), "plain.zls");

    // A watched variable moves in front of the others, and the call returns its new position. NAME
    // is now 1 and COUNT 2, so the calls below must use the new numbers.
    EXPECT_EQ(pane.EnableWatch(2), 1);
    EXPECT_EQ(pane.Cell(0, 1), "W");
    EXPECT_EQ(pane.Cell(1, 1), "NAME");
    pane.GetWatchVariable(1)->SetValue("'ALLIP'");
    EXPECT_EQ(pane.Cell(4, 1), "'ALLIP'");
    pane.GetListVariable(2)->SetValue("5");  // not watched: not shown
    EXPECT_EQ(pane.Cell(4, 2), "");

    pane.ToggleRow(1);  // double-click on a watched row unwatches it
    EXPECT_EQ(pane.GetWatchVariableCount(), 0);
    pane.ToggleRow(0);  // the title row: nothing
    EXPECT_EQ(pane.GetWatchVariableCount(), 0);

    // Ownership passes to the caller, and InsertRow takes it back by the move; in between the pane
    // has one row less.
    std::unique_ptr<TWatchVar> removed = pane.RemoveRow(1);
    ASSERT_TRUE(removed);
    EXPECT_EQ(pane.RowCount(), 2);
    pane.InsertRow(std::move(removed));
    // Both variables were added with index 1, so only the title row is left.
    pane.ClearVarsWithIndex(1);
    EXPECT_EQ(pane.RowCount(), 1);
}

TEST_F(VariableWatchTest, ArrayCellIsWatchedThroughTheIndexDialog) {
    int array = 0, cell = 0;
    pane.AddVariable("grid", 2, "/s/main.zls", 7, 2, &array);
    // The pane asks for the bounds of both dimensions at once, one array element for each: 1 to 10
    // and 0 to 4.
    pane.OnArrayDimRequest = [&](TVariableWatch*, const void* ref, long* lower, long* upper) {
        EXPECT_EQ(ref, &array);
        lower[0] = 1, upper[0] = 10, lower[1] = 0, upper[1] = 4;
    };
    std::vector<int> asked;
    pane.OnArrayWatchRequest = [&](TVariableWatch*, const void*, const int* indices, std::string& name,
                                   const void*& cellRef, std::string& value, bool& valid) {
        // The indices are copied here so that they can be checked after WatchVariable has
        // returned.
        asked = {indices[0], indices[1]};
        EXPECT_EQ(name, "GRID[1][3]");
        cellRef = &cell;
        value = "42";
        valid = true;
    };
    DialogAnswerer answers;
    // Column 2 of the grid shows the upper bound and column 3 takes the index. The x is no integer
    // and 11 is above 10, so each brings a message and another try; 1 and 3 are within bounds and
    // close the dialog.
    answers.Add([](QDialog* d) {
        auto* dialog = static_cast<TWatchArrayVarDialog*>(d);
        EXPECT_EQ(dialog->grid->Cell(2, 1), "10");
        dialog->grid->SetCell(3, 1, "x");
        dialog->okButton->click();  // the integer message keeps the dialog open
        dialog->grid->SetCell(3, 1, "11");
        dialog->okButton->click();
        dialog->grid->SetCell(3, 1, "1");
        dialog->grid->SetCell(3, 2, "3");
        dialog->okButton->click();
    });
    // These two answer the message boxes that open while the function above is still running, one
    // for each refused entry.
    answers.Add(DialogAnswerer::Click(QMessageBox::Ok));
    answers.Add(DialogAnswerer::Click(QMessageBox::Ok));
    pane.WatchVariable(1);
    EXPECT_EQ(answers.Texts(), (std::vector<QString>{
                                   "Arrays may only be indexed by integers.\nPlease enter integers for the requested dimensions.",
                                   "Element entered outside bounds for Index: 1"}));
    EXPECT_EQ(asked, (std::vector<int>{1, 3}));
    ASSERT_EQ(pane.GetWatchVariableCount(), 1);
    EXPECT_EQ(pane.Cell(1, 1), "GRID[1][3]");
    EXPECT_EQ(pane.Cell(4, 1), "42");
    // The watched entry refers to the cell that the callback supplied, not to the array.
    EXPECT_EQ(pane.GetWatchVariable(1)->Reference(), &cell);
    EXPECT_EQ(pane.GetListVariable(2)->Name(), "GRID");  // the array itself stays listed
}

TEST_F(VariableWatchTest, ArrayCellOutOfBoundsForTheEngineIsReported) {
    pane.AddVariable("grid", 2, "m.zls", 7, 1, nullptr);
    DialogAnswerer answers({[](QDialog* d) { static_cast<TWatchArrayVarDialog*>(d)->okButton->click(); },
                            DialogAnswerer::Click(QMessageBox::Ok)});
    pane.WatchVariable(1);  // no OnArrayWatchRequest: every cell is out of bounds
    EXPECT_EQ(answers.Texts(), (std::vector<QString>{
                                   "Cell indices are out of bounds.\nPlease try again with indices\nthat are within the array bounds."}));
    EXPECT_EQ(pane.GetWatchVariableCount(), 0);
}

TEST_F(VariableWatchTest, ModifiedValueIsHandedBackAndCanBeRefused) {
    int var = 0;
    pane.AddVariable("n", 1, "m.zls", 1, 0, &var);
    pane.EnableWatch(1);
    pane.GetWatchVariable(1)->SetValue("1");
    pane.SetRow(1);
    std::string handed;
    bool accept = true;
    // The handler decides through valid. It reads accept by reference, so changing that variable
    // later turns the same handler into one that refuses.
    pane.OnVariableValueModified = [&](TVariableWatch*, const void* ref, const std::string& value, bool& valid) {
        EXPECT_EQ(ref, &var);
        handed = value;
        valid = accept;
    };
    // The handler sets the menu's actions for the row under the point: a watched variable can be
    // modified but not watched again.
    pane.VariableWatchContextPopupHandler(pane.visualItemRect(pane.item(0, 1)).center());
    EXPECT_TRUE(pane.modifyAction->isEnabled());
    EXPECT_FALSE(pane.watchAction->isEnabled());
    {
        // The inner block ends this answerer before the next one is made, so the two are never
        // active together.
        DialogAnswerer answers({DialogAnswerer::Type("7")});
        pane.modifyAction->trigger();
    }
    EXPECT_EQ(handed, "7");
    EXPECT_EQ(pane.Cell(4, 1), "7");
    // A refused value still reaches the handler, but the pane then shows a message and keeps the
    // 7.
    accept = false;
    DialogAnswerer answers({DialogAnswerer::Type("oops"), DialogAnswerer::Click(QMessageBox::Ok)});
    pane.modifyAction->trigger();
    EXPECT_EQ(handed, "oops");
    EXPECT_EQ(pane.Cell(4, 1), "7");
    EXPECT_EQ(answers.Texts().size(), 1u);
}

}  // namespace
