#include "app/RunController.h"

#include "app/ActionRegistry.h"
#include "app/TForm1.h"
#include "app/TdlgCustomMsg.h"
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
#include <QTabWidget>

#include <cstdio>

namespace {

std::string Formatted(const char* format, long a, const std::string& b, long c, const std::string& d) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, a, b.c_str(), c, d.c_str());
    return buffer;
}

}  // namespace

RunController::RunController(TForm1& window) : window_(window) {}

void RunController::BindCommands(const ActionRegistry& actions) {
    const auto command = [&actions](const char* item, const char* button) {
        return Command{&actions.Get(item), &actions.Get(button)};
    };
    checkSyntaxCommand_ = command("CheckSyntax1", "BCheckSyntax1");
    reloadCommand_ = command("Reload", "BReload1");
    runCommand_ = command("Run1", "BRun1");
    stepCommand_ = command("Step1", "BStep1");
    pauseCommand_ = command("Pause1", "BPause1");
    traceSwitch_ = &actions.Get("TraceLines1");
}

void RunController::Command::SetEnabled(bool enabled) const {
    item->setEnabled(enabled);
    button->setEnabled(enabled);
}

void RunController::EnableCommands(bool reload, bool run, bool step, bool pause) {
    checkSyntaxCommand_.SetEnabled(reload && !loaded_);
    reloadCommand_.SetEnabled(reload);
    runCommand_.SetEnabled(run);
    stepCommand_.SetEnabled(step && traceSwitch_->isChecked());
    pauseCommand_.SetEnabled(pause);
}

// ---------------------------------------------------------------- commands

void RunController::RememberPosition() {
    qorscriptzel* host = window_.ScriptHost();
    if (host == nullptr) return;
    int32_t file = 0, line = 0;
    ZELstring path;
    host->GetCurrentFile(file, line, path);
    savedFileOffset_ = file - mainFileIndex_;
    savedLine_ = line;
}

// The kept position, re-based on the new first file.
void RunController::RestorePosition() {
    const int32_t file = savedFileOffset_ + mainFileIndex_;
    window_.Editor()->SetCurrentRow(file, savedLine_, false);
    if (qorscriptzel* host = window_.ScriptHost()) host->GotoLabel(ZELstring(), file, savedLine_);
}

void RunController::Load(const std::string& fileName) {
    MessageController& bus = window_.Bus();
    qorscriptzel* host = window_.ScriptHost();
    if (host != nullptr && host->ScriptLoaded) {
        host->ScriptLoaded = false;
        bus.Queue(msg::CommQueue)->PostNew(msg::Comm::NoUserScript, true);
    }
    if (checkSyntaxPending_) RememberPosition();
    window_.Editor()->CloseAll(false);
    window_.DebugMessages->Clear();
    window_.StatusBar->SetScriptStatus("Loading");
    if (!loadCursorShown_) QApplication::setOverrideCursor(Qt::WaitCursor);
    loadCursorShown_ = true;
    window_.sessionSettings_.reopen.Add(fileName);
    window_.RefreshReopenItems();

    ZELmessage* load = bus.GetMessage(msg::User::LoadScript);
    msg::SetText(*load, 0, fileName);
    if (!bus.Post(msg::UserQueue, load, true)) bus.ReleaseMessage(load);
    loaded_ = true;
}

bool RunController::RunOffered() const { return runCommand_.item != nullptr && runCommand_.item->isEnabled(); }

void RunController::LoadAgain(const std::string& fileName) {
    MessageController& bus = window_.Bus();
    ZELmessage* load = bus.GetMessage(msg::User::LoadScript);
    msg::SetText(*load, 0, fileName);
    if (!bus.Post(msg::UserQueue, load, true)) {
        bus.ReleaseMessage(load);
        return;
    }
    loaded_ = true;
    loadingAgain_ = true;
}

void RunController::Reload() {
    reloadOnUnload_ = false;
    TTabbedCMDFileView* editor = window_.Editor();
    int32_t index = 0;
    std::string active;
    if (editor->GetActive(index, active)) {
        // Saving all editor files loads the active one again.
        editor->SaveAll();
        if (!active.empty()) Load(active);
    } else if (!window_.userScriptFile.empty()) {
        Load(window_.userScriptFile);
    }
}

// A script held at a line is halted there first, so that the script thread
// is free to load.
void RunController::CheckSyntax() {
    if (haltedAtLine_) Pause();
    checkSyntaxPending_ = true;
    Reload();
}

void RunController::Run(bool step) {
    TTabbedCMDFileView* editor = window_.Editor();
    bool activeModified = false, otherModified = false;
    editor->Changes(activeModified, otherModified);
    if (activeModified || otherModified) {
        window_.AppMessageBox(
            "SCRIPT FILE(s) HAVE BEEN MODIFIED:\n Save or Reopen file(s) before attempting execution.",
            "Script File Changed", msgbox::kOk);
        return;
    }
    editor->SetReadOnly(true);
    if (qorscriptzel* host = window_.ScriptHost()) {
        host->stepOption = step;
        host->traceStop = false;
    }
    window_.lastKey = -1;
    if (stepping_ || haltedAtLine_) {
        // Held at a line: it goes on without stepping.
        stepping_ = false;
        haltedAtLine_ = false;
        EnableCommands(false, false, false, true);
        window_.ReleaseScriptThread();
        return;
    }
    StartRun(step);
}

void RunController::StartRun(bool step) {
    window_.ShowUserMessage("Executing User Script");
    haltedAtLine_ = false;
    loaded_ = false;
    paused_ = false;
    running_ = true;
    stepping_ = step;
    MessageController& bus = window_.Bus();
    ZELmessage* run = bus.GetMessage(msg::User::RunOrStep);
    msg::SetText(*run, 0, window_.userScriptFile);
    msg::SetInt(*run, 2, 0);
    msg::SetInt(*run, 3, 0);
    msg::SetText(*run, 4, step ? "1" : "0");
    if (!bus.Post(msg::UserQueue, run, true)) bus.ReleaseMessage(run);
}

void RunController::Step() {
    if (!stepping_ && !haltedAtLine_) {
        Run(true);
        return;
    }
    window_.StatusBar->SetScriptStatus("Stepping");
    window_.EnableFileCommands(false, false, false, false);
    stepping_ = true;
    haltedAtLine_ = false;
    if (qorscriptzel* host = window_.ScriptHost()) {
        host->stepOption = true;
        host->traceStop = false;
    }
    window_.ReleaseScriptThread();
}

// A line held by the window answers "stop"; a script running freely, or
// waiting in a request, is paused: its request is answered as failed (a
// request of the communications program with "Cancelled by the operator"),
// the communications program gives it up at once, and neither the
// completion it waited for nor a script window it opened can answer a later
// request.
void RunController::Pause() {
    stepping_ = false;
    qorscriptzel* host = window_.ScriptHost();
    if (haltedAtLine_) {
        haltedAtLine_ = false;
        if (host != nullptr) host->traceStop = true;
    } else {
        if (host != nullptr) {
            host->Pause();
            host->editWaitAbort = true;
        }
        FailScriptRequest(host);
        window_.Dialogs().WithdrawScriptWindows();
    }
    window_.ReleaseScriptThread();
    paused_ = true;
    running_ = false;
}

void RunController::Stop() {
    qorscriptzel* host = window_.ScriptHost();
    if (host != nullptr) {
        host->Stop();
        host->editWaitAbort = true;
    }
    FailScriptRequest(host);
    window_.Dialogs().WithdrawScriptWindows();
    window_.ReleaseScriptThread();
}

// From the menu the item has toggled itself and the host follows it; from a
// script the engine has switched its own tracing and only the item follows:
// checked for "ON" exactly.
void RunController::SetTrace(bool fromScript, const std::string& argument) {
    TForm1& w = window_;
    qorscriptzel* host = w.ScriptHost();
    if (fromScript) {
        traceSwitch_->setChecked(argument == "ON");
    } else if (host != nullptr) {
        host->Trace = traceSwitch_->isChecked();
    }
    const bool paused = host != nullptr && host->IsPaused();
    EnableCommands(reloadCommand_.item->isEnabled(), runCommand_.item->isEnabled(),
                   paused || haltedAtLine_ || stepping_ || loaded_ || paused_, pauseCommand_.item->isEnabled());
    if (fromScript) w.AnswerScript(true);
}

bool RunController::CancelScriptRequest() { return scriptRequest_.GiveUp(window_.Bus()); }

// The script's request fails, and when the communications program had it,
// the script reads why (GETERRORFLAG): "Cancelled by the operator".
void RunController::FailScriptRequest(qorscriptzel* host) {
    if (host != nullptr) host->requestOk = false;
    if (CancelScriptRequest() && host != nullptr) host->LastError = msg::kErrorCancelled;
}

// ---------------------------------------------------------------- notices

void RunController::ResetScriptReplies() {
    MessageController& bus = window_.Bus();
    for (const auto& [code, value] :
         {std::pair{msg::Comm::SetReply, 0}, std::pair{msg::Comm::SetReply, -1}, std::pair{msg::Comm::Paramiss, -1}}) {
        ZELmessage* reset = bus.GetMessage(code);
        msg::SetInt(*reset, 0, value);
        if (!bus.Post(msg::CommQueue, reset, true)) bus.ReleaseMessage(reset);
    }
}

// After a load and before a command-line run; the thread waits.
void RunController::ScriptLoaded(ZELmessage& message) {
    TForm1& w = window_;
    TTabbedCMDFileView* editor = w.Editor();
    const bool loaded = msg::GetByte(message, 0) != 0;
    if (loadCursorShown_) QApplication::restoreOverrideCursor();
    loadCursorShown_ = false;
    loadingAgain_ = false;
    const bool shown = w.EditorShowsScript();
    if (shown) editor->MakeActive(mainFileIndex_);
    w.SetUserScriptFile(msg::GetText(message, 1));

    if (!loaded) {
        w.AppMessageBox("Script \"" + w.userScriptFile + "\" not found or has syntax errors. See Messages for details",
                        "Script Load Error", msgbox::kOk);
        w.TabPane->setCurrentWidget(w.DebugMessages);
    }
    if (running_ && loaded) {
        w.lastKey = -1;
        stepping_ = false;
        if (qorscriptzel* host = w.ScriptHost()) host->stepOption = false;
        w.ShowUserMessage("Executing User Script");
        haltedAtLine_ = false;
        loaded_ = false;
        paused_ = false;
        if (shown) editor->SetReadOnly(true);
        EnableCommands(false, false, false, true);
        w.EnableFileCommands(false, false, false, false);
    } else {
        running_ = false;
        EnableCommands(true, loaded, loaded, false);
        w.EnableFileCommands(true, true, true, true);
    }
    ResetScriptReplies();

    if (loaded && shown) {
        if (checkSyntaxPending_) {
            RestorePosition();
            checkSyntaxPending_ = false;
        } else {
            editor->SetCurrentRow(mainFileIndex_, 1, false);
        }
    }
    window_.ReleaseScriptThread();
}

// The engine starts running once answered.
void RunController::ResumeExecuting() {
    window_.StatusBar->SetScriptStatus("Executing");
    EnableCommands(false, false, false, true);
    window_.EnableFileCommands(false, false, false, false);
    window_.AnswerScript(true);
}

// a0 file, a1 line, a2 the engine asks to stop here. A line that stops, or
// any line while stepping, is held until Run, Step or Pause.
void RunController::TraceLine(ZELmessage& message) {
    TTabbedCMDFileView* editor = window_.Editor();
    const int32_t file = msg::GetInt(message, 0);
    const int32_t line = msg::GetInt(message, 1);
    haltedAtLine_ = msg::GetByte(message, 2) != 0;
    if (window_.EditorShowsScript()) {
        editor->SetCurrentRow(file, line, true);
        if (running_ || stepping_) editor->ClearErrors(file, line);
    }
    window_.RefreshWatches();
    if (haltedAtLine_ || stepping_) {
        EnableCommands(false, true, true, true);
        return;
    }
    if (qorscriptzel* host = window_.ScriptHost()) host->traceStop = false;
    window_.ReleaseScriptThread();
}

// a0 file, a1 line, a2 ask, a3 error code, a4 error text. With ask set the
// operator decides whether the run goes on; the engine is resumed before
// the thread is released, so that it cannot see the pause.
void RunController::ShowRuntimeError(ZELmessage& message) {
    TForm1& w = window_;
    const int32_t file = msg::GetInt(message, 0);
    const int32_t line = msg::GetInt(message, 1);
    const bool ask = msg::GetByte(message, 2) != 0;
    const int32_t code = msg::GetInt(message, 3);
    const std::string text = msg::GetText(message, 4);
    if (w.EditorShowsScript()) w.Editor()->SetRuntimeError(file, line);
    w.ShowUserMessage(Formatted("Runtime error %ld '%s' occurred on line %05ld in file %s", code, text, line,
                                w.Editor()->GetFileNameFromIndex(file)));
    qorscriptzel* host = w.ScriptHost();
    bool stop = false;
    if (ask) {
        if (host != nullptr) host->Pause();
        stop = w.AppMessageBox("A script runtime error has occurred : " + text + " \nContinue with execution?",
                               "Script Runtime Error", msgbox::kYesNo) != msgbox::kResultYes;
    }
    if (host != nullptr) {
        host->runtimeStop = stop;
        if (!stop) host->Resume();
    }
    window_.ReleaseScriptThread();
    if (ask) w.activateWindow();
}

void RunController::RunEnded() {
    running_ = false;
    stepping_ = false;
    CancelScriptRequest();
    sendReply_.Forget();
    window_.Dialogs().WithdrawScriptWindows();
}

void RunController::RunFinished(bool imageKept) {
    TTabbedCMDFileView* editor = window_.Editor();
    haltedAtLine_ = false;
    EnableCommands(true, imageKept, imageKept, false);
    window_.EnableFileCommands(true, true, true, true);
    editor->SetReadOnly(false);
    if (qorscriptzel* host = window_.ScriptHost()) host->stepOption = false;
    // The last line run stays marked, no longer as executing.
    int32_t index = 0;
    std::string name;
    int tab = 0;
    TCMDFileView* view = editor->GetActive(index, name) ? editor->GetViewByIndex(index, tab) : nullptr;
    if (view != nullptr) editor->SetCurrentRow(index, view->CurrentRow() + 1, false);  // the view counts from 0
}

void RunController::ScriptUnloaded() {
    if (!reloadOnUnload_) return;
    reloadOnUnload_ = false;
    Reload();
}
