// The command history and the variable watch, two pages of the tab pane.
// The history lists the host commands the communications program sent and
// sends a row again when the operator runs it. The watch lists the loaded
// script's variables (WatchController).
#include "app/TForm1.h"

#include "app/PanesController.h"
#include "app/WatchController.h"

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

#include <QApplication>
#include <QTabWidget>

#include <algorithm>
#include <cctype>
#include <filesystem>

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
        valid = watches_->SetValue(reference, value);
    };
    watches_ = new WatchController(this, *VariableWatch1, [this] { return ScriptHost(); });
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

WatchController& TForm1::Watches() const { return *watches_; }
void TForm1::RefreshWatches() { watches_->Refresh(userScriptFile); }
void TForm1::ClearWatches() { watches_->UnwatchAll(); }
void TForm1::RemoveFileWatches(int32_t file) { watches_->RemoveFile(file); }
void TForm1::ClearWatchList() { watches_->Clear(); }
void TForm1::VariableWatch1ArrayDimRequest(const void* reference, long* lower, long* upper) {
    watches_->ArrayBounds(reference, lower, upper);
}
void TForm1::VariableWatch1ArrayWatchRequest(const void* reference, const int* indices, std::string& name,
                                             const void*& cell, std::string& value, bool& valid) {
    watches_->ArrayCell(reference, indices, name, cell, value, valid);
}
