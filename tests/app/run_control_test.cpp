// Script run control in the started window: scripts loaded from files run
// on the real script thread, the test drives the Script menu and looks at
// the script's variables through the host, as the variable watch does.
#include "app/ActionRegistry.h"
#include "app/ScriptInputDialogs.h"
#include "app/TdlgCustomMsg.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "bus/MessageController.h"
#include "CFView/TTabbedCMDFileView.h"
#include "DebugMessages/TDebugMessages.h"
#include "hosts/qorscriptzel.h"
#include "StatusCoolBar/TStatusCoolBar.h"
#include "Zelwatch.h"

#include "DialogAnswerer.h"
#include "GuiTestApp.h"
#include "ProgramDialogAnswers.h"
#include "SimElementServer.h"
#include "WindowRig.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

namespace {

// Line numbers of the script are the comments' numbers.
const char* const kCounter =
    "@integer count\n"         // 1
    "@count = 1\n"             // 2
    "@count = count + 1\n"     // 3
    "@count = count + 1\n"     // 4
    "@count = count + 10\n"    // 5
    "@count = count + 100\n";  // 6

class RunControlTest : public StartedWindowTest {
protected:
    qorscriptzel& Host() { return *Form().ScriptHost(); }

    std::string WriteScript(const std::string& name, const std::string& text) {
        return rig.Home().WriteFile(name, text);
    }

    // Loads as the File menu does and waits for the load's answer.
    bool LoadAndWait(const std::string& path) {
        Form().LoadScript(path);
        return Loaded(path);
    }
    // The load's answer has come: the status shows the script's name (a
    // run that ends before it shows its end).
    bool Loaded(const std::string& path) {
        return WindowRig::WaitUntil(
            [&] { return Form().StatusBar->ScriptStatus() == path && Item("Run1").isEnabled(); });
    }

    // The editor asked by its gutter for a breakpoint on the line.
    bool SetBreakpoint(int line) {
        int32_t index = 0;
        std::string name;
        if (!Editor().GetActive(index, name)) return false;
        bool confirm = true;
        TCMDFileView* view = Editor().ActiveView();
        view->OnAttrChange(view, line, TCMDFileView::kAttrBreakpoint, true, confirm);
        return confirm;
    }

    // The script is held at the line, shown there as executing.
    bool HeldAt(int line) {
        const bool held = WindowRig::WaitUntil([&] {
            TCMDFileView* view = Editor().ActiveView();
            return (Form().Run().HaltedAtLine() || Form().Run().Stepping()) && view != nullptr && view->CurrentRow() == line - 1 &&
                   view->Executing() && Item("Run1").isEnabled();
        });
        if (!held) {
            TCMDFileView* view = Editor().ActiveView();
            std::fprintf(stderr, "DIAG halted=%d stepping=%d running=%d view=%p row=%d exec=%d run=%d tabs=%d\n%s\n",
                         Form().Run().HaltedAtLine(), Form().Run().Stepping(), Form().Run().Running(), (void*)view,
                         view ? view->CurrentRow() : -1, view ? view->Executing() : -1, Item("Run1").isEnabled(),
                         Editor().GetFileCount(), Messages().c_str());
        }
        return held;
    }

    bool RunEnded() {
        return WindowRig::WaitUntil([&] { return !Form().Run().Running() && Item("Reload").isEnabled(); });
    }

    // A variable's value as the watch reads it.
    std::optional<std::string> Variable(const std::string& name) {
        for (int32_t i = 0;; ++i) {
            std::unique_ptr<ZELvariable> variable(Host().GetVariable(i));
            if (!variable) return std::nullopt;
            if (std::string(variable->name.c_str()) != name) continue;
            ZELstring value;
            if (!variable->GetValue(value)) return std::nullopt;
            return std::string(value.c_str());
        }
    }

    std::string Messages() {
        Form().DebugMessages->PaintWin();
        return Form().DebugMessages->toPlainText().toStdString();
    }

    std::string SessionLog() {
        std::ifstream in(Form().SessionFolder() + "/qordebugThis.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    void TraceOn() {
        if (!Item("TraceLines1").isChecked()) Item("TraceLines1").trigger();
        ASSERT_TRUE(Host().Trace);
    }

};

TEST_F(RunControlTest, RunsToABreakpointStepsResumesAndEnds) {
    TraceOn();
    const std::string path = WriteScript("count.zls", kCounter);
    ASSERT_TRUE(LoadAndWait(path));
    EXPECT_EQ(Form().userScriptFile, path);
    EXPECT_TRUE(Item("Step1").isEnabled());
    EXPECT_FALSE(Item("Pause1").isEnabled());
    ASSERT_TRUE(SetBreakpoint(4));

    Item("Run1").trigger();
    ASSERT_TRUE(HeldAt(4));
    EXPECT_TRUE(Form().Run().HaltedAtLine());
    EXPECT_EQ(Variable("COUNT"), "2");
    EXPECT_TRUE(Item("Pause1").isEnabled() && Item("BPause1").isEnabled());
    EXPECT_FALSE(Item("Reload").isEnabled());

    Item("Step1").trigger();
    ASSERT_TRUE(HeldAt(5));
    EXPECT_EQ(Variable("COUNT"), "3");
    EXPECT_EQ(Form().StatusBar->ScriptStatus(), "Stepping");

    Item("Run1").trigger();  // on without stepping: no further line holds
    ASSERT_TRUE(RunEnded());
    EXPECT_FALSE(Form().Run().Stepping());
    EXPECT_EQ(Form().StatusBar->ScriptStatus(), "Execution Finished");
    EXPECT_FALSE(Item("Pause1").isEnabled());
    EXPECT_FALSE(Editor().GetReadOnly());
    // The end of the script unloads it: its tab stays for the operator, and
    // only Reload is left to run it again.
    EXPECT_EQ(Editor().GetFileCount(), 1);
    EXPECT_TRUE(Item("Reload").isEnabled());
    EXPECT_FALSE(Item("Run1").isEnabled() || Item("Step1").isEnabled());
}

// Stepping from a breakpoint and then running on: the breakpoint holds the
// run again on the loop's next pass, as it does without the steps between,
// in both languages.
struct SteppedLoop {
    const char* file;
    const char* text;
    int breakpoint;
    std::vector<int> steps;  // the line each step holds at
};

TEST_F(RunControlTest, RunAfterStepsStopsAtTheBreakpointAgain) {
    const SteppedLoop loops[] = {
        {"loop.zls",
         "@integer count\n"               // 1
         "@while count < 5 do @begin\n"   // 2
         "   @count = count + 1\n"        // 3
         "@end\n",                        // 4
         3, {4, 3, 4}},
        {"loop.cmd",
         "@SET COUNT = 0\n"                       // 1
         "@LABEL TOP\n"                           // 2
         "@SET COUNT = COUNT + 1\n"               // 3
         "@IF COUNT < 5 THEN GOTO TOP\n",         // 4
         3, {4, 3, 4}},
    };
    TraceOn();
    for (const SteppedLoop& loop : loops) {
        SCOPED_TRACE(loop.file);
        ASSERT_TRUE(LoadAndWait(WriteScript(loop.file, loop.text)));
        ASSERT_TRUE(SetBreakpoint(loop.breakpoint));
        Item("Run1").trigger();
        ASSERT_TRUE(HeldAt(loop.breakpoint));
        for (int line : loop.steps) {
            Item("Step1").trigger();
            ASSERT_TRUE(HeldAt(line));
        }
        Item("Run1").trigger();
        ASSERT_TRUE(HeldAt(loop.breakpoint));
        EXPECT_TRUE(Form().Run().HaltedAtLine());
        Item("Pause1").trigger();
        ASSERT_TRUE(RunEnded());
    }
}

// A script that does not compile: the box, the Messages tab, and only
// Reload to go on with.
// In the Zel-only mode a script that does not compile is not loaded (the
// Auto mode would try it again as a Kavane command file).
TEST_F(RunControlTest, FailedLoadOffersOnlyReload) {
    Form().scriptingMode = 1;
    Form().SwitchEngine();
    std::string text;
    DialogAnswerer answers({PressBoxButton(&TdlgCustomMsg::btnOK, &text)});
    const std::string path = WriteScript("bad.zls", "@integer a\n@inc(missing)\n");
    Form().TabPane->setCurrentIndex(1);
    Form().LoadScript(path);
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return Item("Reload").isEnabled(); }));
    EXPECT_EQ(text, "Script \"" + path + "\" not found or has syntax errors. See Messages for details");
    EXPECT_FALSE(Item("Run1").isEnabled());
    EXPECT_FALSE(Item("Step1").isEnabled());
    EXPECT_EQ(Form().TabPane->currentWidget(), Form().DebugMessages);
}

TEST_F(RunControlTest, StepWhileIdleHoldsAtTheFirstLine) {
    TraceOn();
    ASSERT_TRUE(LoadAndWait(WriteScript("count.zls", kCounter)));
    Item("Step1").trigger();
    ASSERT_TRUE(HeldAt(1));
    EXPECT_TRUE(Form().Run().Stepping());
    Item("Step1").trigger();
    ASSERT_TRUE(HeldAt(2));
    EXPECT_EQ(Variable("COUNT"), "0");
    Item("Step1").trigger();
    ASSERT_TRUE(HeldAt(3));
    EXPECT_EQ(Variable("COUNT"), "1");
}

// Step needs trace lines: without the item checked it stays disabled.
TEST_F(RunControlTest, StepFollowsTheTraceItem) {
    if (Item("TraceLines1").isChecked()) Item("TraceLines1").trigger();
    EXPECT_FALSE(Host().Trace);
    ASSERT_TRUE(LoadAndWait(WriteScript("count.zls", kCounter)));
    EXPECT_FALSE(Item("Step1").isEnabled());
    EXPECT_FALSE(Item("BStep1").isEnabled());
    Item("TraceLines1").trigger();
    EXPECT_TRUE(Host().Trace);
    EXPECT_TRUE(Item("Step1").isEnabled());
    EXPECT_TRUE(Item("BStep1").isEnabled());
}

// Pause while held: the held line answers "stop", the line is not run and
// the run ends with the script kept; Run goes on from there.
TEST_F(RunControlTest, PauseWhileHeldStopsAtThatLine) {
    ASSERT_TRUE(LoadAndWait(WriteScript("count.zls", kCounter)));
    ASSERT_TRUE(SetBreakpoint(4));
    Item("Run1").trigger();
    ASSERT_TRUE(HeldAt(4));
    Item("Pause1").trigger();
    ASSERT_TRUE(RunEnded());
    EXPECT_TRUE(Form().Run().Paused());
    EXPECT_EQ(Variable("COUNT"), "2");
    EXPECT_TRUE(Item("Run1").isEnabled());
}

// Pause while running freely pauses the engine and says so; Run resumes
// it, and a second pause ends that run too. Reload, which the Script menu
// offers to abandon the run, makes the next run start afresh.
TEST_F(RunControlTest, PauseAndResumeAFreeRunningScript) {
    const std::string path = WriteScript("loop.zls",
                                         "@integer count\n"
                                         "@while true do @begin\n"
                                         "   @count = count + 1\n"
                                         "@end\n");
    ASSERT_TRUE(LoadAndWait(path));
    Item("Run1").trigger();
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return Item("Pause1").isEnabled(); }));
    EXPECT_EQ(Form().StatusBar->ScriptStatus(), "Executing");
    Item("Pause1").trigger();
    ASSERT_TRUE(RunEnded());
    EXPECT_EQ(Form().StatusBar->ScriptStatus(), "Execution Paused");
    EXPECT_NE(Messages().find("USER : Execution Paused: Run goes on from here, Reload abandons the run"),
              std::string::npos)
        << Messages();
    const long first = std::stol(Variable("COUNT").value_or("-1"));
    EXPECT_GT(first, 0);
    ASSERT_TRUE(Item("Run1").isEnabled());

    Item("Run1").trigger();
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return std::stol(Variable("COUNT").value_or("-1")) > first; }));
    Item("BPause1").trigger();
    ASSERT_TRUE(RunEnded());
    EXPECT_TRUE(Form().Run().Paused());

    EXPECT_EQ(Item("Reload").text(), "Re&load (Abandon Run)");
    ASSERT_TRUE(Item("Reload").isEnabled());
    Item("Reload").trigger();
    ASSERT_TRUE(Loaded(path));
    EXPECT_EQ(Variable("COUNT").value_or("-1"), "0");
}

// The run-time error box: Yes goes on with the run, No ends it there.
TEST_F(RunControlTest, RuntimeErrorAsksWhetherToGoOn) {
    const std::string path = WriteScript("fault.zls",
                                         "@integer count\n"      // 1
                                         "@string s\n"           // 2
                                         "@count = 1\n"          // 3
                                         "@s = argvalue(9)\n"    // 4: error 503
                                         "@count = count + 10\n" // 5
                                         "@count = count + 100\n");  // 6
    struct Case {
        QPushButton* TdlgCustomMsg::*button;
        const char* countAfter;
        bool goesOn;
    };
    for (const Case& c : {Case{&TdlgCustomMsg::btnYes, "11", true}, Case{&TdlgCustomMsg::btnNo, "1", false}}) {
        SCOPED_TRACE(c.goesOn ? "Yes" : "No");
        ASSERT_TRUE(LoadAndWait(path));
        ASSERT_TRUE(SetBreakpoint(6));
        std::string question;
        DialogAnswerer answers({PressBoxButton(c.button, &question)});
        Item("Run1").trigger();
        if (c.goesOn) {
            ASSERT_TRUE(HeldAt(6));
        } else {
            ASSERT_TRUE(RunEnded());
        }
        ASSERT_EQ(answers.Seen().size(), 1u);
        EXPECT_NE(answers.Seen()[0].toStdString().find("Script Runtime Error"), std::string::npos);
        EXPECT_EQ(question, "A script runtime error has occurred : ZEL: Invalid argument number \nContinue with execution?");
        EXPECT_EQ(Variable("COUNT"), c.countAfter);
        EXPECT_NE(Messages().find("USER : Runtime error 503 'ZEL: Invalid argument number' occurred on line 00004 in file "),
                  std::string::npos);
        if (c.goesOn) {
            Item("Run1").trigger();
            ASSERT_TRUE(RunEnded());
        }
    }
}

// An edit in the editor blocks Run until it is saved; Reload saves it and
// compiles the new text.
TEST_F(RunControlTest, ReloadAfterAnEditRunsTheNewText) {
    const std::string path = WriteScript("count.zls", kCounter);
    ASSERT_TRUE(LoadAndWait(path));
    // The operator's edit: line 5 adds 50 now.
    QTextCursor edit = Editor().ActiveView()->Editor()->document()->find("count + 10");
    ASSERT_FALSE(edit.isNull());
    edit.insertText("count + 50");
    {
        DialogAnswerer answers({PressBoxButton(&TdlgCustomMsg::btnOK)});
        Item("Run1").trigger();
        ASSERT_EQ(answers.Seen().size(), 1u);
        EXPECT_NE(answers.Seen()[0].toStdString().find("Script File Changed"), std::string::npos);
        EXPECT_FALSE(Form().Run().Running());
    }
    Item("Reload").trigger();
    ASSERT_TRUE(Loaded(path));
    ASSERT_TRUE(SetBreakpoint(6));
    Item("Run1").trigger();
    ASSERT_TRUE(HeldAt(6));
    EXPECT_EQ(Variable("COUNT"), "53");
    std::ifstream saved(path);
    std::stringstream text;
    text << saved.rdbuf();
    EXPECT_NE(text.str().find("count + 50"), std::string::npos);
}

// Check Syntax while held reloads the sources and goes on from the same
// line: counting starts afresh at line 4.
TEST_F(RunControlTest, CheckSyntaxKeepsTheExecutionPosition) {
    const std::string path = WriteScript("count.zls", kCounter);
    ASSERT_TRUE(LoadAndWait(path));
    ASSERT_TRUE(SetBreakpoint(4));
    Item("Run1").trigger();
    ASSERT_TRUE(HeldAt(4));
    Form().CheckSyntax1Click();
    ASSERT_TRUE(Loaded(path));
    EXPECT_FALSE(Form().Run().CheckSyntaxPending());
    EXPECT_EQ(Editor().ActiveView()->CurrentRow(), 4 - 1);  // the view counts rows from 0
    ASSERT_TRUE(SetBreakpoint(6));
    Item("Run1").trigger();
    ASSERT_TRUE(HeldAt(6));
    EXPECT_EQ(Variable("COUNT"), "11");  // lines 4 and 5 only
}

TEST_F(RunControlTest, TraceFromAScriptChecksTheItemForOnExactly) {
    struct Case {
        const char* argument;
        bool checked;
    };
    Host().Trace = false;
    for (const Case& c : {Case{"ON", true}, Case{"on", false}, Case{"ON", true}, Case{"OFF", false}}) {
        SCOPED_TRACE(c.argument);
        MessageQueue* user = Form().Bus().Queue(msg::UserQueue);
        ZELmessage* request = user->NewMessage(msg::Main::KwTrace);
        msg::SetText(*request, 0, c.argument);
        std::atomic<bool> done{false};
        std::atomic<int32_t> sent{-2};
        std::thread script([&] {
            sent = user->SendAndWait(request, msg::MainQueue);
            done = true;
        });
        EXPECT_TRUE(WindowRig::WaitUntil([&] { return done.load(); }));
        script.join();
        user->ReleaseMessage(request);
        EXPECT_EQ(sent, 0);
        EXPECT_TRUE(Host().requestOk);
        EXPECT_EQ(Item("TraceLines1").isChecked(), c.checked);
        EXPECT_FALSE(Host().Trace);  // the engine switched its own tracing
    }
}

// A pause while the script waits in a forwarded request (a WAITFOR at the
// simulated element for text that never comes) answers it as failed,
// cancelled by the operator, and clears the pending reply: the late
// completion is ignored and logged.
TEST_F(RunControlTest, PauseInAForwardedRequestClearsThePendingReply) {
    SimElementServer element;
    if (Item("AutoLogonAfterConnect1").isChecked()) Item("AutoLogonAfterConnect1").trigger();
    ASSERT_TRUE(LoadAndWait(WriteScript(
        "wait.zls", "@check(false)\n@integer n\n@MODE(\"MML\")\n@CONNECT(\"" + element.Address() +
                        "\")\n@LOGON(\"system\", \"SYSTEM\")\n@n = WAITFOR(60, \"NEVER SEEN\")\n@display(\"after\")\n")));
    Item("Run1").trigger();
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return Form().Run().ScriptRequest().Completion() == 115; }, 20000));
    Item("Pause1").trigger();
    EXPECT_EQ(Form().Run().ScriptRequest().Completion(), 0);
    EXPECT_EQ(Host().LastError, msg::kErrorCancelled);
    ZELmessage* late = Form().Bus().GetMessage(115);
    msg::SetInt(*late, 0, -1);
    ASSERT_TRUE(Form().Bus().Post(msg::MainQueue, late, true));
    ASSERT_TRUE(RunEnded());
    EXPECT_FALSE(Host().requestOk);
    EXPECT_TRUE(WindowRig::WaitUntil(
        [&] { return SessionLog().find("Completion 115 ignored: no request is waiting for it") != std::string::npos; }));
}

// A pause while the script waits in INPUT withdraws the form: answering it
// afterwards answers nothing, so no later request of the script thread is
// released by it.
TEST_F(RunControlTest, PauseInAScriptWindowWithdrawsIt) {
    ASSERT_TRUE(LoadAndWait(WriteScript("ask.zls", "@string a\n@input(a, \"Name\")\n")));
    Item("Run1").trigger();
    ASSERT_TRUE(WindowRig::WaitUntil([&] { return Form().Dialogs().InputDialog().isVisible(); }));
    Item("Pause1").trigger();
    EXPECT_FALSE(Form().Dialogs().InputDialog().isVisible());
    ASSERT_TRUE(RunEnded());

    const auto answer = Form().Dialogs().InputDialog().OnAnswer;
    bool answered = false;
    Form().Dialogs().InputDialog().OnAnswer = [&](bool, const std::string&) { answered = true; };
    Form().Dialogs().InputDialog().accept();
    Form().Dialogs().InputDialog().OnAnswer = answer;
    EXPECT_FALSE(answered);
}

// A completion nobody waits for, or a notice of the script host that it
// does not wait for, never releases a script waiting for something else.
TEST_F(RunControlTest, StrayCompletionLeavesAHeldScriptHeld) {
    TraceOn();
    const std::string path = WriteScript("count.zls", kCounter);
    ASSERT_TRUE(LoadAndWait(path));
    Item("Step1").trigger();
    ASSERT_TRUE(HeldAt(1));
    Item("Step1").trigger();
    ASSERT_TRUE(HeldAt(2));
    for (int32_t number : {106, 116, int32_t(msg::Main::CompileStarted), int32_t(msg::Main::FileUnloaded)}) {
        ZELmessage* stray = Form().Bus().GetMessage(number);
        // The unload names a file the script does not have: an unload of
        // one of its own files would close its tab.
        const int32_t file = number == msg::Main::FileUnloaded ? Form().Run().MainFileIndex() + 50 : Form().Run().MainFileIndex();
        msg::SetInt(*stray, 0, number < 200 ? -1 : file);
        if (number > 200) msg::SetText(*stray, 1, path);
        ASSERT_TRUE(Form().Bus().Post(msg::MainQueue, stray, true));
    }
    EXPECT_TRUE(WindowRig::WaitUntil(
        [&] { return SessionLog().find("Completion 116 ignored: no request is waiting for it") != std::string::npos; }));
    EXPECT_EQ(Variable("COUNT"), "0");  // still held before line 2
    Item("Step1").trigger();
    ASSERT_TRUE(HeldAt(3));
    EXPECT_EQ(Variable("COUNT"), "1");
}

}  // namespace

namespace {

// The File menu's open command offers the script files and loads the one
// chosen, ready to run.
TEST_F(RunControlTest, OpenScriptFileFromTheFileMenuLoadsIt) {
    const std::string path = WriteScript("opened.zls", kCounter);
    DialogAnswerer answerer({DialogAnswerer::ChooseFile(QString::fromStdString(path))});
    Form().Actions().Get("Open1").trigger();
    ASSERT_TRUE(Loaded(path)) << Messages();
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0], "Open Script File");
}

}  // namespace
