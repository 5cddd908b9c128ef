// Script run control: the Script menu and its tool buttons, whose commands
// the run controller carries out (app/RunController.h). The window keeps
// the names its menus and the other units call them by.
#include "app/TForm1.h"

#include "app/ActionRegistry.h"
#include "app/RunController.h"
#include "app/UserScriptPort.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageController.h"
#include "CFView/TTabbedCMDFileView.h"
#include "hosts/qorscriptzel.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <functional>
#include <utility>
#include <vector>

// ---------------------------------------------------------------- menus

void TForm1::BuildRunControlMenus() {
    QMenu* script = actions_->AddMenu(menuBar(), "Script1", "&Script");
    // Reloading is also how a paused run is abandoned: the caption says so.
    // Plain function keys: the Ctrl ones are the operator's function keys,
    // and F3 finds in the terminal.
    actions_->AddItems(script, {
                                   {"CheckSyntax1", "&Check Syntax"},
                                   {"Reload", "Re&load (Abandon Run)"},
                                   {"Run1", "&Run", QKeySequence(Qt::Key_F9)},
                                   {"Step1", "&Step", QKeySequence(Qt::Key_F8)},
                                   {"Pause1", "&Pause", QKeySequence(Qt::Key_F7)},
                                   {},
                                   {"UpdateWatches1", "&Update Watches"},
                                   {"ClearWatches1", "Clear &Watches"},
                               });

    BuildPreferencesMenu();

    QToolBar* runToolBar = addToolBar("Script");
    runToolBar->setObjectName("RunToolBar");
    for (const ActionSpec& button : {
             ActionSpec{"BCheckSyntax1", "Check", {}, "Check Syntax (Re-load)"},
             ActionSpec{"BReload1", "Reload", {}, "Reload script (abandons a paused run)"},
             ActionSpec{"BRun1", "Run", {}, "Run (Execute from start)"},
             ActionSpec{"BStep1", "Step", {}, "Step (Requires Preferences->Trace Script Files"},
             ActionSpec{"BPause1", "Pause", {}, "Halt (Stop execution but don't unload)"},
         })
        actions_->AddToolButton(runToolBar, button);

    // Each command's menu item and tool button.
    const std::pair<std::vector<const char*>, std::function<void()>> commands[] = {
        {{"CheckSyntax1", "BCheckSyntax1"}, [this] { CheckSyntax1Click(); }},
        {{"Reload", "BReload1"}, [this] { ReloadScript(); }},
        {{"Run1", "BRun1"}, [this] { RunScript(false); }},
        {{"Step1", "BStep1"}, [this] { StepScript(); }},
        {{"Pause1", "BPause1"}, [this] { PauseScript(); }},
        {{"UpdateWatches1"}, [this] { RefreshWatches(); }},
        {{"ClearWatches1"}, [this] { ClearWatches(); }},
    };
    for (const auto& [ids, command] : commands) {
        for (const char* id : ids) connect(&actions_->Get(id), &QAction::triggered, this, command);
    }

    run_.BindCommands(*actions_);
    EnableRunCommands(false, false, false, false);
}

TTabbedCMDFileView* TForm1::Editor() const { return static_cast<TTabbedCMDFileView*>(EditorPane); }

qorscriptzel* TForm1::ScriptHost() const { return script_ != nullptr ? script_->ScriptHost() : nullptr; }

bool TForm1::KavaneEngineRuns() const {
    const qorscriptzel* host = ScriptHost();
    return host != nullptr && host->EngineKind() == ZEL::EngineKavane;
}

// Releases the script thread from the callback it waits in; the answer
// fields it will read are written before this.
void TForm1::ReleaseScriptThread() { bus_->Signal(msg::UserQueue); }

// ---------------------------------------------------------------- commands

void TForm1::EnableRunCommands(bool reload, bool run, bool step, bool pause) {
    run_.EnableCommands(reload, run, step, pause);
}
void TForm1::LoadScript(const std::string& fileName) { run_.Load(fileName); }
void TForm1::ReloadScript() { run_.Reload(); }
void TForm1::CheckSyntax1Click() { run_.CheckSyntax(); }
void TForm1::RunScript(bool step) { run_.Run(step); }
void TForm1::StepScript() { run_.Step(); }
void TForm1::PauseScript() { run_.Pause(); }
void TForm1::StopUserScript() { run_.Stop(); }
void TForm1::SetTrace(bool fromScript, const std::string& argument) { run_.SetTrace(fromScript, argument); }

void TForm1::ScriptLoaded(ZELmessage& message) { run_.ScriptLoaded(message); }
void TForm1::ResumeExecuting() { run_.ResumeExecuting(); }
void TForm1::TraceLine(ZELmessage& message) { run_.TraceLine(message); }
void TForm1::ShowRuntimeError(ZELmessage& message) { run_.ShowRuntimeError(message); }
