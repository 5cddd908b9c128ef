// Script run control: the Script menu and its tool buttons load, check,
// run, step, pause and reload the user script, which runs on the script
// thread. The window keeps a small run state, enables the commands from it,
// and answers the script thread's blocking callbacks (script loaded, run
// about to start, trace line, run-time error). Stepping works by
// holding a trace line: the window leaves it unanswered until the operator
// runs, steps or pauses.
#include "app/TForm1.h"

#include "app/MenuCommands.h"

#include "app/ScriptInputDialogs.h"
#include "app/TdlgCustomMsg.h"
#include "app/TdlgForm.h"
#include "app/TdlgMenuFrm.h"
#include "app/UserScriptPort.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "bus/MessageController.h"
#include "CFView/TTabbedCMDFileView.h"
#include "DebugMessages/TDebugMessages.h"
#include "hosts/qorscriptzel.h"
#include "StatusCoolBar/TStatusCoolBar.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolBar>

#include <cstdio>

namespace {

std::string Formatted(const char* format, long a, const std::string& b, long c, const std::string& d) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, a, b.c_str(), c, d.c_str());
    return buffer;
}

}  // namespace

// ---------------------------------------------------------------- menus

void TForm1::BuildRunControlMenus() {
    QMenu* script = actions_->AddMenu(menuBar(), "Script1", "&Script");
    CheckSyntax1 = AddMenuItem(script, "CheckSyntax1", "&Check Syntax");
    // Reloading is also how a paused run is abandoned: the caption says so.
    Reload = AddMenuItem(script, "Reload", "Re&load (Abandon Run)");
    // Plain function keys: the Ctrl ones are the operator's function keys,
    // and F3 finds in the terminal.
    Run1 = AddMenuItem(script, "Run1", "&Run");
    Run1->setShortcut(QKeySequence(Qt::Key_F9));
    Step1 = AddMenuItem(script, "Step1", "&Step");
    Step1->setShortcut(QKeySequence(Qt::Key_F8));
    Pause1 = AddMenuItem(script, "Pause1", "&Pause");
    Pause1->setShortcut(QKeySequence(Qt::Key_F7));
    script->addSeparator();
    UpdateWatches1 = AddMenuItem(script, "UpdateWatches1", "&Update Watches");
    ClearWatches1 = AddMenuItem(script, "ClearWatches1", "Clear &Watches");

    BuildPreferencesMenu();

    RunToolBar = addToolBar("Script");
    RunToolBar->setObjectName("RunToolBar");
    BCheckSyntax1 = AddToolButton(RunToolBar, "BCheckSyntax1", "Check", "Check Syntax (Re-load)");
    BReload1 = AddToolButton(RunToolBar, "BReload1", "Reload", "Reload script (abandons a paused run)");
    BRun1 = AddToolButton(RunToolBar, "BRun1", "Run", "Run (Execute from start)");
    BStep1 = AddToolButton(RunToolBar, "BStep1", "Step", "Step (Requires Preferences->Trace Script Files");
    BPause1 = AddToolButton(RunToolBar, "BPause1", "Pause", "Halt (Stop execution but don't unload)");

    for (QAction* command : {CheckSyntax1, BCheckSyntax1})
        connect(command, &QAction::triggered, this, [this] { CheckSyntax1Click(); });
    for (QAction* command : {Reload, BReload1}) connect(command, &QAction::triggered, this, [this] { ReloadScript(); });
    for (QAction* command : {Run1, BRun1}) connect(command, &QAction::triggered, this, [this] { RunScript(false); });
    for (QAction* command : {Step1, BStep1}) connect(command, &QAction::triggered, this, [this] { StepScript(); });
    for (QAction* command : {Pause1, BPause1}) connect(command, &QAction::triggered, this, [this] { PauseScript(); });
    connect(UpdateWatches1, &QAction::triggered, this, [this] { RefreshWatches(); });
    connect(ClearWatches1, &QAction::triggered, this, [this] { ClearWatches(); });

    EnableRunCommands(false, false, false, false);
}

void TForm1::EnableRunCommands(bool reload, bool run, bool step, bool pause) {
    CheckSyntax1->setEnabled(reload && !scriptLoaded);
    Reload->setEnabled(reload);
    Run1->setEnabled(run);
    Step1->setEnabled(step && TraceLines1->isChecked());
    Pause1->setEnabled(pause);
    const std::pair<QAction*, QAction*> buttons[] = {
        {BCheckSyntax1, CheckSyntax1}, {BReload1, Reload}, {BRun1, Run1}, {BStep1, Step1}, {BPause1, Pause1}};
    for (const auto& [button, item] : buttons) button->setEnabled(item->isEnabled());
}

TTabbedCMDFileView* TForm1::Editor() const { return static_cast<TTabbedCMDFileView*>(EditorPane); }

qorscriptzel* TForm1::ScriptHost() const { return script_ != nullptr ? script_->ScriptHost() : nullptr; }

bool TForm1::KavaneEngineRuns() const {
    const qorscriptzel* host = ScriptHost();
    return host != nullptr && host->EngineKind() == ZEL::EngineKavane;
}

// A script window still open must not answer a later request once its
// script no longer waits for it.
void TForm1::WithdrawScriptWindows() {
    dlgInputForm->Withdraw();
    dlgInKey->Withdraw();
    dlgPrompt->Withdraw();
    dlgMenuFrm->Withdraw();
    dlgForm->Withdraw();
}

// Releases the script thread from the callback it waits in; the answer
// fields it will read are written before this.
void TForm1::ReleaseScriptThread() { bus_->Signal(msg::UserQueue); }

// ---------------------------------------------------------------- commands

void TForm1::LoadScript(const std::string& fileName) {
    qorscriptzel* host = ScriptHost();
    if (host != nullptr && host->ScriptLoaded) {
        host->ScriptLoaded = false;
        bus_->Queue(msg::CommQueue)->PostNew(msg::Comm::NoUserScript, true);
    }
    if (checkSyntaxPending && host != nullptr) {
        int32_t file = 0, line = 0;
        ZELstring path;
        host->GetCurrentFile(file, line, path);
        savedFileOffset = file - mainFileIndex;
        savedLine = line;
    }
    Editor()->CloseAll(false);
    DebugMessages->Clear();
    StatusBar->SetScriptStatus("Loading");
    if (!loadCursorShown_) QApplication::setOverrideCursor(Qt::WaitCursor);
    loadCursorShown_ = true;
    sessionSettings_.reopen.Add(fileName);
    RefreshReopenItems();

    ZELmessage* load = bus_->GetMessage(msg::User::LoadScript);
    msg::SetText(*load, 0, fileName);
    if (!bus_->Post(msg::UserQueue, load, true)) bus_->ReleaseMessage(load);
    scriptLoaded = true;
}

void TForm1::ReloadScript() {
    engineSwitchReload = false;
    int32_t index = 0;
    std::string active;
    if (Editor()->GetActive(index, active)) {
        // Saving all editor files loads the active one again.
        Editor()->SaveAll();
        if (!active.empty()) LoadScript(active);
    } else if (!userScriptFile.empty()) {
        LoadScript(userScriptFile);
    }
}

// A reload that keeps the execution position. A script held at a line is
// halted there first, so that the script thread is free to load.
void TForm1::CheckSyntax1Click() {
    if (haltedAtLine) PauseScript();
    checkSyntaxPending = true;
    ReloadScript();
}

void TForm1::RunScript(bool step) {
    bool activeModified = false, otherModified = false;
    Editor()->Changes(activeModified, otherModified);
    if (activeModified || otherModified) {
        AppMessageBox("SCRIPT FILE(s) HAVE BEEN MODIFIED:\n Save or Reopen file(s) before attempting execution.",
                      "Script File Changed", msgbox::kOk);
        return;
    }
    Editor()->SetReadOnly(true);
    qorscriptzel* host = ScriptHost();
    if (host != nullptr) {
        host->stepOption = step;
        host->traceStop = false;
    }
    lastKey = -1;
    if (stepping || haltedAtLine) {
        // Held at a line: it goes on without stepping.
        stepping = false;
        haltedAtLine = false;
        EnableRunCommands(false, false, false, true);
        ReleaseScriptThread();
        return;
    }
    ShowUserMessage("Executing User Script");
    haltedAtLine = false;
    scriptLoaded = false;
    scriptPaused = false;
    scriptRunning = true;
    stepping = step;
    ZELmessage* run = bus_->GetMessage(msg::User::RunOrStep);
    msg::SetText(*run, 0, userScriptFile);
    msg::SetInt(*run, 2, 0);
    msg::SetInt(*run, 3, 0);
    msg::SetText(*run, 4, step ? "1" : "0");
    if (!bus_->Post(msg::UserQueue, run, true)) bus_->ReleaseMessage(run);
}

void TForm1::StepScript() {
    if (!stepping && !haltedAtLine) {
        RunScript(true);
        return;
    }
    StatusBar->SetScriptStatus("Stepping");
    EnableFileCommands(false, false, false, false);
    stepping = true;
    haltedAtLine = false;
    if (qorscriptzel* host = ScriptHost()) {
        host->stepOption = true;
        host->traceStop = false;
    }
    ReleaseScriptThread();
}

// Menu, tool button and MAIN 133. A line held by the window answers "stop";
// a script running freely, or waiting in a request, is paused: its request
// is answered as failed, the communications program gives it up at once,
// and neither the completion it waited for nor a script window it opened
// can answer a later request.
void TForm1::PauseScript() {
    stepping = false;
    qorscriptzel* host = ScriptHost();
    if (haltedAtLine) {
        haltedAtLine = false;
        if (host != nullptr) host->traceStop = true;
    } else {
        if (host != nullptr) {
            host->Pause();
            host->editWaitAbort = true;
            host->requestOk = false;
        }
        CancelScriptRequest();
        WithdrawScriptWindows();
    }
    ReleaseScriptThread();
    scriptPaused = true;
    scriptRunning = false;
}

// From the menu the item has toggled itself and the host follows it; from a
// script (TRACE, MAIN 273) the engine has switched its own tracing and only
// the item follows: checked for "ON" exactly.
void TForm1::SetTrace(bool fromScript, const std::string& argument) {
    qorscriptzel* host = ScriptHost();
    if (fromScript) {
        TraceLines1->setChecked(argument == "ON");
    } else if (host != nullptr) {
        host->Trace = TraceLines1->isChecked();
    }
    traceScriptFiles = TraceLines1->isChecked();
    const bool paused = host != nullptr && host->IsPaused();
    EnableRunCommands(Reload->isEnabled(), Run1->isEnabled(),
                      paused || haltedAtLine || stepping || scriptLoaded || scriptPaused, Pause1->isEnabled());
    if (fromScript) AnswerScript(true);
}

// ---------------------------------------------------------------- callbacks

// MAIN 269, after a load and before a command-line run; the thread waits.
void TForm1::ScriptLoaded(ZELmessage& message) {
    const bool loaded = msg::GetByte(message, 0) != 0;
    if (loadCursorShown_) QApplication::restoreOverrideCursor();
    loadCursorShown_ = false;
    Editor()->MakeActive(mainFileIndex);
    SetUserScriptFile(msg::GetText(message, 1));

    if (!loaded) {
        AppMessageBox("Script \"" + userScriptFile + "\" not found or has syntax errors. See Messages for details",
                      "Script Load Error", msgbox::kOk);
        TabPane->setCurrentWidget(DebugMessages);
    }
    qorscriptzel* host = ScriptHost();
    if (scriptRunning && loaded) {
        lastKey = -1;
        stepping = false;
        if (host != nullptr) host->stepOption = false;
        ShowUserMessage("Executing User Script");
        haltedAtLine = false;
        scriptLoaded = false;
        scriptPaused = false;
        Editor()->SetReadOnly(true);
        EnableRunCommands(false, false, false, true);
        EnableFileCommands(false, false, false, false);
    } else {
        scriptRunning = false;
        EnableRunCommands(true, loaded, loaded, false);
        EnableFileCommands(true, true, true, true);
    }

    // SETREPLY and PARAMISS start afresh for the new script.
    for (const auto& [code, value] :
         {std::pair{msg::Comm::SetReply, 0}, std::pair{msg::Comm::SetReply, -1}, std::pair{msg::Comm::Paramiss, -1}}) {
        ZELmessage* reset = bus_->GetMessage(code);
        msg::SetInt(*reset, 0, value);
        if (!bus_->Post(msg::CommQueue, reset, true)) bus_->ReleaseMessage(reset);
    }

    if (loaded) {
        if (checkSyntaxPending) {
            // The kept position, re-based on the new first file.
            savedFileOffset += mainFileIndex;
            Editor()->SetCurrentRow(savedFileOffset, savedLine, false);
            if (host != nullptr) host->GotoLabel(ZELstring(), savedFileOffset, savedLine);
            checkSyntaxPending = false;
        } else {
            Editor()->SetCurrentRow(mainFileIndex, 1, false);
        }
    }
    ReleaseScriptThread();
}

// MAIN 283: the engine starts running once answered.
void TForm1::ResumeExecuting() {
    StatusBar->SetScriptStatus("Executing");
    EnableRunCommands(false, false, false, true);
    EnableFileCommands(false, false, false, false);
    AnswerScript(true);
}

// MAIN 207: a0 file, a1 line, a2 the engine asks to stop here. A line that
// stops, or any line while stepping, is held until Run, Step or Pause.
void TForm1::TraceLine(ZELmessage& message) {
    const int32_t file = msg::GetInt(message, 0);
    const int32_t line = msg::GetInt(message, 1);
    haltedAtLine = msg::GetByte(message, 2) != 0;
    Editor()->SetCurrentRow(file, line, true);
    if (scriptRunning || stepping) Editor()->ClearErrors(file, line);
    RefreshWatches();
    if (haltedAtLine || stepping) {
        EnableRunCommands(false, true, true, true);
        return;
    }
    if (qorscriptzel* host = ScriptHost()) host->traceStop = false;
    ReleaseScriptThread();
}

// MAIN 219: a0 file, a1 line, a2 ask, a3 error code, a4 error text. With ask
// set the operator decides whether the run goes on; the engine is resumed
// before the thread is released, so that it cannot see the pause.
void TForm1::ShowRuntimeError(ZELmessage& message) {
    const int32_t file = msg::GetInt(message, 0);
    const int32_t line = msg::GetInt(message, 1);
    const bool ask = msg::GetByte(message, 2) != 0;
    const int32_t code = msg::GetInt(message, 3);
    const std::string text = msg::GetText(message, 4);
    Editor()->SetRuntimeError(file, line);
    ShowUserMessage(Formatted("Runtime error %ld '%s' occurred on line %05ld in file %s", code, text, line,
                              Editor()->GetFileNameFromIndex(file)));
    qorscriptzel* host = ScriptHost();
    bool stop = false;
    if (ask) {
        if (host != nullptr) host->Pause();
        stop = AppMessageBox("A script runtime error has occurred : " + text + " \nContinue with execution?",
                             "Script Runtime Error", msgbox::kYesNo) != msgbox::kResultYes;
    }
    if (host != nullptr) {
        host->runtimeStop = stop;
        if (!stop) host->Resume();
    }
    ReleaseScriptThread();
    if (ask) activateWindow();
}

// The end of a run (MAIN 205 and 271): the commands for a loaded or an
// unloaded script, and the editor open for changes again.
void TForm1::RunFinished(bool imageKept) {
    haltedAtLine = false;
    EnableRunCommands(true, imageKept, imageKept, false);
    EnableFileCommands(true, true, true, true);
    Editor()->SetReadOnly(false);
    if (qorscriptzel* host = ScriptHost()) host->stepOption = false;
    // The last line run stays marked, no longer as executing.
    int32_t index = 0;
    std::string name;
    int tab = 0;
    TCMDFileView* view = Editor()->GetActive(index, name) ? Editor()->GetViewByIndex(index, tab) : nullptr;
    if (view != nullptr) Editor()->SetCurrentRow(index, view->CurrentRow() + 1, false);  // the view counts from 0
}

