// The window's key preview on a bare main window: KEYPRESS codes, the
// function keys and FUNKEY, and control characters typed in the command
// history reaching the network element; the menus' accelerators, Esc in the
// program's dialogs and the Open dialog's first filter.
#include "app/ActionRegistry.h"
#include "CommandHistory/CommandHistory.h"
#include "FunctionKeys/TFunctionKeys.h"
#include "Terminal/TKelm.h"

#include "DialogAnswerer.h"
#include "WindowRequestRig.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

#include <map>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

class KeysTest : public BareWindowTest {
protected:
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(form.get(), Qt::Key(key), modifiers);
    }
    std::vector<std::string> Take(int32_t queue) { return BareWindowTest::Take(queue, 2); }
};

// The letter a caption's single '&' marks ("&&" is a plain '&'), upper case.
QChar Mnemonic(const QString& caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] != '&') return caption[i + 1].toUpper();
        ++i;
    }
    return {};
}

// Walks one menu level and the levels below it: within a level no two
// items share a mnemonic letter, and no two items anywhere share a
// shortcut (an ambiguous key triggers neither).
void CheckMenuLevel(const QList<QAction*>& items, const std::string& level,
                    std::map<QKeySequence, std::string>& shortcuts) {
    std::map<QChar, std::string> letters;
    for (QAction* item : items) {
        if (item->isSeparator()) continue;
        const std::string name = level + " > " + item->text().toStdString();
        if (const QChar letter = Mnemonic(item->text()); !letter.isNull()) {
            const auto [at, added] = letters.emplace(letter, name);
            EXPECT_TRUE(added) << name << " and " << at->second << " both claim " << QString(letter).toStdString();
        }
        if (!item->shortcut().isEmpty()) {
            const auto [at, added] = shortcuts.emplace(item->shortcut(), name);
            EXPECT_TRUE(added) << name << " and " << at->second << " both claim "
                               << item->shortcut().toString().toStdString();
        }
        if (item->menu() != nullptr) CheckMenuLevel(item->menu()->actions(), name, shortcuts);
    }
}

TEST_F(KeysTest, EveryKeyLeavesItsKeypressCode) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        int32_t code;
    };
    const std::vector<Case> cases = {
        {Qt::Key_A, Qt::NoModifier, -1},    {Qt::Key_Up, Qt::NoModifier, 200},
        {Qt::Key_NumLock, Qt::NoModifier, -1}, {Qt::Key_F3, Qt::ShiftModifier, 189},
        {Qt::Key_PageDown, Qt::NoModifier, 209}, {Qt::Key_Delete, Qt::NoModifier, 211},
        {Qt::Key_F10, Qt::NoModifier, 196},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        form->lastKey = 0;
        Press(c.key, c.modifiers);
        EXPECT_EQ(form->lastKey, c.code);
    }
    EXPECT_TRUE(Take(msg::CommQueue).empty()) << "Shift+F3 without Ctrl runs no function key";
}

TEST_F(KeysTest, CtrlRunsTheFunctionKeysScriptsDefine) {
    for (const auto& [key, type, action] : std::vector<std::tuple<int, std::string, std::string>>{
             {13, "hostcmd", "caclp;"}, {2, "S", "text"}, {3, "keystrokes", "ab"}, {4, "run", "night.zls"}}) {
        port.requestOk = false;
        ScriptRequest request(Bus(), msg::Main::KwFunkey, {IntCell(key), type, action, "what it does"});
        ASSERT_TRUE(RunUntil([&] { return request.Done(); }));
        EXPECT_TRUE(port.requestOk) << key;
    }
    ScriptRequest outside(Bus(), msg::Main::KwFunkey, {IntCell(21), "HOSTCMD", "x", ""});
    ASSERT_TRUE(RunUntil([&] { return outside.Done(); }));
    EXPECT_FALSE(port.requestOk) << "there is no key 21";

    Press(Qt::Key_F3, Qt::ControlModifier | Qt::ShiftModifier);  // key 13
    Press(Qt::Key_F13, Qt::ControlModifier);                     // key 13 as well
    Press(Qt::Key_F2, Qt::ControlModifier);
    Press(Qt::Key_F3, Qt::ControlModifier);
    Press(Qt::Key_F5, Qt::ControlModifier);  // not defined
    const std::string noCompletion = IntCell(0);
    EXPECT_EQ(Take(msg::CommQueue), (std::vector<std::string>{"7|caclp;|" + noCompletion, "7|caclp;|" + noCompletion,
                                                              "15|text|", "1|ab|"}));
    Press(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(Take(msg::UserQueue), (std::vector<std::string>{"37|night.zls|"}));
    EXPECT_TRUE(form->Run().Running());
}

// Ctrl+C typed in the command history goes to the host as a control
// character; Ctrl+S and Ctrl+Q, the flow-control keys, do not.
TEST_F(KeysTest, ControlKeysInTheHistoryReachTheHost) {
    form->show();
    form->TabPane->setCurrentWidget(form->CommandHistory1);
    form->CommandHistory1->setFocus();
    ASSERT_TRUE(RunUntil([&] { return QApplication::focusWidget() != nullptr &&
                                      (QApplication::focusWidget() == form->CommandHistory1 ||
                                       form->CommandHistory1->isAncestorOf(QApplication::focusWidget())); }));
    Take(msg::CommQueue);
    for (int key : {Qt::Key_C, Qt::Key_S, Qt::Key_Q})
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::ControlModifier);
    EXPECT_EQ(Take(msg::CommQueue), (std::vector<std::string>{"1|\x03|"}));
}

// Alt with a menu bar letter opens that menu, so no shortcut may take it.
TEST_F(KeysTest, EveryMenuAcceleratorIsUniqueAndTheRunKeysShowInTheMenu) {
    std::map<QKeySequence, std::string> shortcuts;
    for (QAction* menu : form->menuBar()->actions()) {
        if (const QChar letter = Mnemonic(menu->text()); !letter.isNull())
            shortcuts.emplace(QKeySequence(QStringLiteral("Alt+") + letter), "menu bar > " + menu->text().toStdString());
    }
    CheckMenuLevel(form->menuBar()->actions(), "menu bar", shortcuts);
    for (const char* id : {"Run1", "Step1", "Pause1"})
        EXPECT_FALSE(form->Actions().Get(id).shortcut().isEmpty()) << id;
}

// Every item of the menus and tool bars is the window's action of its id;
// the Mode menu's items are the modes the communications program names.
TEST_F(KeysTest, EveryMenuItemAndToolButtonIsFoundByItsId) {
    QList<QAction*> items = form->menuBar()->actions();
    for (QToolBar* bar : form->findChildren<QToolBar*>()) items += bar->actions();
    while (!items.isEmpty()) {
        QAction* item = items.takeLast();
        if (item->isSeparator()) continue;
        const std::string id = item->objectName().toStdString();
        EXPECT_EQ(form->Actions().Find(id), item) << item->text().toStdString();
        if (item->menu() != nullptr && id != "Mode1") items += item->menu()->actions();
    }
    EXPECT_THROW(form->Actions().Get("NoSuchItem"), std::out_of_range);
}

// Every dialog of the window with a Cancel button takes Esc as Cancel: it
// closes, whatever has the focus inside it.
TEST_F(KeysTest, EscCancelsEveryDialogWithACancelButton) {
    form->show();
    int checked = 0;
    for (QDialog* dialog : form->findChildren<QDialog*>()) {
        bool cancellable = false;
        for (const QPushButton* button : dialog->findChildren<QPushButton*>())
            cancellable = cancellable || button->text().remove('&') == "Cancel";
        if (!cancellable) continue;
        const std::string name = dialog->metaObject()->className();
        SCOPED_TRACE(name);
        dialog->show();
        ASSERT_TRUE(RunUntil([&] { return dialog->isVisible(); }));
        dialog->activateWindow();
        QWidget* focus = dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog;
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_TRUE(RunUntil([&] { return !dialog->isVisible(); }, 1000));
        dialog->hide();
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

// The Open dialog first offers Zel sources and Kavane command files
// together, in either case.
TEST_F(KeysTest, TheOpenDialogOffersZelSourcesAndCommandFilesTogether) {
    QString offered, first;
    DialogAnswerer answerer({[&](QDialog* dialog) {
        if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
            offered = files->selectedNameFilter();
            first = files->nameFilters().value(0);
        }
        dialog->reject();
    }});
    form->Actions().Get("Open1").trigger();
    ASSERT_TRUE(RunUntil([&] { return !offered.isEmpty(); }));
    EXPECT_TRUE(offered.startsWith("Script Files (*.zls, *.cmd)")) << offered.toStdString();
    // The patterns are the filter's last parenthesised part.
    const QStringList patterns = first.section('(', -1).chopped(1).split(' ');
    for (const char* name : {"logon.zls", "LOGON.ZLS", "night.cmd", "NIGHT.CMD"})
        EXPECT_TRUE(QDir::match(patterns, name)) << name;
    EXPECT_FALSE(QDir::match(patterns, "notes.txt"));
}

}  // namespace
