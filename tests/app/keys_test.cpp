// The window's key preview on a bare main window: KEYPRESS codes, the
// function keys and FUNKEY, and control characters typed in the command
// history reaching the network element.
#include "CommandHistory/CommandHistory.h"
#include "FunctionKeys/TFunctionKeys.h"
#include "Terminal/TKelm.h"

#include "WindowRequestRig.h"

#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class KeysTest : public BareWindowTest {
protected:
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(form.get(), Qt::Key(key), modifiers);
    }
    std::vector<std::string> Take(int32_t queue) { return BareWindowTest::Take(queue, 2); }
};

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
    EXPECT_TRUE(form->scriptRunning);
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

}  // namespace
