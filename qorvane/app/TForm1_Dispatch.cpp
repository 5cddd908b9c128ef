// The GUI thread's side of the bus: a post to MAIN queues a wake-up event to
// the window unless one is pending already, and each wake-up takes every
// MAIN message waiting, in order, handing each to the handler for its
// number, for at most a time budget (what is left waits for the next
// wake-up, so timers, input and painting keep their turn). A handler that
// opens a box lets later messages be handled while the box is open; a close
// waits for it.
#include "app/TForm1.h"

#include "app/ComPortRequests.h"
#include "app/ConnectionController.h"
#include "app/PanesController.h"
#include "app/UserScriptPort.h"
#include "bus/MessageCatalogue.h"
#include "CFView/TTabbedCMDFileView.h"
#include "bus/MessageCells.h"
#include "bus/MessageController.h"
#include "bus/RequestTable.h"
#include "DebugMessages/TDebugMessages.h"
#include "DrawWindow/TDrawWindow.h"
#include "hosts/qorscriptzel.h"
#include "StatusCoolBar/TStatusCoolBar.h"
#include "Terminal/TKelm.h"
#include "session/ExitStatus.h"
#include "zel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

const QEvent::Type kMainWakeUp = static_cast<QEvent::Type>(QEvent::registerEventType());

// The identity a completion carries back (0 from the window's own menus).
int32_t RequestIdentity(ZELmessage& message) {
    auto* carried = dynamic_cast<ITmessage*>(&message);
    return carried != nullptr ? carried->JobID : 0;
}

}  // namespace

void TForm1::PostWakeUp() { QCoreApplication::postEvent(this, new QEvent(kMainWakeUp)); }

bool TForm1::event(QEvent* event) {
    if (event->type() != kMainWakeUp) return QMainWindow::event(event);
    if (!formReady_) {
        // Dispatched once the window is ready; until then the wake-up stays
        // pending, so posts bring no more.
        wakeUpKept_ = true;
    } else if (!GatherHostOutput()) {
        ProcessMainQueue();
    }
    return true;
}

// A printout comes as a stream of host output messages. Woken for the first
// few of them, the window waits a moment with its wake-up still pending, so
// the messages that follow join them and are taken together instead of one
// wake-up each; a backlog, or a wake-up with no host output, is taken at
// once.
bool TForm1::GatherHostOutput() {
    if (gatheringOutput_) return true;
    if (mainQueue_->Count() >= kGatherBelowCount || !mainQueue_->HasQueued(msg::Main::TerminalOutput)) return false;
    gatheringOutput_ = true;
    QTimer::singleShot(kGatherTime, Qt::PreciseTimer, this, [this] {
        gatheringOutput_ = false;
        if (formReady_) {
            ProcessMainQueue();
        } else {
            wakeUpKept_ = true;
        }
    });
    return true;
}

void TForm1::SetFormReady(bool ready) {
    formReady_ = ready;
    if (!ready || !wakeUpKept_) return;
    wakeUpKept_ = false;
    PostWakeUp();
}

void TForm1::ProcessMainQueue() {
    // Cleared before the first pop: a post from here on wakes the window
    // again, and one made before is found by the pops below.
    mainQueue_->WakeUpTaken();
    {
        const CloseHold hold(*this);
        const auto deadline = std::chrono::steady_clock::now() + kDispatchBudget;
        ZELmessage* message = nullptr;
        while (formReady_ && mainQueue_->Pop(message)) {
            // Host output is written to the terminal in runs: whatever else
            // comes next sees the screen with all the output before it.
            if (message->Type != msg::Main::TerminalOutput) FlushTermText();
            HandleMainMessage(message);
            // A handler that forwarded or kept the message has left nothing here.
            bus_->ReleaseMessage(message);
            if (std::chrono::steady_clock::now() >= deadline) break;
        }
        FlushTermText();
        // Messages left by the budget (or by a shutdown begun in a handler)
        // are taken on the next wake-up.
        if (!mainQueue_->IsEmpty()) {
            if (formReady_) mainQueue_->Wake();
            else wakeUpKept_ = true;
        }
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
    // Host output, by far the most frequent, is no completion: it skips the
    // look-up in the request table.
    if (number == Main::TerminalOutput) {
        PutTermText(m);
        return;
    }
    if (IsCompletion(number)) {
        CompleteRequest(m);
        return;
    }
    switch (number) {
    case Main::DebugLine: ShowCommMessage(GetText(m, 0)); return;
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
    case Main::ScriptDialogBox: dialogs_.ShowScriptDialog(m); return;
    case Main::ModeNotice: connection_->AddMode(GetText(m, 0), GetText(m, 1)); return;
    case Main::ModeList: connection_->AddSubMode(GetText(m, 0), GetText(m, 1), GetText(m, 2)); return;
    case Main::OptionValue: AskKeyTimeout(GetInt(m, 0)); return;
    // A mode set by a script or an automation client: the terminal drops
    // its host-cursor handling until the mode set arrives (MAIN 110).
    case Main::KwMode:
    case Main::AutoSetMode: Kelm->SetOperatingMode(std::string()); break;
    case Main::KwConnect:
    case Main::AutoConnect: ForwardUnattendedConnect(message); return;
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
    if (const Request* request = FindRequest(number)) {
        if (HandleForwarded(message, *request)) return;
        if (HandleWindowRequest(message)) return;
        RefuseRequest(m, *request);
        return;
    }
    RefuseUnknown(m);
}

// A request whose handler the window does not have answers at once as
// failed, so the script (or automation client) never waits on it.
void TForm1::RefuseRequest(ZELmessage& message, const msg::Request& request) {
    LogLine("Request " + std::to_string(message.Type) + " refused: the window does not carry it out");
    if (request.FromAutomationOnly()) {
        automation_.RefuseJob(message);
        return;
    }
    if (script_ != nullptr) script_->Host().LastError = 0;
    AnswerScript(false);
}

// A number in no table: an automation client's job (it carries its client)
// is refused at once; anything else has nobody waiting that could be told,
// and goes back to the pool.
void TForm1::RefuseUnknown(ZELmessage& message) {
    auto* job = dynamic_cast<ITmessage*>(&message);
    if (job == nullptr || job->server == nullptr) {
        LogLine("MAIN " + std::to_string(message.Type) + " dropped: no such request or notice");
        return;
    }
    LogLine("Automation request " + std::to_string(message.Type) + " refused: no such request");
    automation_.RefuseJob(message);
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

void TForm1::CompleteRequest(ZELmessage& message) {
    using namespace msg;
    if (PaneEventSetDone(RequestIdentity(message), GetInt(message, kResultCell) != 0)) return;
    const Request* rule = FindCompletion(message.Type);
    if (rule->focusOnCompletion) Kelm->setFocus();
    if (message.Type == Main::ConnectDone) {
        connection_->Connected(GetText(message, kFirstResultCell), GetText(message, kSecondResultCell));
    }
    if (message.Type == Main::ModeSet) connection_->ModeSet(GetText(message, kFirstResultCell));
    const int32_t result = GetInt(message, kResultCell);
    if (message.Type == Main::LogonDone && result != 0) connection_->LoggedOn();
    const int32_t error = GetInt(message, kErrorCell);
    const int32_t identity = RequestIdentity(message);
    PendingRequest& scriptRequest = run_.ScriptRequest();
    PendingRequest& autoRequest = automation_.Request();
    const bool autoNumber = autoRequest.AwaitsNumber(message.Type);
    const bool scriptNumber = scriptRequest.AwaitsNumber(message.Type);
    const bool forAuto = autoRequest.AnsweredBy(message.Type, identity);
    const bool forScript = scriptRequest.AnsweredBy(message.Type, identity);
    if (!autoNumber && !scriptNumber) {
        // Nobody waits for it (a paused script's request, say): it must not
        // answer whatever request comes next. The reply to a SEND is kept
        // for the WAITREPLY that may follow.
        if (message.Type == Main::ReplyComplete) run_.SendReply().Reported(identity, result, error);
        LogLine("Completion " + std::to_string(message.Type) + " ignored: no request is waiting for it");
    } else if (!forAuto && !forScript) {
        // The late answer of a request given up, while another request of
        // the same kind waits: it is not that one's answer.
        LogLine("Completion " + std::to_string(message.Type) + " of request " + std::to_string(identity) +
                " dropped: request " + std::to_string(scriptNumber ? scriptRequest.Identity() : autoRequest.Identity()) +
                " is the one waiting");
    }
    if (forAuto) automation_.CompleteJob(result, error);
    if (forScript) {
        scriptRequest.Clear();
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
    run_.RunEnded();
    const bool loaded = script_ != nullptr && script_->Host().ScriptLoaded;

    // An event script runs with USER 9 and ends with 205: a command-line
    // run (a utility script, an automation client's run) that ends
    // meanwhile is not its end.
    const bool eventEnded = eventScriptRunning && !loaded && !commandLineRun;
    if (eventEnded) {
        eventScriptRunning = false;
        ForwardToComm(message, Comm::NoUserScript);
    } else {
        ForwardToComm(message, Comm::UserScriptEnded);
    }

    if (loaded && ScriptHost() != nullptr && ScriptHost()->IsPaused()) {
        // The run stopped where it stands: Run goes on from there.
        StatusBar->SetScriptStatus("Execution Paused");
        ShowUserMessage("Execution Paused: Run goes on from here, Reload abandons the run");
    } else if (result != 0) {
        StatusBar->SetScriptStatus("Execution Finished");
        ShowUserMessage("Execution Finished");
    } else {
        StatusBar->SetScriptStatus("Execution Failed");
        ShowUserMessage("Execution Failed: Error number " + std::to_string(error));
    }
    if (commandLineRun && automation_.Request().Completion() == Main::CommandLineRunEnded) {
        automation_.CompleteJob(result, error);
    }

    run_.RunFinished(loaded);
    bus_->Signal(UserQueue);
    if (!loaded) bus_->Queue(CommQueue)->PostNew(Comm::NoUserScript, true);
    if (script_ != nullptr && script_->Host().QuitRequested) RequestExit(script_->Host().ExitStatus);
    // What the script asked of the panes ends with it, the drawing window
    // included.
    DrawWindow1->Active = 0;
    DrawWindow1->Clear();
    HighlightWindowTab(false);
    panes_->ClearOverrides();
    panes_->Arrange(0);
    // Events that fell due during the run start now.
    if (eventEnded)
        EventScriptEnded();
    else
        StartWaitingEvent();
}
