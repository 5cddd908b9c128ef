// Text and time events. The communications program owns the events and
// fires them; the window mirrors them in the "Text Events" and "Time Events"
// panes, passes the operator's edits there on to the communications program,
// and loads and runs an event's script when the program fires it.
#include "app/TForm1.h"

#include "app/ShellWorkers.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "bus/MessageController.h"
#include "CFView/TTabbedCMDFileView.h"
#include "DebugMessages/TDebugMessages.h"
#include "TextEventGrid/TTextEventGrid.h"
#include "TimeEventGrid/TTimeEventGrid.h"
#include "hosts/EventTable.h"
#include "hosts/qorscriptzel.h"
#include "VariableWatch/TVariableWatch.h"

#include <QTabWidget>
#include <QTimer>

#include <utility>

namespace {

// "YN" and the like: inhibited, then active, then the label.
std::string FlagsText(bool inhibited, bool active, const std::string& label) {
    return std::string(inhibited ? "Y" : "N") + (active ? "Y" : "N") + label;
}

bool FlagAt(const std::string& flags, size_t at) { return flags.size() > at && flags[at] == 'Y'; }

std::string LabelOf(const std::string& flags) { return flags.size() > 2 ? flags.substr(2) : std::string(); }

}  // namespace

// The two panes go before the watch, after the drawing window.
void TForm1::BuildEventPanes() {
    TextEventGrid1 = new TTextEventGrid(TabPane);
    TextEventGrid1->Loaded();
    TimeEventGrid1 = new TTimeEventGrid(TabPane);
    TimeEventGrid1->Loaded();
    const int watches = TabPane->indexOf(VariableWatch1);
    TabPane->insertTab(watches, TextEventGrid1, "Text Events");
    TabPane->insertTab(watches + 1, TimeEventGrid1, "Time Events");
    // Waiting events start as soon as a script ends; the timer also finds
    // the engine freed in any other way (a script closed, a pause ended).
    waitingEventsTimer_ = new QTimer(this);
    waitingEventsTimer_->setInterval(1000);
    connect(waitingEventsTimer_, &QTimer::timeout, this, [this] { StartWaitingEvent(); });

    // A change is reported in the pane only once the program has taken it:
    // a refusal is told in the messages pane instead.
    TextEventGrid1->OnTextEventAdded = [this](TTextEventGrid*, TTextEvent* event) {
        PostTextEvent(*event, 0, [this, added = *event] { TextEventGrid1->ReportAdded(added); });
    };
    TextEventGrid1->OnTextEventRemoved = [this](TTextEventGrid*, TTextEvent* event) {
        PostEventRemoval(event->FileName(), event->Label(), event->EventIndex());
    };
    // One request replaces the event, so a refused new record leaves the old one.
    TextEventGrid1->OnTextEventModified = [this](TTextEventGrid*, TTextEvent* before, TTextEvent* after) {
        PostTextEvent(*after, before->EventIndex(),
                      [this, pre = *before, post = *after] { TextEventGrid1->ReportModified(pre, post); });
    };
    TextEventGrid1->OnTextEventMessage = [this](TTextEventGrid*, const std::string& text) { ShowMainMessage(text); };
    TimeEventGrid1->OnTimeEventAdded = [this](TTimeEventGrid*, TTimeEvent* event) {
        PostTimeEvent(*event, 0, [this, added = *event] { TimeEventGrid1->ReportAdded(added); });
    };
    TimeEventGrid1->OnTimeEventRemoved = [this](TTimeEventGrid*, TTimeEvent* event) {
        PostEventRemoval(event->FileName(), event->Label(), event->EventIndex());
    };
    TimeEventGrid1->OnTimeEventModified = [this](TTimeEventGrid*, TTimeEvent* before, TTimeEvent* after) {
        PostTimeEvent(*after, before->EventIndex(),
                      [this, pre = *before, post = *after] { TimeEventGrid1->ReportModified(pre, post); });
    };
    TimeEventGrid1->OnTimeEventMessage = [this](TTimeEventGrid*, const std::string& text) { ShowMainMessage(text); };
}

// ---------------------------------------------------------------- to the panes

// MAIN 120: an empty a0 empties the pane; else a0 flags and label, a1
// slogan, a2 script, a3 log file, a4 the event's index.
void TForm1::UpdateTextEventGrid(ZELmessage& message) {
    const std::string flags = msg::GetText(message, 0);
    if (flags.empty()) {
        TextEventGrid1->Clear();
        return;
    }
    TTextEvent event(FlagAt(flags, 0), FlagAt(flags, 1), msg::GetText(message, 1), msg::GetText(message, 2),
                     LabelOf(flags), msg::GetText(message, 3), msg::GetInt(message, 4));
    // The program's table shown again is no change of the operator's: the
    // pane reports nothing of it.
    const auto report = std::exchange(TextEventGrid1->OnTextEventMessage, nullptr);
    TextEventGrid1->AddTextEvent(&event);
    TextEventGrid1->OnTextEventMessage = report;
}

// MAIN 123: as 120 for a time event: a1 start time, a2 script, a3 "A" (or
// "M") and the interval.
void TForm1::UpdateTimeEventGrid(ZELmessage& message) {
    const std::string flags = msg::GetText(message, 0);
    if (flags.empty()) {
        TimeEventGrid1->Clear();
        return;
    }
    const std::string schedule = msg::GetText(message, 3);
    TTimeEvent event(FlagAt(flags, 0), FlagAt(flags, 1), !schedule.empty() && schedule[0] == 'A',
                     schedule.empty() ? std::string() : schedule.substr(1), msg::GetText(message, 1),
                     msg::GetText(message, 2), LabelOf(flags), msg::GetInt(message, 4));
    const auto report = std::exchange(TimeEventGrid1->OnTimeEventMessage, nullptr);
    TimeEventGrid1->AddTimeEvent(&event);
    TimeEventGrid1->OnTimeEventMessage = report;
}

// ---------------------------------------------------------------- to the program

void TForm1::PostTextEvent(const TTextEvent& event, int32_t replacedIndex, std::function<void()> taken) {
    ZELmessage* set = bus_->GetMessage(msg::Comm::TextEvSet);
    msg::SetText(*set, 0, event.FileName());
    msg::SetText(*set, 1, FlagsText(event.Inhibited(), event.Active(), event.Label()));
    msg::SetText(*set, 2, event.Slogan());
    msg::SetText(*set, 3, event.LogFile());
    msg::SetInt(*set, 4, replacedIndex);
    PostPaneEventSet(set, std::move(taken));
}

void TForm1::PostTimeEvent(const TTimeEvent& event, int32_t replacedIndex, std::function<void()> taken) {
    ZELmessage* set = bus_->GetMessage(msg::Comm::TimeEvSet);
    msg::SetText(*set, 0, event.FileName());
    msg::SetText(*set, 1, FlagsText(event.Inhibited(), event.Active(), event.Label()));
    msg::SetText(*set, 2, event.StartTime());
    msg::SetText(*set, 3, (event.Reschedule() ? "A" : "M") + event.Interval());
    msg::SetInt(*set, 4, replacedIndex);
    PostPaneEventSet(set, std::move(taken));
}

// The set carries an identity of its own, so its completion is told from a
// script's and is not taken for the answer a script waits for.
void TForm1::PostPaneEventSet(ZELmessage* set, std::function<void()> taken) {
    const int32_t identity = StampRequestIdentity(*set);
    if (!bus_->Post(msg::CommQueue, set, true)) {
        bus_->ReleaseMessage(set);
        return;
    }
    paneEventSets_[identity] = std::move(taken);
}

bool TForm1::PaneEventSetDone(int32_t identity, bool taken) {
    const auto pending = paneEventSets_.find(identity);
    if (identity == 0 || pending == paneEventSets_.end()) return false;
    const std::function<void()> report = std::move(pending->second);
    paneEventSets_.erase(pending);
    if (taken && report) report();
    return true;
}

// One removal for text and time events alike.
void TForm1::PostEventRemoval(const std::string& fileName, const std::string& label, int32_t index) {
    ZELmessage* remove = bus_->GetMessage(msg::Comm::EvDelete);
    msg::SetText(*remove, 0, fileName);
    msg::SetText(*remove, 1, label);
    msg::SetInt(*remove, 2, index);
    if (!bus_->Post(msg::CommQueue, remove, true)) bus_->ReleaseMessage(remove);
}

// ---------------------------------------------------------------- firing

// MAIN 118, a0 script, a1 label, a2 what the event is ("text event 'X'"),
// a3 int its index, a4 int 1 for a text event; the communications thread
// waits for the answer in its register 0: -1 the script is started, 1 it
// waits for the engine, 0 refused because the queue of waiting events is
// full. No event is refused for a script that runs or a file in the editor.
void TForm1::EventTriggered(ZELmessage*& message) {
    ShowCommMessage("Got a text or time event trigger");
    const WaitingEvent event{msg::GetText(*message, 0), msg::GetText(*message, 1), msg::GetText(*message, 2),
                             msg::GetInt(*message, 3), msg::GetInt(*message, 4) != 0};
    events::Answer answer = events::Runs;
    if (waitingEvents_.Empty() && ScriptEngineFreeForEvents()) {
        StartEventScript(event);
    } else if (waitingEvents_.Add(event) == WaitingEvents::Added::Full) {
        answer = events::Refused;
        const std::string full = "The queue of waiting events is full (" +
                                 std::to_string(WaitingEvents::kCapacity) + " wait): the " + event.what + " (" +
                                 event.script + ") does not run";
        ShowMainMessage(full);
        LogLine(full);
    } else {
        answer = events::Waits;
        if (!waitingEventsTimer_->isActive()) waitingEventsTimer_->start();
    }
    ShowWaitingEvents();
    if (shell_->commsHost) shell_->commsHost->Registers[0].SetIntegerBytes(answer);
    bus_->Signal(msg::CommQueue);
}

bool TForm1::ScriptEngineFreeForEvents() const {
    if (eventScriptRunning || run_.Busy() || run_.HaltedAtLine() || run_.LoadPending() || run_.CheckSyntaxPending())
        return false;
    qorscriptzel* host = ScriptHost();
    return host == nullptr || !(host->ScriptLoaded && host->IsPaused());
}

void TForm1::StartWaitingEvent() {
    if (waitingEvents_.Empty()) waitingEventsTimer_->stop();
    if (waitingEvents_.Empty() || !ScriptEngineFreeForEvents()) return;
    const std::optional<WaitingEvent> next = waitingEvents_.Take();
    ShowMainMessage("The " + next->what + " runs " + next->script + (next->label.empty() ? "" : " at " + next->label) +
                    " after waiting");
    StartEventScript(*next);
    ShowWaitingEvents();
}

// The event's script is loaded and run in the script engine as an action
// script; the editor shows it only when the operator has no file open there.
void TForm1::StartEventScript(const WaitingEvent& event) {
    if (!eventSeries_) {
        eventSeries_ = true;
        eventKeepsEditor_ = Editor()->GetFileCount() > 0;
        operatorScriptLoaded_ = run_.RunOffered();
        operatorScriptFile_ = userScriptFile;
    }
    eventScriptRunning = true;
    if (!eventKeepsEditor_) {
        showActionScript = sessionSettings_.showAltGEtcScriptFiles;
        actionScriptStarted = true;
    }
    run_.NoteRunStarted();
    // GETEVENTLOG in the script answers for this event.
    ZELmessage* started = bus_->GetMessage(msg::Comm::EventStarted);
    msg::SetInt(*started, 0, event.index);
    if (!bus_->Post(msg::CommQueue, started, true)) bus_->ReleaseMessage(started);

    ZELmessage* load = bus_->GetMessage(msg::User::LoadScript);
    msg::SetText(*load, 0, event.script);
    msg::SetText(*load, 1, event.label);
    msg::SetText(*load, 2, "EVENT");
    if (!bus_->Post(msg::UserQueue, load, true)) bus_->ReleaseMessage(load);
    ZELmessage* run = bus_->GetMessage(msg::User::RunOrStep);
    msg::SetText(*run, 0, event.script);
    msg::SetText(*run, 1, event.label);
    msg::SetInt(*run, 2, 0);
    msg::SetInt(*run, 3, 0);
    msg::SetText(*run, 4, "");
    if (!bus_->Post(msg::UserQueue, run, true)) bus_->ReleaseMessage(run);
}

void TForm1::EventScriptEnded() {
    if (!eventKeepsEditor_) Editor()->CloseAll(true);
    if (!waitingEvents_.Empty()) {
        StartWaitingEvent();
        if (eventScriptRunning) return;
    }
    eventSeries_ = false;
    eventKeepsEditor_ = false;
    SetUserScriptFile(operatorScriptFile_);
    // The operator's script goes back into the engine, ready to run as
    // before, unless its file has changes the operator has not saved.
    bool activeModified = false, otherModified = false;
    Editor()->Changes(activeModified, otherModified);
    if (operatorScriptLoaded_ && !operatorScriptFile_.empty() && !activeModified && !otherModified)
        run_.LoadAgain(operatorScriptFile_);
    operatorScriptLoaded_ = false;
}

void TForm1::PrioritiseWaitingEvents(const std::string& script, const std::string& label) {
    waitingEvents_.Prioritise(script, label);
    ShowWaitingEvents();
}

void TForm1::ShowWaitingEvents() {
    const auto show = [this](QWidget* pane, const char* title, bool text) {
        const int tab = TabPane->indexOf(pane);
        if (tab < 0) return;
        const size_t waiting = waitingEvents_.Count(text);
        TabPane->setTabText(tab, waiting == 0 ? title : QString("%1 (%2 waiting)").arg(title).arg(waiting));
        TabPane->setTabToolTip(tab, QString::fromStdString(waitingEvents_.Describe(text)));
    };
    show(TextEventGrid1, "Text Events", true);
    show(TimeEventGrid1, "Time Events", false);
}
