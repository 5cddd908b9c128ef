// The Preferences menu, the KEYTIMEOUT question of the communications
// program, and the scripting mode with the engine switch it makes.
#include "app/TForm1.h"

#include "app/ActionRegistry.h"
#include "app/TdlgComSettingsForm.h"
#include "app/TdlgCustomMsg.h"
#include "app/TdlgKeyTimeout.h"
#include "app/TdlgSwitchRuntimeMode.h"
#include "app/UserScriptPort.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "bus/MessageController.h"
#include "CFView/TTabbedCMDFileView.h"
#include "FunctionKeys/TFunctionKeys.h"
#include "hosts/qorscriptzel.h"
#include "session/Qor_Session.h"
#include "Terminal/TKelm.h"
#include "zel.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

namespace {

constexpr const char* kScriptExecuting = "Script is Executing";

}  // namespace

// ---------------------------------------------------------------- the menu

// Each check item toggles as it is clicked; its handler then applies the new
// check and keeps it in the settings written at shutdown.
void TForm1::BuildPreferencesMenu() {
    QMenu* menu = actions_->AddMenu(menuBar(), "Prefernces1", "&Preferences");
    menu->setToolTip("");
    actions_->AddItems(
        menu, {
                  {"AutoSave1", "&Auto Save Script Files", {}, nullptr, true},
                  {"TraceLines1", "&Trace Script Files", {}, "Enable Line Tracing / Variable Watching", true},
                  {"ShowAltGEtcScriptFiles1", "Show Alt+&G Etc Script Files", {}, nullptr, true},
                  {"ShowHints1", "Show Panel &Help", {}, "Turn Hint Display On or Off", true},
                  {"WarnOnImplicitHostcmd1", "&Warn On Implicit Hostcmd", {}, nullptr, true},
                  {"ErrorOnImplicitHostcmd1", "&Error On Implicit Hostcmd", {}, nullptr, true},
                  {"AutoLogonAfterConnect1", "Auto &Logon After Connect", {}, nullptr, true},
                  {"DisableBell1", "Disable &Bell Sounding", {}, nullptr, true},
                  {"SetKEYTIMEOUTvalue1", "Set &KEYTIMEOUT value"},
                  {"ComPortSettings1", "&Com Port Settings"},
                  {"ScriptingMode1", "&Switch Scripting Mode"},
              });
    // The tool-bar form of the mode switch is kept hidden.
    auto* switchMode = new QAction("Mode", this);
    switchMode->setObjectName("BSwitchRuntimeMode");
    switchMode->setToolTip("Switch Compatibility Mode");
    switchMode->setVisible(false);
    actions_->Register(switchMode);

    const std::pair<const char*, std::function<void(bool on)>> commands[] = {
        {"AutoSave1", [this](bool on) { sessionSettings_.autoSaveScriptFiles = on; }},
        {"TraceLines1", [this](bool) { SetTrace(false); }},
        {"ShowAltGEtcScriptFiles1", [this](bool on) { sessionSettings_.showAltGEtcScriptFiles = on; }},
        {"ShowHints1", [this](bool on) { SetPanelHints(on); }},
        // A click sets its option to the item's new check; an option
        // switched on clears the other, so at most one of the two is on.
        {"WarnOnImplicitHostcmd1",
         [this](bool on) {
             SetWarnOnImplicitHostcmd(on);
             if (on) SetErrorOnImplicitHostcmd(false);
         }},
        {"ErrorOnImplicitHostcmd1",
         [this](bool on) {
             SetErrorOnImplicitHostcmd(on);
             if (on) SetWarnOnImplicitHostcmd(false);
         }},
        {"AutoLogonAfterConnect1", [this](bool on) { SetAutoLogon(on); }},
        {"DisableBell1",
         [this](bool on) {
             sessionSettings_.disableBell = on;
             Kelm->SetBellDisabled(on);
         }},
        {"SetKEYTIMEOUTvalue1",
         [this](bool) {
             ZELmessage* message = bus_->GetMessage(msg::Comm::Options);
             if (!bus_->Post(msg::CommQueue, message, true)) bus_->ReleaseMessage(message);
         }},
        {"ComPortSettings1", [this](bool) { ComPortSettings1Click(); }},
        {"ScriptingMode1", [this](bool) { ScriptingMode1Click(); }},
        {"BSwitchRuntimeMode", [this](bool) { ScriptingMode1Click(); }},
    };
    for (const auto& [id, command] : commands) connect(&actions_->Get(id), &QAction::triggered, this, command);
}

// The stored checks, once the settings are read and the script host exists.
void TForm1::ApplyPreferences() {
    actions_->Get("AutoSave1").setChecked(sessionSettings_.autoSaveScriptFiles);
    actions_->Get("ShowAltGEtcScriptFiles1").setChecked(sessionSettings_.showAltGEtcScriptFiles);
    actions_->Get("AutoLogonAfterConnect1").setChecked(sessionSettings_.autoLogonAfterConnect);
    actions_->Get("DisableBell1").setChecked(sessionSettings_.disableBell);
    Kelm->SetBellDisabled(sessionSettings_.disableBell);
    SetWarnOnImplicitHostcmd(sessionSettings_.warnOnImplicitHostCmd);
    SetErrorOnImplicitHostcmd(sessionSettings_.errorOnImplicitHostCmd);
    SetPanelHints(settings_.showHints);
    Editor()->SetAutoMode(scriptingMode == 0);
    // One script file limit for the editor and for every script the host
    // loads, whichever way it was named (the command line included).
    Editor()->SetMaxFileKb(settings_.maxScriptFileKb);
    if (qorscriptzel* host = ScriptHost()) host->MaxScriptFileKb = settings_.maxScriptFileKb;
}

void TForm1::SetWarnOnImplicitHostcmd(bool on) {
    sessionSettings_.warnOnImplicitHostCmd = on;
    actions_->Get("WarnOnImplicitHostcmd1").setChecked(on);
    if (script_ != nullptr) script_->Host().WarnImplicitHostCommands = on;
}

void TForm1::SetErrorOnImplicitHostcmd(bool on) {
    sessionSettings_.errorOnImplicitHostCmd = on;
    actions_->Get("ErrorOnImplicitHostcmd1").setChecked(on);
    if (script_ != nullptr) script_->Host().ErrorImplicitHostCommands = on;
}

void TForm1::SetAutoLogon(bool on) {
    sessionSettings_.autoLogonAfterConnect = on;
    actions_->Get("AutoLogonAfterConnect1").setChecked(on);
    PostAutoLogon(on);
}

void TForm1::PostAutoLogon(bool on) {
    ZELmessage* message = bus_->GetMessage(msg::Comm::AutoLogon);
    msg::SetInt(*message, 0, on ? -1 : 0);
    if (!bus_->Post(msg::CommQueue, message, true)) bus_->ReleaseMessage(message);
}

// Tool buttons, tool bars and labels always show their hints; the other
// controls of the window only while the panel help is on (the window's
// event filter holds their hint events back otherwise).
void TForm1::SetPanelHints(bool on) {
    settings_.showHints = on;
    actions_->Get("ShowHints1").setChecked(on);
    panelHintsShown_ = on;
}

bool TForm1::HintHeldBack(const QObject* watched) const {
    if (panelHintsShown_ || !watched->isWidgetType()) return false;
    const auto* control = static_cast<const QWidget*>(watched);
    if (control->window() != this) return false;
    return qobject_cast<const QToolButton*>(control) == nullptr && qobject_cast<const QToolBar*>(control) == nullptr &&
           qobject_cast<const QLabel*>(control) == nullptr;
}

void TForm1::ComPortSettings1Click() {
    dlgComSettingsForm->SetSerialPortCount(serialPortCount);
    dlgComSettingsForm->exec();
}

// MAIN 139, the answer to COMM 49: a0 the KEYTIMEOUT in force. A negative
// value is offered back until the operator gives a valid one or cancels.
void TForm1::AskKeyTimeout(int32_t current) {
    int32_t value = current;
    for (;;) {
        dlgKeyTimeout->SetValue(value);
        dlgKeyTimeout->exec();
        value = dlgKeyTimeout->GetValue();
        if (value >= 0) break;
        const int32_t answer =
            AppMessageBox("The entered number must be 0 or positive", "Invalid Input", msgbox::kOkCancel);
        value = current;
        if (answer != msgbox::kResultOk) break;
    }
    if (value == current) return;
    ZELmessage* message = bus_->GetMessage(msg::Comm::KeyTimeout);
    msg::SetInt(*message, 0, value);
    if (!bus_->Post(msg::CommQueue, message, true)) bus_->ReleaseMessage(message);
}

// ---------------------------------------------------------------- scripting mode

void TForm1::ScriptingMode1Click() {
    if (run_.Running()) {
        AppMessageBox("You cannot change mode while a script is running", kScriptExecuting, msgbox::kOk);
        return;
    }
    const CloseHold hold(*this);
    dlgSwitchRuntimeMode->exec();
    // A cancelled dialog still rebuilds the engine, in the mode unchanged.
    SwitchEngine();
}

void TForm1::SwitchEngine() {
    if (run_.Running()) {
        AppMessageBox("You cannot change scripting mode while a script is running", kScriptExecuting, msgbox::kOk);
        return;
    }
    qorscriptzel* host = ScriptHost();
    const bool wasKavane = KavaneEngineRuns();
    run_.ReloadOnUnload(wasKavane);
    if (host != nullptr && !host->SwitchScriptingMode(scriptingMode)) {
        ShowMainMessage("The scripting mode could not be switched while the script engine is busy");
        run_.ReloadOnUnload(false);
        return;
    }
    Editor()->SetAutoMode(scriptingMode == 0);
    session_->BuildCaption(scriptingMode);
    ReadPaths();
    SetBaseCaption(session_->GetCaption());
    // The Kavane engine reports its files unloaded as it goes; the reload
    // follows those notices. Any other engine's script is loaded again now.
    if (!wasKavane) ReloadScript();
    FunctionKeys1->SelectAction(scriptingMode == 2);
}

// The editor refuses edits in the Auto mode: the operator may switch to a
// mode in which scripts are written. New asks the same.
void TForm1::TabbedCMDFileView1AutoEdit() {
    if (run_.Running()) {
        AppMessageBox("You must stop executing script and switch scripting mode to edit", kScriptExecuting,
                      msgbox::kOk);
        return;
    }
    const int32_t answer = AppMessageBox(
        "To edit or create scripts you must switch to either Qorvane or Kavane Scripting Mode.\n\n"
        "Do you wish to switch scripting mode?",
        "Cannot Edit in Auto Scripting Mode", msgbox::kYesNo);
    if (answer != msgbox::kResultYes) return;
    const CloseHold hold(*this);
    dlgSwitchRuntimeMode->exec();
    SwitchEngine();
}
