// The @MENU dialog of the Zel menu keywords, alone and as the main window
// shows it for a waiting script.
// The Kavane engine first: its headers use names that Qt defines as macros.
#include "Kaiengine.h"
#include "Kairteng.h"

#include "app/TdlgCustomMsg.h"
#include "app/ShellWorkers.h"
#include "app/TdlgMenuFrm.h"

#include "DialogAnswerer.h"
#include "WindowRequestRig.h"
#include "DrawWindow/TDrawWindow.h"
#include "session/CommandLine.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <optional>

namespace {

// Numbers start at 1, so the text of each item carries the number the menu gives it: Items(121)
// ends with "Item121", the one item too many.
std::vector<std::string> Items(int count) {
    std::vector<std::string> items;
    for (int i = 1; i <= count; ++i) items.push_back("Item" + std::to_string(i));
    return items;
}

class MenuDialogTest : public GuiTest {
protected:
    void SetUp() override {
        // Each answer is kept until the test resets it. A second one before that fails the test,
        // so a test that shows several menus clears answer in between.
        menu.OnDone = [this](TdlgMenuFrm::Result result, int32_t selection) {
            EXPECT_FALSE(answer.has_value()) << "answered twice";
            answer = std::make_pair(result, selection);
        };
    }
    // Present comes last, when the items and the limit are in place. With an empty list the menu
    // answers by itself, so answer can already be set when Show returns.
    void Show(const std::vector<std::string>& items, int32_t limit = 0) {
        menu.Clear();
        menu.Fill(items);
        menu.SetTimeLimit(limit);
        menu.Present();
        QCoreApplication::processEvents();
    }
    int32_t Selected() {
        // GetSelection has to run before Selection is read. The tests take 0 as nothing selected.
        menu.GetSelection();
        return menu.Selection();
    }
    // Turns an item number counted from 1 into a column and a row counted from 0: 30 gives column
    // 0, row 29, and 31 gives column 1, row 0. A failed ASSERT leaves only this helper, not the
    // calling test.
    void Select(int32_t number) { ASSERT_TRUE(menu.SelectItem((number - 1) / 30, (number - 1) % 30)); }

    TdlgMenuFrm menu;
    // Empty until the menu answers. The number is the chosen item, and 0 comes with Cancel and
    // Abort.
    std::optional<std::pair<TdlgMenuFrm::Result, int32_t>> answer;
};

TEST_F(MenuDialogTest, ItemsFillColumnsOfThirtyAndNoMoreThan120AreTaken) {
    menu.Clear();
    const int narrow = menu.width();
    // Thirty items just fill the first column, so the second stays hidden. The 31st item opens it
    // and widens the menu, and the numbering runs on across the columns.
    EXPECT_TRUE(menu.Fill(Items(30)));
    EXPECT_TRUE(menu.lstOptions[1]->isHidden());
    EXPECT_TRUE(menu.AddItem("Last"));
    EXPECT_FALSE(menu.lstOptions[1]->isHidden());
    EXPECT_GT(menu.width(), narrow);
    EXPECT_EQ(menu.lstOptions[1]->item(0)->text().toStdString(), "31. Last");

    menu.Clear();
    // Fill reports false for 121 items but keeps the first 120. The last of them stands in column
    // 3, row 29: 3 * 30 + 29 + 1 = 120.
    EXPECT_FALSE(menu.Fill(Items(121)));
    EXPECT_EQ(menu.ItemCount(), 120);
    EXPECT_EQ(menu.lstOptions[3]->item(29)->text().toStdString(), "120. Item120");
}

// At its own size the menu shows every item whole, a short menu and a full
// column alike, with nothing to scroll.
TEST_F(MenuDialogTest, EveryItemShowsWholeAtTheMenusOwnSize) {
    for (const int count : {1, 4, 30}) {
        SCOPED_TRACE(count);
        Show(Items(count));
        QListWidget* column = menu.lstOptions[0];
        const QRect visible = column->viewport()->rect();
        for (int row = 0; row < count; ++row) {
            // visualItemRect answers in viewport coordinates, so the item can be compared with the
            // viewport's own rectangle directly.
            const QRect item = column->visualItemRect(column->item(row));
            EXPECT_TRUE(item.top() >= visible.top() && item.bottom() <= visible.bottom())
                << "row " << row << " at " << item.y() << "+" << item.height() << " of " << visible.height();
        }
        EXPECT_EQ(column->verticalScrollBar()->maximum(), 0);
        // Cancel closes this menu with an answer. Without the reset the next count would be
        // reported as answered twice.
        menu.btnCancel->click();
        answer.reset();
    }
}

TEST_F(MenuDialogTest, ArrowKeysMoveThroughTheColumnsAndWrapAround) {
    Show(Items(35));  // a full first column and five items in the second
    // Up and Down follow the item numbers across the column edge and wrap between 1 and 35. Left
    // and Right keep the row and wrap between the columns. Where the other column is too short,
    // its last item is taken: 11 is in row 10, the second column ends at row 4, so the move lands
    // on 35.
    const struct {
        int32_t from;
        Qt::Key key;
        int32_t to;
    } moves[] = {
        {1, Qt::Key_Up, 35},    {30, Qt::Key_Down, 31}, {35, Qt::Key_Down, 1},  {31, Qt::Key_Up, 30},
        {35, Qt::Key_Right, 5}, {11, Qt::Key_Right, 35}, {3, Qt::Key_Left, 33}, {11, Qt::Key_Left, 35},
        {33, Qt::Key_Left, 3},  {2, Qt::Key_Down, 3},
    };
    for (const auto& move : moves) {
        Select(move.from);
        QTest::keyClick(menu.lbeSearch, move.key);
        EXPECT_EQ(Selected(), move.to) << move.from << " key " << move.key;
    }
    // The last move went from 2 to 3, and the search line has followed the selection.
    EXPECT_EQ(menu.lbeSearch->text().toStdString(), "Item3");
    menu.ClearSelections();
    // With nothing selected there is no item to move from, and Down begins at the first one.
    QTest::keyClick(menu.lbeSearch, Qt::Key_Down);
    EXPECT_EQ(Selected(), 1);
    EXPECT_FALSE(answer.has_value());
}

TEST_F(MenuDialogTest, TypingSelectsTheFirstItemStartingWithTheTypedText) {
    Show({"Alpha", "Beta", "Bravo"});  // Alpha shown, all of it selected
    // The key replaces the selected "Alpha". Case does not matter, so "b" finds Beta, and the line
    // is completed with the untyped rest "eta" selected. The next key replaces that rest: "B" and
    // "r" make "Br", which finds Bravo.
    QTest::keyClick(menu.lbeSearch, 'b');
    EXPECT_EQ(Selected(), 2);
    EXPECT_EQ(menu.lbeSearch->text().toStdString(), "Beta");
    EXPECT_EQ(menu.lbeSearch->selectedText().toStdString(), "eta");
    QTest::keyClick(menu.lbeSearch, 'r');
    EXPECT_EQ(Selected(), 3);
    EXPECT_EQ(menu.lbeSearch->selectedText().toStdString(), "avo");
    // No item starts so: the selection goes, OK is off, the key is typed.
    QTest::keyClick(menu.lbeSearch, 'x');
    EXPECT_EQ(Selected(), 0);
    EXPECT_FALSE(menu.btnOk->isEnabled());
    EXPECT_EQ(menu.lbeSearch->text().toStdString(), "Brx");
    // A digit of an item's number finds nothing.
    EXPECT_FALSE(menu.FindItem("1"));
}

TEST_F(MenuDialogTest, OkWithoutASelectionWarnsAndKeepsTheMenuOpen) {
    Show({"Alpha", "Beta"});
    menu.ClearSelections();
    std::string warning;
    // Set up before the click, because the warning is read and rejected while the click is still
    // being handled. A dialog of another kind is rejected too, but leaves warning empty, so the
    // comparison below fails.
    DialogAnswerer answerer({[&warning](QDialog* d) {
        if (auto* box = qobject_cast<TdlgCustomMsg*>(d)) warning = box->lblMsg->text().toStdString();
        d->reject();
    }});
    menu.btnOk->click();
    EXPECT_EQ(warning, "Please make a selection from the @MENU or press Cancel");
    EXPECT_TRUE(menu.isVisible());
    EXPECT_FALSE(answer.has_value());

    Select(2);
    menu.btnOk->click();
    EXPECT_EQ(answer, std::make_pair(TdlgMenuFrm::Result::OK, 2));
    EXPECT_FALSE(menu.isVisible());
    // Nothing more is answered for this menu, however the window goes.
    menu.close();
}

TEST_F(MenuDialogTest, EscapeAndAnEmptyMenuAnswerNothingChosen) {
    Show({"Alpha"});
    QTest::keyClick(menu.lbeSearch, Qt::Key_Escape);
    EXPECT_EQ(answer, std::make_pair(TdlgMenuFrm::Result::Cancel, 0));
    answer.reset();
    Show({});
    EXPECT_EQ(answer, std::make_pair(TdlgMenuFrm::Result::Cancel, 0));
    EXPECT_FALSE(menu.isVisible());
}

TEST_F(MenuDialogTest, TheTimeLimitRunsOutUnlessTheOperatorActs) {
    Show({"Alpha", "Beta"}, 5);
    // The limit only counts down while the menu is the active window, so the menu must be active
    // before the ticks are played by hand.
    menu.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&menu));
    for (int tick = 0; tick < 4; ++tick) menu.tmrInactiveTick();
    EXPECT_EQ(menu.staAtMenu->text().toStdString(), "Select item within 1 seconds");
    // A click starts the whole limit again.
    menu.listClick(menu.lstOptions[0]);
    // After the click the limit is 5 again: four ticks leave 1 second and no answer, and the fifth
    // answers Abort.
    for (int tick = 0; tick < 4; ++tick) menu.tmrInactiveTick();
    EXPECT_FALSE(answer.has_value());
    menu.tmrInactiveTick();
    EXPECT_EQ(answer, std::make_pair(TdlgMenuFrm::Result::Abort, 0));
    EXPECT_FALSE(menu.tmrInactive->isActive());
}

TEST_F(MenuDialogTest, LeavingTheMenuStopsItsTimeLimit) {
    Show({"Alpha"}, 5);
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // In an active menu this tick would take the limit from 5 to 4. With another window active it
    // leaves the limit whole and the timer stopped.
    menu.tmrInactiveTick();
    EXPECT_FALSE(menu.tmrInactive->isActive());
    EXPECT_EQ(menu.Remaining(), 5);
    EXPECT_FALSE(answer.has_value());
}

// ------------------------------------------------------------ through the main window

class ScriptMenuRequestTest : public BareWindowTest {
protected:
    // Registers of a menu keyword: time limit, title, count, items.
    void SetMenu(const std::string& title, const std::vector<std::string>& items) {
        ZEL& host = port.Host();
        // A test that needs another limit writes register 0 after SetMenu, which would otherwise
        // overwrite it.
        host.Registers[0].SetIntegerBytes(0);
        host.Registers[1].SetBytes(title.data(), int32_t(title.size()));
        host.Registers[2].SetIntegerBytes(int32_t(items.size()));
        for (size_t i = 0; i < items.size(); ++i) host.Registers[3 + i].SetBytes(items[i].data(), int32_t(items[i].size()));
    }
};

TEST_F(ScriptMenuRequestTest, TheScriptWaitsForTheChoiceAndReceivesItsNumber) {
    SetMenu("Pick one", {"Alpha", "Beta", "Gamma"});
    port.Host().Registers[0].SetIntegerBytes(-1);  // no time limit
    ScriptRequest request(Bus(), msg::Main::KwMenu, {});
    ASSERT_TRUE(RunUntil([&] { return form->Dialogs().MenuDialog().isVisible(); }));
    EXPECT_TRUE(form->Dialogs().MenuDialog().windowTitle().endsWith(" - @MENU (Pick one)"));
    EXPECT_EQ(form->Dialogs().MenuDialog().lbeSearchLabel->text().toStdString(), "Pick one");
    EXPECT_EQ(form->Dialogs().MenuDialog().staAtMenu->text().toStdString(), "No selection time limit");
    EXPECT_FALSE(request.Done());

    // The key selects Gamma through the search line. Its number 3 then comes back in register 0,
    // which held the time limit before.
    QTest::keyClick(form->Dialogs().MenuDialog().lbeSearch, 'g');
    form->Dialogs().MenuDialog().btnOk->click();
    ASSERT_TRUE(RunUntil([&] { return request.Done(); }));
    EXPECT_TRUE(port.requestOk);
    EXPECT_EQ(port.IntRegister(0), 3);
}

TEST_F(ScriptMenuRequestTest, MenusThatCannotBeShownAreAnsweredWithNothingChosenAtOnce) {
    // An empty Zel menu, and a drawing-window menu while no Kavane script runs.
    for (int32_t number : {msg::Main::KwMenu, msg::Main::KwLegacyMenu}) {
        SetMenu("None", {});
        // A value other than 0 is planted so that the 0 expected below can only come from the
        // answer.
        port.Host().Registers[0].SetIntegerBytes(7);
        ScriptRequest request(Bus(), number, {});
        ASSERT_TRUE(RunUntil([&] { return request.Done(); })) << number;
        EXPECT_TRUE(port.requestOk) << number;
        EXPECT_EQ(port.IntRegister(0), 0) << number;
        EXPECT_FALSE(form->Dialogs().MenuDialog().isVisible());
    }
}

TEST_F(ScriptMenuRequestTest, APausedScriptNoLongerWaitsForItsMenu) {
    SetMenu("Pick", {"Alpha"});
    ScriptRequest request(Bus(), msg::Main::KwMenu, {});
    ASSERT_TRUE(RunUntil([&] { return form->Dialogs().MenuDialog().isVisible(); }));
    // Pausing must both answer the waiting request and take the menu off the screen.
    form->PauseScript();
    ASSERT_TRUE(RunUntil([&] { return request.Done(); }));
    EXPECT_FALSE(form->Dialogs().MenuDialog().isVisible());
    // The withdrawn menu answers no later request.
    form->Dialogs().MenuDialog().btnCancelClick();
}

}  // namespace

namespace {

TEST_F(ScriptMenuRequestTest, AKavaneMenuRunsInTheDrawingWindowUntilAnItemIsChosen) {
    RegisterKavaneEngine();  // once per program; a second call changes nothing
    ASSERT_TRUE(ZEL::HasEngine(ZEL::EngineKavane));
    qorscriptzel kavane(session::kModeKavane6);
    ASSERT_EQ(kavane.EngineKind(), ZEL::EngineKavane);
    ScriptHostPort kavanePort(kavane);
    // The window now serves this engine, so the answer is read from the registers of kavane and
    // not from those of port.
    form->SetScriptPort(&kavanePort);
    // Two items on the left, one on the right, hotkeys A B C, upper-case input.
    for (int i = 0; i < 3; ++i) {
        const std::string text[] = {"2", "1", "ABC"};
        kavane.Registers[size_t(i)].SetBytes(text[i].data(), int32_t(text[i].size()));
    }
    kavane.Registers[3].SetIntegerBytes(1);
    ScriptRequest request(Bus(), msg::Main::KwLegacyMenu, {});
    ASSERT_TRUE(RunUntil([&] { return form->DrawWindow1->Menu().Active(); }));
    EXPECT_EQ(form->DrawWindow1->Active, 1);
    EXPECT_EQ(form->TabPane->currentWidget(), form->DrawWindowScrollBox);
    EXPECT_FALSE(request.Done());

    // The lower-case key still matches hotkey B, the second letter of "ABC", so the answer is 2.
    QTest::keyClick(form->DrawWindow1, 'b');
    ASSERT_TRUE(RunUntil([&] { return request.Done(); }));
    EXPECT_TRUE(kavane.requestOk);
    EXPECT_EQ(kavane.Registers[0].IntegerBytes(), 2);
    EXPECT_EQ(form->DrawWindow1->Active, 0);
    // The form outlives this test body, while kavanePort is a local, so the fixture's port goes
    // back in before kavanePort is destroyed.
    form->SetScriptPort(&port);
}

}  // namespace
