// Script run control: the Script menu and its tool buttons, whose commands
// the run controller carries out (app/RunController.h). The window keeps
// the names its menus and the other units call them by.
#include "app/TForm1.h"

#include "app/MenuCommands.h"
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
