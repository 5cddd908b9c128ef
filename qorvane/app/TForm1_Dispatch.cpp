// The GUI thread's side of the bus: every post to MAIN queues one wake-up
// event to the window, and each wake-up takes one MAIN message and hands it
// to the handler for its number. A handler that opens a box lets later
// messages be handled while the box is open; a close waits for it.
#include "app/TForm1.h"

#include "app/ComPortRequests.h"
#include "app/UserScriptPort.h"
#include "bus/MessageCatalogue.h"
#include "CFView/TTabbedCMDFileView.h"
#include "bus/MessageCells.h"
#include "bus/MessageController.h"
#include "DebugMessages/TDebugMessages.h"
#include "DrawWindow/TDrawWindow.h"
#include "StatusCoolBar/TStatusCoolBar.h"
#include "Terminal/TKelm.h"
#include "session/ExitStatus.h"
#include "zel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <algorithm>

namespace {

const QEvent::Type kMainWakeUp = static_cast<QEvent::Type>(QEvent::registerEventType());

bool IsKeywordRequest(int32_t number) { return (number >= 209 && number <= 285) || number == msg::Main::KwLegacyMenu; }
bool IsAutomationRequest(int32_t number) { return number >= msg::Main::AutoRun && number <= msg::Main::AutoChangeSession; }

}  // namespace

void TForm1::PostWakeUp() { QCoreApplication::postEvent(this, new QEvent(kMainWakeUp)); }

bool TForm1::event(QEvent* event) {
    if (event->type() != kMainWakeUp) return QMainWindow::event(event);
    if (!formReady_) {
        ++keptWakeUps_;  // dispatched once the window is ready
    } else {
        ProcessMainQueue();
    }
    return true;
}

void TForm1::SetFormReady(bool ready) {
    formReady_ = ready;
    if (!ready) return;
    for (; keptWakeUps_ > 0; --keptWakeUps_) PostWakeUp();
}

void TForm1::ProcessMainQueue() {
    {
        const CloseHold hold(*this);
        ZELmessage* message = nullptr;
        if (!mainQueue_->Pop(message) || message == nullptr) return;  // a duplicate wake-up
        HandleMainMessage(message);
        // A handler that forwarded or kept the message has left nothing here.
        bus_->ReleaseMessage(message);
    }
    // The messages pane shows its queued lines once the bus is quiet, so a
    // burst of lines costs one repaint; lines left while other queues are
    // busy are shown a moment later, so the last lines of a burst never wait
    // for the next message.
    if (!MessagesPaneShown() || DebugMessages->QueuedCount() == 0) return;
    if (BusQuiet()) {
        DebugMessages->PaintWin();
    } else if (!messagesRepaintDue_) {
        messagesRepaintDue_ = true;
        QTimer::singleShot(kMessagesRepaintMs, this, [this] {
            messagesRepaintDue_ = false;
            if (MessagesPaneShown()) DebugMessages->PaintWin();
        });
    }
}

bool TForm1::MessagesPaneShown() const {
    return TabPane->isVisible() && TabPane->currentWidget() == DebugMessages;
}

bool TForm1::BusQuiet() {
    for (int32_t queue = 0; queue < msg::kQueueCount; ++queue) {
        if (!bus_->Queue(queue)->IsEmpty()) return false;
    }
    return true;
}

void TForm1::HandleMainMessage(ZELmessage*& message) {
    using namespace msg;
    ZELmessage& m = *message;
    const int32_t number = m.Type;
    if (IsCompletion(number)) {
        CompleteRequest(m);
        return;
    }
    switch (number) {
    case Main::DebugLine: ShowCommMessage(GetText(m, 0)); return;
    case Main::TerminalOutput: PutTermText(m); return;
    case Main::TerminalRequest: SetLeadSpaceStripping(GetInt(m, 0)); return;
    case Main::TerminalMark: SetTermMark(GetInt(m, 0), false); return;
    case Main::ScriptOutput: TermRequest(m); return;
    case Main::KwMark: SetTermMark(GetInt(m, 0), true); return;
    case Main::KwReply: GetTermRow(GetInt(m, 0)); return;
    case Main::KwReplylen: LinesSinceMark(); return;
    case Main::KwScan: ScanTerm(m); return;
    case Main::KwClrscr: ClearScreen(GetInt(m, 0)); return;
    case Main::CommsProgramMissing:
        FatalExit("Qorvane.zel was not found or requires updating.", session::kExitCommsProgramMissing);
        return;
    case Main::StatusText: StatusBar->SetStatus(GetText(m, 0)); return;
    case Main::PrintoutText: helpPrintout = GetText(m, 0); return;
    case Main::CommsVersion: backEndVersion = GetText(m, 0); return;
    case Main::CommsReady:
        if (OnCommsReady) OnCommsReady();
        return;
    case Main::ScriptDialogBox: ShowScriptDialog(m); return;
    case Main::ModeNotice: AddModeItem(m); return;
    case Main::ModeList: AddModeSubItem(m); return;
    case Main::OptionValue: AskKeyTimeout(GetInt(m, 0)); return;
    // A mode set by a script or an automation client: the terminal drops
    // its host-cursor handling until the mode set arrives (MAIN 110).
    case Main::KwMode:
    case Main::AutoSetMode: Kelm->SetOperatingMode(std::string()); break;
    case Main::AddAppMessage:
        if (script_ != nullptr) script_->Host().AddMessage(GetInt(m, 0), GetText(m, 1).c_str());
        return;
    case Main::DestinationNotice:
        destination = GetText(m, 0);
        via = GetText(m, 2);
        connected = GetInt(m, 1) != 0;
        StatusBar->SetConnected(connected);
        UpdateCaption(connected);
        return;
    case Main::HeaderAndExchange:
        headerText = GetText(m, 0);
        exchangeVendor = GetText(m, 1);
        exchangeSubset = GetText(m, 2);
        return;
    case Main::SaveRestoreFocus: SaveRestoreFocus(GetInt(m, 0) != 0); return;
    case Main::RunEnded:
    case Main::CommandLineRunEnded: ScriptFinished(message); return;
    case Main::PatternLevel: ForwardToComm(message, Comm::PatternLevel); return;
    case Main::PortSettingsRead: AnswerPortSettingsRead(m, *dlgComSettingsForm); return;
    case Main::PortSettingsApply: AnswerPortSettingsApply(m, *dlgComSettingsForm); return;
    case Main::PortSettingsShow: ShowPortSettingsReport(m, *dlgComSettingsForm); return;
    // Compile results and the editor's tabs (TForm1_CompileResults.cpp,
    // TForm1_EditorEvents.cpp).
    case Main::CompileError: ShowCompilerError(m); return;
    case Main::CompileWarning: ShowCompilerWarning(m); return;
    case Main::CompileFinished: ShowCompileSummary(m); return;
    case Main::FileLoaded: ScriptFileLoaded(m); return;
    case Main::CompileStarted: LoadScriptView(m); return;
    case Main::FileUnloaded: ScriptFileUnloaded(m); return;
    // The command history (TForm1_HistoryWatch.cpp).
    case Main::HistoryCommand: AddHistoryCommand(m); return;
    case Main::KwCmdhist: LoadSaveHistory(m); return;
    case Main::KwFunkey: SetFunctionKey(m); return;
    // Text and time events (TForm1_Events.cpp).
    case Main::TextEventEntry: UpdateTextEventGrid(m); return;
    case Main::TimeEventEntry: UpdateTimeEventGrid(m); return;
    case Main::RunEventScript: EventTriggered(message); return;
    case Main::KwEvdelete: SetInt(m, 2, 0); break;  // a script deletes by file and label only
    // The capture log (TForm1_FileMenu.cpp).
    case Main::KwLog: SetLogFile(message, std::string(), true, false); return;
    case Main::KwClose: CloseLogFile(message, true, false); return;
    case Main::AutoOpenLog: SetLogFile(message, std::string(), false, true); return;
    case Main::AutoCloseLog: CloseLogFile(message, false, true); return;
    // Script menus (TForm1_ScriptMenus.cpp).
    case Main::KwMenu: ShowAtMenu(); return;
    case Main::KwLegacyMenu: ShowAtMenuInWindow(); return;
    // Automation requests the window carries out (TForm1_Automation.cpp).
    case Main::AutoReset: AutoReset(m); return;
    case Main::AutoTerminalSize: AutoResize(m); return;
    case Main::AutoChangeSession: AutoChangeSession(m); return;
    // Run control (TForm1_RunControl.cpp).
    case Main::RuntimeError: ShowRuntimeError(m); return;
    case Main::TraceLine: TraceLine(m); return;
    case Main::ScriptLoaded: ScriptLoaded(m); return;
    case Main::RunAboutToStart: ResumeExecuting(); return;
    case Main::StopUserScript: PauseScript(); return;
    case Main::KwTrace: SetTrace(true, GetText(m, 0)); return;
    case Main::ScriptDebugLine: ShowUserMessage(GetText(m, 0)); return;
    default: break;
    }
    if (IsKeywordRequest(number) || IsAutomationRequest(number)) {
        if (HandleForwarded(message)) return;
        if (HandleWindowRequest(message)) return;
        RefuseRequest(m);
    }
    // Any other number: back to the pool without action.
}

// A request whose handler the window does not have answers at once as
// failed, so the script (or automation client) never waits on it.
void TForm1::RefuseRequest(ZELmessage& message) {
    if (IsAutomationRequest(message.Type)) {
        auto& request = static_cast<ITmessage&>(message);
        if (OnJobCompleted) OnJobCompleted(request.server, request.JobID, 0, 0);
        bus_->Signal(msg::AutoQueue);
        return;
    }
    if (script_ != nullptr) script_->Host().LastError = 0;
    AnswerScript(false);
}

void TForm1::AnswerScript(bool ok) {
    if (script_ != nullptr) script_->SetRequestOk(ok);
    bus_->Signal(msg::UserQueue);
}

void TForm1::SetRegisterText(int32_t index, const std::string& text) {
    if (script_ == nullptr) return;
    ZEL& host = script_->Host();
    if (index < 0 || size_t(index) >= host.Registers.size()) return;
    host.Registers[size_t(index)].SetBytes(text.data(), int32_t(std::min<size_t>(text.size(), ZELstring::MaxLength)));
}

void TForm1::SetRegisterInt(int32_t index, int32_t value) {
    if (script_ == nullptr) return;
    ZEL& host = script_->Host();
    if (index < 0 || size_t(index) >= host.Registers.size()) return;
    host.Registers[size_t(index)].SetIntegerBytes(value);
}

void TForm1::CompleteAutoJob(int32_t result, int32_t error) {
    pendingAutoReply_ = 0;
    void* server = autoServer;
    const int32_t job = autoJobId;
    autoServer = nullptr;
    autoJobId = 0;
    if (OnJobCompleted) OnJobCompleted(server, job, result, error);
    bus_->Signal(msg::AutoQueue);
}

void TForm1::CompleteRequest(ZELmessage& message) {
    using namespace msg;
    const CompletionRule* rule = FindCompletion(message.Type);
    if (rule->takesFocus) Kelm->setFocus();
    if (message.Type == Main::ConnectDone) {
        AddReconnectEntry(GetText(message, kFirstResultCell), GetText(message, kSecondResultCell));
    }
    if (message.Type == Main::ModeSet) OperatingModeChanged(message);
    const int32_t result = GetInt(message, kResultCell);
    const int32_t error = GetInt(message, kErrorCell);
    const bool forAuto = pendingAutoReply_ != 0 && message.Type == pendingAutoReply_;
    const bool forScript = pendingScriptReply_ != 0 && message.Type == pendingScriptReply_;
    if (!forAuto && !forScript) {
        // Nobody waits for it (a paused script's request, say): it must not
        // answer whatever request comes next.
        LogLine("Completion " + std::to_string(message.Type) + " ignored: no request is waiting for it");
    }
    if (forAuto) CompleteAutoJob(result, error);
    if (forScript) {
        pendingScriptReply_ = 0;
        if (script_ != nullptr) {
            script_->Host().LastError = error;
            if (rule->registers >= 1) SetRegisterText(0, GetText(message, kFirstResultCell));
            if (rule->registers >= 2) SetRegisterText(1, GetText(message, kSecondResultCell));
        }
        AnswerScript(result != 0);
    }
}

void TForm1::ScriptFinished(ZELmessage*& message) {
    using namespace msg;
    const int32_t result = GetInt(*message, kResultCell);
    const int32_t error = GetInt(*message, kErrorCell);
    const bool commandLineRun = message->Type == Main::CommandLineRunEnded;
    RefreshWatches();
    scriptRunning = false;
    stepping = false;
    pendingScriptReply_ = 0;
    const bool loaded = script_ != nullptr && script_->Host().ScriptLoaded;

    // An event script that has ended leaves the editor with its tab.
    if (eventScriptRunning && !loaded) {
        eventScriptRunning = false;
        Editor()->CloseActive(true);
        ForwardToComm(message, Comm::NoUserScript);
    } else {
        ForwardToComm(message, Comm::UserScriptEnded);
    }

    if (result != 0) {
        StatusBar->SetScriptStatus("Execution Finished");
        ShowUserMessage("Execution Finished");
    } else {
        StatusBar->SetScriptStatus("Execution Failed");
        ShowUserMessage("Execution Failed: Error number " + std::to_string(error));
    }
    if (commandLineRun && pendingAutoReply_ == Main::CommandLineRunEnded) CompleteAutoJob(result, error);

    RunFinished(loaded);
    bus_->Signal(UserQueue);
    if (!loaded) bus_->Queue(CommQueue)->PostNew(Comm::NoUserScript, true);
    if (script_ != nullptr && script_->Host().QuitRequested) RequestExit(script_->Host().ExitStatus);
    // What the script asked of the panes ends with it, the drawing window
    // included.
    DrawWindow1->Active = 0;
    DrawWindow1->Clear();
    HighlightWindowTab(false);
    ClearPaneOverrides();
    ArrangePanes(0);
}
