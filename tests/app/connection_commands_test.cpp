// The Actions and Mode menus of the started window, with the real
// communications program and the simulated network element: connect (the
// destination asked in the window's dialog box), log on in the exchange
// mode, disconnect, reconnect from the Reconnect list; the list's entries
// whose mode is gone; reset; the utility scripts of the scripting modes.
#include "app/TForm1.h"
#include "app/ActionRegistry.h"
#include "app/ConnectionController.h"
#include "app/TdlgCustomMsg.h"
#include "app/TdlgDialogForm.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "bus/MessageController.h"
#include "StatusCoolBar/TStatusCoolBar.h"
#include "DebugMessages/TDebugMessages.h"

#include "DialogAnswerer.h"
#include "GuiTestApp.h"
#include "SimElementServer.h"
#include "TempFolder.h"
#include "WindowRig.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class ConnectionCommandsTest : public GuiTest {};

QAction* ModeItem(TForm1& window, const std::string& mode) {
    for (QAction* item : window.Actions().Menu("Mode1").actions())
        if (item->data().toString() == QString::fromStdString(mode)) return item;
    return nullptr;
}

// The Reconnect list's entry at the index (0 the first).
QAction& ReconnectEntry(TForm1& window, int i) {
    return window.Actions().Get("ReconnectEntry" + std::to_string(i + 1));
}

std::string ReconnectText(TForm1& window, int i) {
    return ReconnectEntry(window, i).text().replace("&&", "&").toStdString();
}

void Trigger(TForm1& window, const char* id) { window.Actions().Get(id).trigger(); }

// Fills the dialog box the communications program asked for and presses OK.
bool AnswerDialogBox(TForm1& window, const std::vector<QString>& fields) {
    TdlgDialogForm& box = window.Dialogs().DialogBox();
    if (!WindowRig::WaitUntil([&] { return box.isVisible(); })) return false;
    for (size_t i = 0; i < fields.size(); ++i) box.eField[i]->setText(fields[i]);
    box.bOk->click();
    return true;
}

// A connect completion as the communications program posts it.
void PostConnectDone(TForm1& window, const std::string& destination, const std::string& mode) {
    ZELmessage* done = window.Bus().GetMessage(msg::Main::ConnectDone);
    msg::SetInt(*done, msg::kResultCell, -1);
    msg::SetText(*done, msg::kFirstResultCell, destination);
    msg::SetText(*done, msg::kSecondResultCell, mode);
    window.Bus().Post(msg::MainQueue, done, true);
}

// Presses a button of the program's message box, noting the box's text.
DialogAnswerer::Answer PressCustomBoxButton(int32_t result, std::vector<std::string>& texts) {
    return [result, &texts](QDialog* dialog) {
        auto* box = qobject_cast<TdlgCustomMsg*>(dialog);
        if (box == nullptr) return dialog->reject();
        texts.push_back(box->lblMsg->text().toStdString());
        (result == msgbox::kResultOk ? box->btnOK : box->btnCancel)->click();
    };
}

bool WaitForMode(TForm1& window, const std::string& mode) {
    return WindowRig::WaitUntil([&] {
        QAction* item = ModeItem(window, mode);
        return window.Connection().CurrentMode() == mode && item != nullptr && item->isChecked();
    });
}

}  // namespace

// A started window connected to the element from the Actions menu, the
// destination box answered; false when a step did not come.
bool ConnectFromTheMenu(WindowRig& rig, SimElementServer& element) {
    TForm1& window = rig.Window();
    if (!rig.WaitForComms() || !WaitForMode(window, "MANUAL")) return false;
    Trigger(window, "Connect1");
    return AnswerDialogBox(window, {QString::fromStdString(element.Address())}) &&
           WindowRig::WaitUntil([&] { return window.connected; });
}

TEST_F(ConnectionCommandsTest, MenusHaveTheirItemsInOrderWithTheirShortcuts) {
    WindowRig rig;
    TForm1& window = rig.Window();
    std::vector<std::string> items;
    for (QAction* item : window.Actions().Menu("Actions1").actions())
        items.push_back(item->isSeparator() ? "-" : item->text().toStdString() + " " + item->shortcut().toString().toStdString());
    const std::vector<std::string> expected{"&Connect Alt+C",  "&Reconnect ",        "&Disconnect Alt+D",
                                            "&Logon Alt+L",    "Log&off Alt+O",      "-",
                                            "Send &Break Alt+B", "-",                "&General Utilities Alt+G",
                                            "B Number &Analysis Alt+N", "-",         "Reset &Qorvane "};
    EXPECT_EQ(items, expected);
    EXPECT_EQ(ReconnectEntry(window, 0).shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_1));
    EXPECT_EQ(ReconnectEntry(window, 9).shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_0));

    // The Mode menu lists the modes the communications program reports and
    // checks the current one.
    ASSERT_TRUE(rig.WaitForComms());
    ASSERT_TRUE(WaitForMode(window, "MANUAL"));
    for (const char* mode : {"UNIX", "MML"}) EXPECT_NE(ModeItem(window, mode), nullptr) << mode;
    EXPECT_EQ(window.StatusBar->Mode(), "MANUAL");
}

// The operator's road: connect from the menu answering the destination
// box, choose the exchange mode, log on from the menu answering the
// credentials box, disconnect, and reconnect from the list.
TEST_F(ConnectionCommandsTest, ConnectLogOnDisconnectAndReconnectFromTheMenus) {
    SimElementServer element;
    WindowRig rig;
    TForm1& window = rig.Window();
    ASSERT_TRUE(ConnectFromTheMenu(rig, element));
    ASSERT_TRUE(rig.WaitForTerminalText("USERCODE:"));
    const std::string entry = element.Address() + " - MANUAL";
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return ReconnectText(window, 0) == entry; }));

    ModeItem(window, "MML")->trigger();
    ASSERT_TRUE(WaitForMode(window, "MML"));
    EXPECT_FALSE(ModeItem(window, "MANUAL")->isChecked());
    EXPECT_EQ(window.StatusBar->Mode(), "MML");

    Trigger(window, "Logon1");
    ASSERT_TRUE(AnswerDialogBox(window, {"SYSTEM", "SYSTEM"}));
    ASSERT_TRUE(rig.WaitForTerminalText("LOGGED ON"));
    // The entry names the mode the operator logged on in, not the one the connect found.
    const std::string loggedOn = element.Address() + " - MML";
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return ReconnectText(window, 0) == loggedOn; }));
    EXPECT_FALSE(ReconnectEntry(window, 1).isVisible());

    Trigger(window, "Disconnect1");
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return !window.connected; }));
    ModeItem(window, "UNIX")->trigger();
    ASSERT_TRUE(WaitForMode(window, "UNIX"));

    // The entry's mode is set first; the operator's reconnect logs on by
    // itself, asking for the credentials.
    ReconnectEntry(window, 0).trigger();
    ASSERT_TRUE(WaitForMode(window, "MML"));
    ASSERT_TRUE(AnswerDialogBox(window, {"SYSTEM", "SYSTEM"}));
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return window.connected; }));
    EXPECT_EQ(window.destination, element.Address());
    // The same connection again moves to the front instead of doubling.
    EXPECT_EQ(ReconnectText(window, 0), loggedOn);
    EXPECT_FALSE(ReconnectEntry(window, 1).isVisible());
}

// The messages pane's text.
std::string MessagesText(TForm1& window) {
    window.DebugMessages->PaintWin();
    return window.DebugMessages->toPlainText().toStdString();
}

// The element asked for the user code before the operator chose the exchange
// mode. Logon finds the prompt it still sits at and asks at once; after a
// cancel the next Logon asks again, as the first did. Keys that reach the
// connection while a log-on runs stay back, and the operator is told.
TEST_F(ConnectionCommandsTest, ALogonAfterThePromptWentByAndAfterACancelAsksAtOnce) {
    SimElementServer element;
    WindowRig rig;
    TForm1& window = rig.Window();
    ASSERT_TRUE(ConnectFromTheMenu(rig, element));
    ASSERT_TRUE(rig.WaitForTerminalText("USERCODE:"));
    ModeItem(window, "MML")->trigger();
    ASSERT_TRUE(WaitForMode(window, "MML"));
    TdlgDialogForm& box = window.Dialogs().DialogBox();

    Trigger(window, "Logon1");
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return box.isVisible(); }));
    box.bCancel->click();
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return !box.isVisible(); }));
    // The window has the keyboard back, so Alt+L reaches it.
    EXPECT_TRUE(WindowRig::WaitUntil([&] { return window.isActiveWindow(); }));

    Trigger(window, "Logon1");
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return box.isVisible(); }));
    // Typed at the terminal while the log-on asks: held back.
    ZELmessage* keys = window.Bus().GetMessage(msg::Comm::SendBytes);
    msg::SetText(*keys, 0, "SECRET\r");
    window.Bus().Post(msg::CommQueue, keys, true);
    ASSERT_TRUE(AnswerDialogBox(window, {"SYSTEM", "SYSTEM"}));
    ASSERT_TRUE(rig.WaitForTerminalText("LOGGED ON"));
    EXPECT_EQ(element.Server().Received().find("SECRET"), std::string::npos) << element.Server().Received();
    EXPECT_TRUE(WindowRig::WaitUntil([&] {
        return MessagesText(window).find("Keys typed during the log-on were not sent") != std::string::npos;
    })) << MessagesText(window);
}

// A connection the element drops is told in the messages pane too, which
// keeps it after the status bar has moved on.
TEST_F(ConnectionCommandsTest, ADroppedConnectionIsWrittenInTheMessages) {
    SimElementServer element;
    WindowRig rig;
    TForm1& window = rig.Window();
    ASSERT_TRUE(ConnectFromTheMenu(rig, element));
    ASSERT_TRUE(rig.WaitForTerminalText("USERCODE:"));
    element.Server().Drop();
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return !window.connected; }));
    EXPECT_TRUE(WindowRig::WaitUntil([&] {
        return MessagesText(window).find("COMM : The connection to " + element.Address() + " was lost") != std::string::npos;
    })) << MessagesText(window);
}

// A script's CONNECT with the default preferences (log on after connect):
// it logs on only with what the script gave and never asks the operator,
// so CONNECT then LOGON works, and a CONNECT that lacks a password fails at
// once instead of waiting for a box.
TEST_F(ConnectionCommandsTest, AScriptsConnectNeverAsksTheOperator) {
    SimElementServer element;
    TempFolder scripts;
    const std::string address = element.Address();
    const std::string script = scripts.WriteFile(
        "connect.zls", "@check(false)\n"
                       "@string r\n"
                       "@MODE(\"MML\")\n"
                       "@CONNECT(\"" + address + "\")\n"
                       "@iferror then @r = r + \"F\" @else @r = r + \"T\"\n"
                       "@LOGON(\"system\", \"SYSTEM\")\n"
                       "@iferror then @r = r + \"F\" @else @r = r + \"T\"\n"
                       "@DISCONNECT\n"
                       "@CONNECT(\"" + address + "\", \"\", \"system\")\n"
                       "@iferror then @r = r + \"F\" @else @r = r + \"T\"\n"
                       "@DISPLAY(\"results=\", r, \"|\")\n");
    DialogAnswerer noBoxExpected;
    WindowRig rig({script});
    TForm1& window = rig.Window();
    ASSERT_TRUE(window.Actions().Get("AutoLogonAfterConnect1").isChecked());
    ASSERT_TRUE(rig.WaitForTerminalText("results=", 30000)) << rig.TerminalText();
    EXPECT_NE(rig.TerminalText().find("results=TTF|"), std::string::npos) << rig.TerminalText();
    EXPECT_NE(rig.TerminalText().find("LOGGED ON"), std::string::npos) << rig.TerminalText();
    EXPECT_TRUE(noBoxExpected.Seen().empty()) << noBoxExpected.Seen().front().toStdString();
    EXPECT_FALSE(window.Dialogs().DialogBox().isVisible());
    // The preference still holds for the operator's next connect.
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return !window.Run().Running(); }));
    EXPECT_TRUE(window.Actions().Get("AutoLogonAfterConnect1").isChecked());
}

// An entry whose mode is not in the Mode menu goes, with a box naming it,
// and those behind it move up. An entry holding the separator twice is
// split at the first: the mode is everything behind it.
TEST_F(ConnectionCommandsTest, ReconnectEntriesWithAMissingModeOrTwoSeparators) {
    SimElementServer element;
    WindowRig rig({}, "[Modes]\nNames=LAB - MML\n");
    TForm1& window = rig.Window();
    ASSERT_TRUE(rig.WaitForComms());
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return ModeItem(window, "LAB - MML") != nullptr; }));

    PostConnectDone(window, "alpha", "MML");
    PostConnectDone(window, "beta", "GONE");
    PostConnectDone(window, "gamma", "UNIX");
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return ReconnectText(window, 0) == "gamma - UNIX"; }));
    {
        std::vector<std::string> texts;
        DialogAnswerer answerer({PressCustomBoxButton(msgbox::kResultOk, texts)});
        ReconnectEntry(window, 1).trigger();
        EXPECT_EQ(texts, std::vector<std::string>{"Unable to reconnect to \"beta\" using mode \"GONE\""});
    }
    EXPECT_EQ(ReconnectText(window, 0), "gamma - UNIX");
    EXPECT_EQ(ReconnectText(window, 1), "alpha - MML");
    EXPECT_EQ(ReconnectText(window, 2), "");
    EXPECT_FALSE(ReconnectEntry(window, 2).isVisible());

    PostConnectDone(window, element.Address(), "LAB - MML");
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return ReconnectText(window, 0) == element.Address() + " - LAB - MML"; }));
    DialogAnswerer noBoxExpected;
    ReconnectEntry(window, 0).trigger();
    ASSERT_TRUE(WaitForMode(window, "LAB - MML"));
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return window.connected; }));
    EXPECT_TRUE(noBoxExpected.Seen().empty());
    EXPECT_EQ(ReconnectText(window, 1), "gamma - UNIX");
}

// Reset asks first: Cancel leaves the connection alone, OK closes it.
TEST_F(ConnectionCommandsTest, ResetAnsweredCancelDoesNothingAndOkDisconnects) {
    SimElementServer element;
    WindowRig rig;
    TForm1& window = rig.Window();
    ASSERT_TRUE(ConnectFromTheMenu(rig, element));

    std::vector<std::string> texts;
    DialogAnswerer answerer(
        {PressCustomBoxButton(msgbox::kResultCancel, texts), PressCustomBoxButton(msgbox::kResultOk, texts)});
    Trigger(window, "ResetQorvane1");
    EXPECT_EQ(texts, std::vector<std::string>{"Proceed with Qorvane reset ?"});
    // The program serves its queue in order: once the mode asked after the
    // cancelled reset is set, a reset would have been served before it.
    ModeItem(window, "UNIX")->trigger();
    ASSERT_TRUE(WaitForMode(window, "UNIX"));
    EXPECT_TRUE(window.connected);

    Trigger(window, "ResetQorvane1");
    EXPECT_TRUE(WindowRig::WaitUntil([&] { return !window.connected; }));
    EXPECT_EQ(window.StatusBar->Status(), "Not connected");
}

// General Utilities and B Number Analysis run the [ACTIONS] scripts: the
// Kavane ones in the Kavane compatibility mode, the others otherwise. Each
// script names itself as the destination.
TEST_F(ConnectionCommandsTest, UtilityScriptsFollowTheScriptingMode) {
    TempFolder scripts;
    std::string ini = "[ACTIONS]\n";
    for (const char* name : {"altg", "bnum", "kavane6altg", "kavane6bnum"}) {
        const std::string path = scripts.WriteFile(std::string(name) + ".zls", "@setdest(\"" + std::string(name) + "\")\n");
        ini += std::string(name) + "filename=" + path + "\n";
    }
    WindowRig rig({}, ini);
    TForm1& window = rig.Window();
    ASSERT_TRUE(rig.WaitForComms());
    const struct {
        int32_t scriptingMode;
        const char* command;
        const char* expected;
    } cases[] = {
        {session::kModeKavane6, "GeneralUtilities1", "kavane6altg"},
        {session::kModeKavane6, "BNumberAnalysis1", "kavane6bnum"},
        {session::kModeAutomatic, "GeneralUtilities1", "altg"},
        {session::kModeZelOnly, "BNumberAnalysis1", "bnum"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        window.scriptingMode = c.scriptingMode;
        Trigger(window, c.command);
        EXPECT_TRUE(window.actionScriptStarted);
        EXPECT_TRUE(WindowRig::WaitUntil([&] { return window.destination == c.expected; })) << window.destination;
    }
}
