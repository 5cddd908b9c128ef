// The command history and the variable watch, two pages of the tab pane.
// The history lists the host commands the communications program sent and
// sends a row again when the operator runs it. The watch lists the loaded
// script's variables through watch objects the script engine makes; the
// window owns those objects and deletes each with its row.
#include "app/TForm1.h"

#include "app/PanesController.h"

#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "bus/MessageController.h"
#include "CommandHistory/CommandHistory.h"
#include "DebugMessages/TDebugMessages.h"
#include "hosts/qorscriptzel.h"
#include "session/Qor_Session.h"
#include "PathNames.h"
#include "StatusCoolBar/TStatusCoolBar.h"
#include "Terminal/TKelm.h"
#include "VariableWatch/TVariableWatch.h"
#include "Zelwatch.h"

#include <QApplication>
#include <QTabWidget>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

std::string Text(const ZELstring& value) { return std::string(value.Data(), size_t(value.Length())); }

ZELstring Value(const std::string& text) {
    ZELstring value;
    value.SetBytes(text.data(), int32_t(std::min(text.size(), size_t(ZELstring::MaxLength))));
    return value;
}

}  // namespace

// The two pages: the history first, the watch just before the messages.
void TForm1::BuildHistoryAndWatch() {
    CommandHistory1 = new CommandHistory(TabPane);
    TabPane->insertTab(0, CommandHistory1, "Cmd History");
    VariableWatch1 = new TVariableWatch(TabPane);
    TabPane->insertTab(TabPane->indexOf(DebugMessages), VariableWatch1, "Watches");

    CommandHistory1->OnCommandExecute = [this](CommandHistory*, const std::string& command) {
        CommandHistory1CommandExecute(command);
    };
    CommandHistory1->OnOvertypeChange = [this](bool overtype) { StatusBar->SetInsert(overtype ? 1 : 0); };
    VariableWatch1->OnArrayDimRequest = [this](TVariableWatch*, const void* reference, long* lower, long* upper) {
        VariableWatch1ArrayDimRequest(reference, lower, upper);
    };
    VariableWatch1->OnArrayWatchRequest = [this](TVariableWatch*, const void* reference, const int* indices,
                                                 std::string& name, const void*& cell, std::string& value,
                                                 bool& valid) {
        VariableWatch1ArrayWatchRequest(reference, indices, name, cell, value, valid);
    };
    VariableWatch1->OnVariableValueModified = [this](TVariableWatch*, const void* reference, const std::string& value,
                                                     bool& valid) {
        valid = WatchObject(reference) != nullptr && WatchObject(reference)->SetValue(Value(value));
    };
}

// Focus entering the tab pane: the terminal keeps the keyboard, for control
// characters only, and the pane's marker shows; the insert indicator is the
// history's, or blank on the other pages.
void TForm1::BindTabPaneFocus() {
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now == nullptr) return;
        const bool inPane = panes_->PaneWidget(Pane::Tab)->isAncestorOf(now);
        if (inPane && !tabPaneFocused_) {
            tabPaneFocused_ = true;
            PageControl1Enter();
        } else if (!inPane && tabPaneFocused_) {
            tabPaneFocused_ = false;
            Kelm->DisableControlChars();
        }
        if (inPane) StatusBar->SetInsert(CommandHistory1->isAncestorOf(now) || now == CommandHistory1
                                             ? (CommandHistory1->Overtype() ? 1 : 0)
                                             : -1);
    });
}

void TForm1::PageControl1Enter() {
    TermEnter();
    Kelm->EnableControlChars();
    panes_->MarkActive(Pane::Tab);
}

// ---------------------------------------------------------------- history

// MAIN 107: a0 the command sent, a1 its help text.
void TForm1::AddHistoryCommand(ZELmessage& message) {
    const std::string command = msg::GetText(message, 0);
    if (command != lastHistoryCommand) {
        CommandHistory1->AddCommand(command);
        lastHistoryCommand = command;
    }
    helpCommand = msg::GetText(message, 1);
}

// MAIN 226, CMDHIST: a0 the file, a1 the mode; a mode beginning with W
// (either case) saves, any other loads.
void TForm1::LoadSaveHistory(ZELmessage& message) {
    const std::string file = msg::GetText(message, 0);
    const std::string mode = msg::GetText(message, 1);
    if (!mode.empty() && std::toupper(static_cast<unsigned char>(mode[0])) == 'W')
        CommandHistory1->SaveToFile(file);
    else
        CommandHistory1->LoadFromFile(file, false);
    AnswerScript(true);
}

// The session's history file: the settings' name in the session's roaming
// folder.
std::string TForm1::CommandHistoryPath() const {
    return session_->GetRoamingFolder() + "/" + sessionSettings_.historyFileName;
}

// The history the session kept. A file that cannot be taken (not a text
// file, too large, unreadable) is put aside as NAME.damaged and the history
// starts empty; a file with more commands than the history holds loads its
// first rows and is copied to NAME.overlong first, so the commands left out
// are not written over at exit. Either is told in the messages pane.
void TForm1::LoadCommandHistory() {
    const std::string path = CommandHistoryPath();
    CommandHistory1->SetMaxCommands(sessionSettings_.maxCommands);
    CommandHistory1->Clear();
    CommandHistory1->SetFileName(path);
    historyFileSavable_ = true;
    if (!platform::PathExists(path)) return;
    if (!CommandHistory1->Load()) {
        const std::string kept = path + ".damaged";
        std::error_code error;
        std::filesystem::rename(path, kept, error);
        historyFileSavable_ = !error;
        ShowMainMessage("The command history file " + path + " could not be loaded (" + CommandHistory1->LastError() +
                        (error ? "); it is left as it is and the history will not be saved over it."
                               : "); it is kept as " + kept + " and the history starts empty."));
        return;
    }
    if (const int leftOut = CommandHistory1->CommandsLeftOut(); leftOut > 0) {
        const std::string kept = path + ".overlong";
        std::error_code error;
        std::filesystem::copy_file(path, kept, std::filesystem::copy_options::overwrite_existing, error);
        historyFileSavable_ = !error;
        ShowMainMessage("The command history file " + path + " holds " + std::to_string(leftOut) +
                        " more commands than the history's " + std::to_string(CommandHistory1->GetMaxCommands()) +
                        " rows" + (error ? "; it will not be saved over." : "; the whole file is kept as " + kept + "."));
    }
    CommandHistory1->ScrollTo(CommandHistory1->getLastOccupiedRow());
}

void TForm1::SaveCommandHistory() {
    if (!session_ || !historyFileSavable_) return;
    if (!CommandHistory1->SaveToFile(CommandHistoryPath()))
        LogLine("Could not write " + CommandHistoryPath() + ": " + CommandHistory1->LastError());
}

// A history row run again: one COMM 7 at a time, so a row run twice before
// the first has gone is sent once.
void TForm1::CommandHistory1CommandExecute(const std::string& command) {
    Kelm->ScrollToEnd();
    helpCommand = lastHistoryCommand = command;
    ZELmessage* send = bus_->GetMessage(msg::Comm::HostCommand);
    msg::SetText(*send, 0, command);
    msg::SetInt(*send, 1, 0);
    if (!bus_->Post(msg::CommQueue, send, false)) bus_->ReleaseMessage(send);
}

// ---------------------------------------------------------------- watch

ZELvariable* TForm1::WatchObject(const void* reference) const {
    const auto found = watchObjects_.find(reference);
    return found == watchObjects_.end() ? nullptr : found->second.get();
}

// Adds a row for the watch object, which the window then owns.
void TForm1::AddWatchRow(std::unique_ptr<ZELvariable> variable, const std::string& fileName) {
    ZELvariable* object = variable.get();
    watchObjects_[object] = std::move(variable);
    VariableWatch1->AddVariable(Text(object->name), object->file, fileName, object->line, object->dimensions, object);
}

// The script's variables as rows, in the host's order, until it has none.
void TForm1::FillWatchList(const std::string& fileName) {
    qorscriptzel* host = ScriptHost();
    if (host == nullptr) return;
    for (int32_t index = 0;; ++index) {
        std::unique_ptr<ZELvariable> variable(host->GetVariable(index));
        if (!variable) break;
        AddWatchRow(std::move(variable), fileName);
    }
}

void TForm1::RedrawWatches() { VariableWatch1->DisplayRows(1, VariableWatch1->RowCount() - 1); }

// After a trace line, on the first file of a Kavane script and from Update
// Watches. The Kavane interpreter makes its variables as it runs, so its
// list is made again, keeping the watched names watched.
void TForm1::RefreshWatches() {
    if (KavaneEngineRuns()) {
        std::vector<std::string> watched;
        for (int row = 1; TWatchVar* variable = VariableWatch1->GetWatchVariable(row); ++row)
            watched.push_back(variable->Name());
        ClearWatchList();
        FillWatchList(userScriptFile);
        // A row taken into the watched group leaves the rows behind it where
        // they were, so the walk goes on with the next.
        for (int row = 1; TWatchVar* variable = RowVariable(row); ++row) {
            const auto name = std::find(watched.begin(), watched.end(), variable->Name());
            if (variable->Watched() || name == watched.end()) continue;
            watched.erase(name);
            VariableWatch1->EnableWatch(row);
        }
    }
    for (int row = 1; TWatchVar* variable = VariableWatch1->GetWatchVariable(row); ++row) {
        ZELstring value;
        ZELvariable* object = WatchObject(variable->Reference());
        if (object == nullptr || !object->GetValue(value)) value.Clear();
        variable->SetValue(Text(value));
    }
    RedrawWatches();
}

// Clear Watches: every row stays, none is watched.
void TForm1::ClearWatches() {
    while (VariableWatch1->GetWatchVariableCount() > 0) VariableWatch1->DisableWatch(1);
}

// The rows of an unloaded file go, with their watch objects.
void TForm1::RemoveFileWatches(int32_t file) {
    int row = 1;
    while (TWatchVar* variable = RowVariable(row)) {
        if (variable->FileIndex() != file) {
            ++row;
            continue;
        }
        const std::unique_ptr<TWatchVar> removed = VariableWatch1->RemoveRow(row);
        if (removed) watchObjects_.erase(removed->Reference());
    }
    RedrawWatches();
}

// The variable shown in a grid row (1 is the first below the header), or
// null beyond the last.
TWatchVar* TForm1::RowVariable(int row) const {
    if (TWatchVar* watched = VariableWatch1->GetWatchVariable(row)) return watched;
    return VariableWatch1->GetListVariable(row);
}

void TForm1::ClearWatchList() {
    VariableWatch1->Clear();
    watchObjects_.clear();
}

void TForm1::VariableWatch1ArrayDimRequest(const void* reference, long* lower, long* upper) {
    ZELvariable* array = WatchObject(reference);
    if (array == nullptr) return;
    int32_t low[TWatchVar::MaxDimensions] = {}, high[TWatchVar::MaxDimensions] = {};
    const int32_t count = std::min<int32_t>(array->GetBounds(low, high), TWatchVar::MaxDimensions);
    for (int32_t i = 0; i < count; ++i) {
        lower[i] = low[i];
        upper[i] = high[i];
    }
}

// A cell of a watched array as a row of its own; the window owns its watch.
void TForm1::VariableWatch1ArrayWatchRequest(const void* reference, const int* indices, std::string& name,
                                             const void*& cell, std::string& value, bool& valid) {
    ZELvariable* array = WatchObject(reference);
    valid = false;
    cell = nullptr;
    if (array == nullptr) return;
    int32_t at[TWatchVar::MaxDimensions] = {};
    for (int32_t i = 0; i < std::min<int32_t>(array->dimensions, TWatchVar::MaxDimensions); ++i) at[i] = indices[i];
    std::unique_ptr<ZELvariable> element(array->GetElement(at));
    if (!element) return;
    ZELstring text;
    if (!element->GetValue(text)) text.Clear();
    value = Text(text);
    name = Text(element->name);
    cell = element.get();
    watchObjects_[cell] = std::move(element);
    valid = true;
}
