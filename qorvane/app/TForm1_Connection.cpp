// The window's side of the connection commands: the connection controller
// made on the window's bus, settings and panes, and the Actions and Mode
// menus' handlers, which hand each command to it. A script's or an
// automation client's CONNECT goes on by its route (TForm1_Forwarding.cpp).
#include "app/TForm1.h"

#include "app/ActionRegistry.h"
#include "app/ConnectionController.h"
#include "app/TdlgCustomMsg.h"
#include "app/UserScriptPort.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "bus/MessageController.h"
#include "bus/RequestTable.h"
#include "StatusCoolBar/TStatusCoolBar.h"
#include "Terminal/TKelm.h"
#include "zel.h"
#include "zel_registers.h"

#include <QAction>
#include <QMenuBar>

void TForm1::BuildConnectionMenus() {
    ConnectionController::WindowPort port;
    port.scriptingMode = [this] { return scriptingMode; };
    port.messageBox = [this](const std::string& text, const std::string& caption, int32_t type) {
        return AppMessageBox(text, caption, type);
    };
    port.errorBox = [this](const std::string& text, const std::string& caption) {
        ShowMessageBox(this, formReady_, text, caption, msgbox::kOk);
    };
    port.showTerminalMode = [this](const std::string& mode) { Kelm->SetOperatingMode(mode); };
    port.showStatusMode = [this](const std::string& mode) { StatusBar->SetMode(mode); };
    port.runActionScript = [this](const std::string& path) { RunActionScript(path); };
    connection_ = new ConnectionController(this, *actions_, *bus_, sessionSettings_, settings_, std::move(port));
    connection_->BuildMenus(menuBar());
}

bool TForm1::ConnectCmd() { return connection_->Connect(); }
bool TForm1::DisconnectCmd() { return connection_->Disconnect(); }
bool TForm1::LogonCmd() { return connection_->Logon(); }
bool TForm1::LogoffCmd() { return connection_->Logoff(); }
bool TForm1::SendBreakCmd() { return connection_->SendBreak(); }
void TForm1::ReconnectClick(QAction* item) { connection_->Reconnect(item->data().toInt()); }
void TForm1::GeneralUtilities1Click() { connection_->GeneralUtilities(); }
void TForm1::BNumberAnalysis1Click() { connection_->BNumberAnalysis(); }
void TForm1::ResetQorvane1Click() { connection_->Reset(); }
void TForm1::ModeSubItemClick(QAction* item) { connection_->ChooseMode(item); }

// A script's or an automation client's CONNECT: nobody may be at the window
// to answer a log-on box, so the automatic log-on, which asks the operator
// for what is missing, is off for this connect; it still logs on with the
// credentials it carries. The communications program serves its queue in
// order and takes no setting in the middle of a connect, so the setting is
// back in force for the next request.
void TForm1::ForwardUnattendedConnect(ZELmessage*& message) {
    PostAutoLogon(false);
    HandleForwarded(message, *msg::FindRequest(message->Type));
    PostAutoLogon(actions_->Get("AutoLogonAfterConnect1").isChecked());
}

// A utility script started from the menu shows its file in the editor only
// when the preferences ask for it.
void TForm1::RunActionScript(const std::string& path) {
    showActionScript = sessionSettings_.showAltGEtcScriptFiles;
    actionScriptStarted = true;
    ZELmessage* message = bus_->GetMessage(msg::User::RunCommandLine);
    msg::SetText(*message, 0, path);
    if (!bus_->Post(msg::UserQueue, message, true)) bus_->ReleaseMessage(message);
}

// MAIN 272: the top-level modes' names in registers 1, 2, ... and their
// count in register 0; the host's registers bound how many fit.
void TForm1::ListOperatingModes() {
    int32_t count = 0;
    const int32_t registers = script_ != nullptr ? int32_t(script_->Host().Registers.size()) : 0;
    for (const std::string& mode : connection_->ModeNames()) {
        if (ZELregister::AllModes::FirstMode + count >= registers) break;
        SetRegisterText(ZELregister::AllModes::FirstMode + count++, mode);
    }
    SetRegisterInt(ZELregister::AllModes::Count, count);
    AnswerScript(true);
}

// MAIN 223.
void TForm1::GetOperatingMode() {
    SetRegisterText(ZELregister::Answer, connection_->CurrentMode());
    AnswerScript(true);
}
