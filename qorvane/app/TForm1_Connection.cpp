// The commands that act on the connection to the network element: the
// Actions menu (connect, the Reconnect list, disconnect, log on and off,
// break, the two utility scripts, reset) and the Mode menu that the
// communications program fills. None of them talks to a stream: each
// becomes a COMM message, and the communications program does the work.
// Scripts and automation clients ask for the same operations through their
// MAIN requests, which the route table forwards (TForm1_Forwarding.cpp).
#include "app/TForm1.h"

#include "app/TdlgCustomMsg.h"
#include "app/UserScriptPort.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "bus/MessageController.h"
#include "bus/RequestTable.h"
#include "Latin1.h"
#include "StatusCoolBar/TStatusCoolBar.h"
#include "Terminal/TKelm.h"
#include "zel.h"
#include "zel_registers.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

namespace {

constexpr const char* kReconnectSeparator = " - ";
constexpr const char* kModeSeparatorCaption = "-";

// A caption shown as it stands: '&' would otherwise mark an accelerator.
QString MenuText(const std::string& caption) { return platform::FromLatin1(caption).replace('&', "&&"); }

}  // namespace

void TForm1::BuildConnectionMenus() {
    Actions1 = menuBar()->addMenu("&Actions");
    const auto item = [this](const char* caption, QKeySequence shortcut, auto handler) {
        QAction* action = Actions1->addAction(caption);
        action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return action;
    };
    Connect1 = item("&Connect", QKeySequence(Qt::ALT | Qt::Key_C), &TForm1::ConnectCmd);
    Reconnect1 = Actions1->addMenu("&Reconnect");
    for (int32_t i = 0; i < session::RecentList::kSize; ++i) {
        QAction* entry = Reconnect1->addAction(QString());
        entry->setData(i);  // the entry's place in the list
        entry->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | (Qt::Key_0 + (i + 1) % 10)));
        connect(entry, &QAction::triggered, this, [this, entry] { ReconnectClick(entry); });
        ReconnectItems[size_t(i)] = entry;
    }
    Disconnect1 = item("&Disconnect", QKeySequence(Qt::ALT | Qt::Key_D), &TForm1::DisconnectCmd);
    Logon1 = item("&Logon", QKeySequence(Qt::ALT | Qt::Key_L), &TForm1::LogonCmd);
    Logoff1 = item("Log&off", QKeySequence(Qt::ALT | Qt::Key_O), &TForm1::LogoffCmd);
    Actions1->addSeparator();
    SendBreak1 = item("Send &Break", QKeySequence(Qt::ALT | Qt::Key_B), &TForm1::SendBreakCmd);
    Actions1->addSeparator();
    GeneralUtilities1 = item("&General Utilities", QKeySequence(Qt::ALT | Qt::Key_G), &TForm1::GeneralUtilities1Click);
    BNumberAnalysis1 = item("B Number &Analysis", QKeySequence(Qt::ALT | Qt::Key_N), &TForm1::BNumberAnalysis1Click);
    Actions1->addSeparator();
    ResetQorvane1 = item("Reset &Qorvane", QKeySequence(), &TForm1::ResetQorvane1Click);
    RefreshReconnectItems();

    Mode1 = menuBar()->addMenu("&Mode");
    Mode1->menuAction()->setStatusTip("Select Command Handling Mode");
    modeGroup_ = new QActionGroup(this);
    modeGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
}

// ------------------------------------------------------------- connection operations

bool TForm1::PostNewToComm(int32_t commCode) {
    ZELmessage* message = bus_->GetMessage(commCode);
    if (bus_->Post(msg::CommQueue, message, true)) return true;
    bus_->ReleaseMessage(message);
    return false;
}

bool TForm1::ConnectCmd() { return PostNewToComm(msg::Comm::Connect); }

// A script's or an automation client's CONNECT: nobody may be at the window
// to answer a log-on box, so the automatic log-on, which asks the operator
// for what is missing, is off for this connect; it still logs on with the
// credentials it carries. The communications program serves its queue in
// order and takes no setting in the middle of a connect, so the setting is
// back in force for the next request.
void TForm1::ForwardUnattendedConnect(ZELmessage*& message) {
    PostAutoLogon(false);
    HandleForwarded(message, *msg::FindRequest(message->Type));
    PostAutoLogon(AutoLogonAfterConnect1->isChecked());
}
bool TForm1::DisconnectCmd() { return PostNewToComm(msg::Comm::Disconnect); }
bool TForm1::LogonCmd() { return PostNewToComm(msg::Comm::Logon); }
bool TForm1::LogoffCmd() { return PostNewToComm(msg::Comm::Logoff); }
bool TForm1::SendBreakCmd() { return PostNewToComm(msg::Comm::Break); }

// ------------------------------------------------------------- the Reconnect list

void TForm1::RefreshReconnectItems() {
    for (int32_t i = 0; i < session::RecentList::kSize; ++i) {
        QAction* entry = ReconnectItems[size_t(i)];
        const std::string caption = sessionSettings_.reconnect.Get(i);
        entry->setText(MenuText(caption));
        // An empty entry has nothing to reconnect to.
        entry->setVisible(!caption.empty());
    }
}

void TForm1::AddReconnectEntry(const std::string& destinationName, const std::string& mode) {
    connectionEntry_.clear();
    if (destinationName.empty() || mode.empty()) return;
    connectionDestination_ = destinationName;
    connectionEntry_ = destinationName + kReconnectSeparator + mode;
    sessionSettings_.reconnect.Add(connectionEntry_);
    RefreshReconnectItems();
}

// A log-on succeeded on the connection in hand: its entry takes the mode
// logged on in, so that a reconnect comes back to that mode rather than the
// one the connect was made in.
void TForm1::NoteLoggedOnMode() {
    if (connectionEntry_.empty() || currentMode.empty()) return;
    for (int32_t i = 0; i < session::RecentList::kSize; ++i) {
        if (sessionSettings_.reconnect.Get(i) != connectionEntry_) continue;
        sessionSettings_.reconnect.Remove(i);
        break;
    }
    AddReconnectEntry(connectionDestination_, currentMode);
}

void TForm1::ReconnectClick(QAction* item) {
    const int32_t index = item->data().toInt();
    const std::string caption = sessionSettings_.reconnect.Get(index);
    if (caption.empty()) return;
    const size_t at = caption.find(kReconnectSeparator);
    if (at == std::string::npos) return;
    const std::string target = caption.substr(0, at);
    const std::string mode = caption.substr(at + std::char_traits<char>::length(kReconnectSeparator));

    if (FindModeItem(mode) != nullptr) {
        ZELmessage* message = bus_->GetMessage(msg::Comm::ConnectionMenu);
        msg::SetText(*message, 0, mode);
        msg::SetText(*message, 1, target);
        if (!bus_->Post(msg::CommQueue, message, true)) bus_->ReleaseMessage(message);
        return;
    }
    // The mode is gone: so is the entry, and the operator is told why.
    if (!sessionSettings_.reconnect.Remove(index)) return;
    RefreshReconnectItems();
    ShowMessageBox(this, formReady_, "Unable to reconnect to \"" + target + "\" using mode \"" + mode + "\"",
                   "Error Attempting Reconnect", msgbox::kOk);
}

// ------------------------------------------------------------- utility scripts and reset

void TForm1::RunActionScript(const std::string& zelPath, const std::string& kavanePath) {
    showActionScript = sessionSettings_.showAltGEtcScriptFiles;
    actionScriptStarted = true;
    ZELmessage* message = bus_->GetMessage(msg::User::RunCommandLine);
    msg::SetText(*message, 0, scriptingMode == session::kModeKavane6 ? kavanePath : zelPath);
    if (!bus_->Post(msg::UserQueue, message, true)) bus_->ReleaseMessage(message);
}

void TForm1::GeneralUtilities1Click() { RunActionScript(settings_.altgFileName, settings_.kavane6AltgFileName); }

void TForm1::BNumberAnalysis1Click() { RunActionScript(settings_.bnumFileName, settings_.kavane6BnumFileName); }

void TForm1::ResetQorvane1Click() {
    if (AppMessageBox("Proceed with Qorvane reset ?", "Confirm Reset", msgbox::kOkCancel) != msgbox::kResultOk) return;
    PostNewToComm(msg::Comm::Reset);
}

// ------------------------------------------------------------- the Mode menu

QAction* TForm1::NewModeItem(QMenu* menu, const std::string& caption, const std::string& hint) {
    if (caption == kModeSeparatorCaption) return menu->addSeparator();
    QAction* item = menu->addAction(MenuText(caption));
    item->setData(platform::FromLatin1(caption));
    item->setStatusTip(platform::FromLatin1(hint));
    item->setCheckable(true);
    modeGroup_->addAction(item);
    connect(item, &QAction::triggered, this, [this, item] { ModeSubItemClick(item); });
    return item;
}

QAction* TForm1::FindModeItem(const std::string& caption) const {
    const QString wanted = platform::FromLatin1(caption);
    for (QAction* item : Mode1->actions()) {
        if (!item->isSeparator() && item->data().toString() == wanted) return item;
    }
    return nullptr;
}

void TForm1::AddModeItem(ZELmessage& message) {
    NewModeItem(Mode1, msg::GetText(message, 0), msg::GetText(message, 1));
}

void TForm1::AddModeSubItem(ZELmessage& message) {
    QAction* parent = FindModeItem(msg::GetText(message, 0));
    if (parent == nullptr) return;  // no such mode: the sub-item has no place
    if (parent->menu() == nullptr) {
        auto* subMenu = new QMenu(Mode1);
        parent->setMenu(subMenu);
    }
    NewModeItem(parent->menu(), msg::GetText(message, 1), msg::GetText(message, 2));
}

// A mode item is checked only when the communications program reports the
// mode set, so a click alone leaves the checks as they were.
void TForm1::ModeSubItemClick(QAction* item) {
    item->setChecked(item == checkedModeItem_);
    if (checkedModeItem_ != nullptr) checkedModeItem_->setChecked(true);
    const std::string mode = platform::ToLatin1(item->data().toString());
    ZELmessage* message = bus_->GetMessage(msg::Comm::Mode);
    msg::SetText(*message, 0, mode);
    if (!bus_->Post(msg::CommQueue, message, true)) bus_->ReleaseMessage(message);
    Kelm->SetOperatingMode(mode);
}

// MAIN 110: a2 the mode now in force. A failed change names no mode and
// leaves the current one as it was.
void TForm1::OperatingModeChanged(ZELmessage& message) {
    const std::string mode = msg::GetText(message, msg::kFirstResultCell);
    if (mode.empty()) return;
    currentMode = mode;
    sessionSettings_.mode = mode;
    if (QAction* item = FindModeItem(mode)) {
        StatusBar->SetMode(mode);
        item->setChecked(true);
        checkedModeItem_ = item;
    }
    Kelm->SetOperatingMode(mode);
}

// MAIN 272: the top-level modes' names in registers 1, 2, ... and their
// count in register 0; the host's registers bound how many fit.
void TForm1::ListOperatingModes() {
    int32_t count = 0;
    const int32_t registers = script_ != nullptr ? int32_t(script_->Host().Registers.size()) : 0;
    for (QAction* item : Mode1->actions()) {
        if (item->isSeparator() || ZELregister::AllModes::FirstMode + count >= registers) continue;
        SetRegisterText(ZELregister::AllModes::FirstMode + count++, platform::ToLatin1(item->data().toString()));
    }
    SetRegisterInt(ZELregister::AllModes::Count, count);
    AnswerScript(true);
}

// MAIN 223.
void TForm1::GetOperatingMode() {
    SetRegisterText(ZELregister::Answer, currentMode);
    AnswerScript(true);
}
