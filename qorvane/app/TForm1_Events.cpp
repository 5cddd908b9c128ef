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
#include "VariableWatch/TVariableWatch.h"

#include <QTabWidget>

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

// MAIN 118, a0 script, a1 label; the communications thread waits for the
// answer in its register 0: -1 the script is started, 0 refused because a
// script runs or a file is open in the editor.
void TForm1::EventTriggered(ZELmessage*& message) {
    ShowCommMessage("Got a text or time event trigger");
    const bool accepted = !eventScriptRunning && Editor()->GetFileCount() == 0;
    if (accepted) {
        eventScriptRunning = true;
        showActionScript = sessionSettings_.showAltGEtcScriptFiles;
        actionScriptStarted = true;
        run_.NoteRunStarted();
        const std::string script = msg::GetText(*message, 0), label = msg::GetText(*message, 1);
        ZELmessage* run = bus_->GetMessage(msg::User::RunOrStep);
        msg::SetText(*run, 0, script);
        msg::SetText(*run, 1, label);
        msg::SetInt(*run, 2, 0);
        msg::SetInt(*run, 3, 0);
        msg::SetText(*run, 4, "");
        message->Type = msg::User::LoadScript;
        msg::SetText(*message, 2, "EVENT");
        if (!bus_->Post(msg::UserQueue, message, true)) bus_->ReleaseMessage(message);
        message = nullptr;
        if (!bus_->Post(msg::UserQueue, run, true)) bus_->ReleaseMessage(run);
    }
    if (shell_->commsHost) shell_->commsHost->Registers[0].SetIntegerBytes(accepted ? -1 : 0);
    bus_->Signal(msg::CommQueue);
}
