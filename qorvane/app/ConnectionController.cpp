/*
 * Turns the Actions and Mode menus into messages on the communications queue, and keeps the
 * Reconnect list and the mode checks in step with what is reported back. Menu commands ask for a
 * connection or a mode; Connected, LoggedOn and ModeSet record the result. BuildMenus has to run
 * first, because it creates the Mode menu, the Reconnect items and the modeGroup_ that later mode
 * items join. The Reconnect list lives in the session settings, and the menu is redrawn from it
 * after a change.
 */
#include "app/ConnectionController.h"

#include "app/ActionRegistry.h"
#include "app/TdlgCustomMsg.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "bus/MessageController.h"
#include "Latin1.h"
#include "session/CommandLine.h"
#include "session/Settings.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

namespace {

// AddReconnectEntry joins with this and Reconnect splits on it, so entries already stored stop
// splitting if it changes.
constexpr const char* kReconnectSeparator = " - ";
constexpr const char* kModeSeparatorCaption = "-";

// A caption shown as it stands: '&' would otherwise mark an accelerator.
QString MenuText(const std::string& caption) { return platform::FromLatin1(caption).replace('&', "&&"); }

// The id of the Reconnect list's entry at the index.
std::string ReconnectEntryId(int32_t index) { return "ReconnectEntry" + std::to_string(index + 1); }

}  // namespace

ConnectionController::ConnectionController(QObject* window, ActionRegistry& actions, MessageController& bus,
                                           session::SessionSettings& sessionSettings,
                                           const session::QorvaneSettings& settings, WindowPort port)
    : QObject(window),
      actions_(actions),
      bus_(bus),
      sessionSettings_(sessionSettings),
      settings_(settings),
      port_(std::move(port)) {}

void ConnectionController::BuildMenus(QMenuBar* bar) {
    QMenu* menu = actions_.AddMenu(bar, "Actions1", "&Actions");
    actions_.AddItem(menu, {"Connect1", "&Connect", QKeySequence(Qt::ALT | Qt::Key_C)});
    QMenu* reconnect = actions_.AddMenu(menu, "Reconnect1", "&Reconnect");
    for (int32_t i = 0; i < session::RecentList::kSize; ++i) {
        const std::string id = ReconnectEntryId(i);
        // The digit is (i + 1) % 10: index 0 gets Ctrl+Shift+1, index 8 gets 9, and an index 9
        // would wrap round to 0.
        QAction* entry =
            actions_.AddItem(reconnect, {id.c_str(), "", QKeySequence(Qt::CTRL | Qt::SHIFT | (Qt::Key_0 + (i + 1) % 10))});
        entry->setData(i);  // the entry's place in the list
        connect(entry, &QAction::triggered, this, [this, i] { Reconnect(i); });
    }
    actions_.AddItems(menu, {
                                {"Disconnect1", "&Disconnect", QKeySequence(Qt::ALT | Qt::Key_D)},
                                {"Logon1", "&Logon", QKeySequence(Qt::ALT | Qt::Key_L)},
                                {"Logoff1", "Log&off", QKeySequence(Qt::ALT | Qt::Key_O)},
                                {},
                                {"SendBreak1", "Send &Break", QKeySequence(Qt::ALT | Qt::Key_B)},
                                {},
                                {"GeneralUtilities1", "&General Utilities", QKeySequence(Qt::ALT | Qt::Key_G)},
                                {"BNumberAnalysis1", "B Number &Analysis", QKeySequence(Qt::ALT | Qt::Key_N)},
                                {},
                                {"ResetQorvane1", "Reset &Qorvane"},
                            });
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"Connect1", [this] { Connect(); }},
        {"Disconnect1", [this] { Disconnect(); }},
        {"Logon1", [this] { Logon(); }},
        {"Logoff1", [this] { Logoff(); }},
        {"SendBreak1", [this] { SendBreak(); }},
        {"GeneralUtilities1", [this] { GeneralUtilities(); }},
        {"BNumberAnalysis1", [this] { BNumberAnalysis(); }},
        {"ResetQorvane1", [this] { Reset(); }},
    };
    // connect keeps its own copy of each command, so the table can be local.
    for (const auto& [id, command] : commands) connect(&actions_.Get(id), &QAction::triggered, this, command);
    // The entries were added with empty captions; this fills them from the stored list and hides
    // the unused ones.
    RefreshReconnectItems();

    QMenu* modes = actions_.AddMenu(bar, "Mode1", "&Mode");
    modes->menuAction()->setStatusTip("Select Command Handling Mode");
    modeGroup_ = new QActionGroup(this);
    // At most one mode is checked, and none may be, which is the state until the first mode is
    // reported. It also lets ChooseMode uncheck an item.
    modeGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
}

// ------------------------------------------------------------- connection operations

bool ConnectionController::PostNewToComm(int32_t commCode) {
    // A message that was queued is no longer this method's to release; one that could not be
    // queued must go back to the bus here. The other posts in this class follow the same rule.
    ZELmessage* message = bus_.GetMessage(commCode);
    if (bus_.Post(msg::CommQueue, message, true)) return true;
    bus_.ReleaseMessage(message);
    return false;
}

// True says that the request was queued, not that the connection was made.
bool ConnectionController::Connect() { return PostNewToComm(msg::Comm::Connect); }
bool ConnectionController::Disconnect() { return PostNewToComm(msg::Comm::Disconnect); }
bool ConnectionController::Logon() { return PostNewToComm(msg::Comm::Logon); }
bool ConnectionController::Logoff() { return PostNewToComm(msg::Comm::Logoff); }
bool ConnectionController::SendBreak() { return PostNewToComm(msg::Comm::Break); }

// ------------------------------------------------------------- the Reconnect list

void ConnectionController::RefreshReconnectItems() {
    for (int32_t i = 0; i < session::RecentList::kSize; ++i) {
        QAction& entry = actions_.Get(ReconnectEntryId(i));
        const std::string caption = sessionSettings_.reconnect.Get(i);
        entry.setText(MenuText(caption));
        // An empty entry has nothing to reconnect to.
        entry.setVisible(!caption.empty());
    }
}

void ConnectionController::AddReconnectEntry(const std::string& destination, const std::string& mode) {
    // Cleared before the test, so that after a connection with no destination or mode, LoggedOn
    // finds no entry and leaves the previous connection's one alone.
    connectionEntry_.clear();
    if (destination.empty() || mode.empty()) return;
    // LoggedOn passes this very member as the destination; assigning it to itself leaves it
    // unchanged.
    connectionDestination_ = destination;
    connectionEntry_ = destination + kReconnectSeparator + mode;
    sessionSettings_.reconnect.Add(connectionEntry_);
    RefreshReconnectItems();
}

void ConnectionController::Connected(const std::string& destination, const std::string& mode) {
    AddReconnectEntry(destination, mode);
}

// The connection's entry takes the mode logged on in, so that a reconnect
// comes back to that mode rather than the one the connect was made in.
void ConnectionController::LoggedOn() {
    // Without an entry for this connection, or before any mode was reported, there is nothing to
    // rewrite.
    if (connectionEntry_.empty() || currentMode_.empty()) return;
    // With "HOST1 - A" entered at the connect and B the current mode at logon, "HOST1 - A" is
    // removed and "HOST1 - B" added. If the old entry is no longer in the list, the new one is
    // added all the same.
    for (int32_t i = 0; i < session::RecentList::kSize; ++i) {
        if (sessionSettings_.reconnect.Get(i) != connectionEntry_) continue;
        sessionSettings_.reconnect.Remove(i);
        break;
    }
    AddReconnectEntry(connectionDestination_, currentMode_);
}

void ConnectionController::Reconnect(int32_t index) {
    // Read from the settings, not from the menu item, whose text has each '&' doubled.
    const std::string caption = sessionSettings_.reconnect.Get(index);
    if (caption.empty()) return;
    // For "HOST1 - TTY" the separator is found at 5, so the target is the first 5 characters and
    // the mode starts at 5 + 3 = 8. The first separator counts, so a mode name may itself contain
    // one.
    const size_t at = caption.find(kReconnectSeparator);
    if (at == std::string::npos) return;
    const std::string target = caption.substr(0, at);
    const std::string mode = caption.substr(at + std::char_traits<char>::length(kReconnectSeparator));

    if (FindModeItem(mode) != nullptr) {
        ZELmessage* message = bus_.GetMessage(msg::Comm::ConnectionMenu);
        // The cells run the other way round from the caption: the mode first, then the
        // destination.
        msg::SetText(*message, 0, mode);
        msg::SetText(*message, 1, target);
        if (!bus_.Post(msg::CommQueue, message, true)) bus_.ReleaseMessage(message);
        return;
    }
    // The mode is gone: so is the entry, and the operator is told why.
    if (!sessionSettings_.reconnect.Remove(index)) return;
    RefreshReconnectItems();
    port_.errorBox("Unable to reconnect to \"" + target + "\" using mode \"" + mode + "\"",
                   "Error Attempting Reconnect");
}

// ------------------------------------------------------------- utility scripts and reset

void ConnectionController::RunActionScript(const std::string& zelPath, const std::string& kavanePath) {
    // The scripting mode is asked for at each call, so a mode change takes effect on the next
    // script. Any mode other than kModeKavane6 gets the first path.
    port_.runActionScript(port_.scriptingMode() == session::kModeKavane6 ? kavanePath : zelPath);
}

void ConnectionController::GeneralUtilities() {
    RunActionScript(settings_.altgFileName, settings_.kavane6AltgFileName);
}

void ConnectionController::BNumberAnalysis() {
    RunActionScript(settings_.bnumFileName, settings_.kavane6BnumFileName);
}

void ConnectionController::Reset() {
    // Any answer but OK, closing the box included, leaves everything as it is.
    if (port_.messageBox("Proceed with Qorvane reset ?", "Confirm Reset", msgbox::kOkCancel) != msgbox::kResultOk)
        return;
    PostNewToComm(msg::Comm::Reset);
}

// ------------------------------------------------------------- the Mode menu

QMenu& ConnectionController::ModeMenu() const { return actions_.Menu("Mode1"); }

// The data keeps the caption as given, because the visible text has '&' doubled; FindModeItem,
// ModeNames and ChooseMode read the data for that reason. A "-" caption makes a separator, which
// has no data and stays out of the group.
QAction* ConnectionController::NewModeItem(QMenu* menu, const std::string& caption, const std::string& hint) {
    if (caption == kModeSeparatorCaption) return menu->addSeparator();
    QAction* item = menu->addAction(MenuText(caption));
    item->setData(platform::FromLatin1(caption));
    item->setStatusTip(platform::FromLatin1(hint));
    item->setCheckable(true);
    // Items of submenus join the same group, so a check in one menu clears the check in another.
    modeGroup_->addAction(item);
    connect(item, &QAction::triggered, this, [this, item] { ChooseMode(item); });
    return item;
}

QAction* ConnectionController::FindModeItem(const std::string& mode) const {
    const QString wanted = platform::FromLatin1(mode);
    // Walks the Mode menu's own level; items inside submenus are not visited.
    for (QAction* item : ModeMenu().actions()) {
        if (!item->isSeparator() && item->data().toString() == wanted) return item;
    }
    return nullptr;
}

std::vector<std::string> ConnectionController::ModeNames() const {
    std::vector<std::string> names;
    for (QAction* item : ModeMenu().actions()) {
        if (!item->isSeparator()) names.push_back(platform::ToLatin1(item->data().toString()));
    }
    return names;
}

void ConnectionController::AddMode(const std::string& caption, const std::string& hint) {
    NewModeItem(&ModeMenu(), caption, hint);
}

void ConnectionController::AddSubMode(const std::string& parent, const std::string& caption,
                                      const std::string& hint) {
    QAction* parentItem = FindModeItem(parent);
    if (parentItem == nullptr) return;  // no such mode: the sub-item has no place
    // The submenu is made with the first sub-item and reused for later ones. setMenu does not take
    // ownership, so the Mode menu is given as its parent.
    if (parentItem->menu() == nullptr) parentItem->setMenu(new QMenu(&ModeMenu()));
    NewModeItem(parentItem->menu(), caption, hint);
}

// A mode item is checked only when the communications program reports the
// mode set, so a click alone leaves the checks as they were.
void ConnectionController::ChooseMode(QAction* item) {
    // Qt has already toggled the item when triggered arrives. With A reported and B clicked, the
    // group has checked B and cleared A; this line clears B and the next checks A again. Clicking
    // A itself would clear it, and it is checked again here.
    item->setChecked(item == checkedModeItem_);
    // Null until ModeSet has found an item for a reported mode.
    if (checkedModeItem_ != nullptr) checkedModeItem_->setChecked(true);
    const std::string mode = platform::ToLatin1(item->data().toString());
    ZELmessage* message = bus_.GetMessage(msg::Comm::Mode);
    msg::SetText(*message, 0, mode);
    if (!bus_.Post(msg::CommQueue, message, true)) bus_.ReleaseMessage(message);
    port_.showTerminalMode(mode);
}

// A failed change names no mode and leaves the current one as it was.
void ConnectionController::ModeSet(const std::string& mode) {
    // Returning here also keeps an empty mode out of the session settings.
    if (mode.empty()) return;
    currentMode_ = mode;
    sessionSettings_.mode = mode;
    // A mode without an item of its own is still remembered and passed to the terminal, while the
    // check and the status bar's mode stay as they were.
    if (QAction* item = FindModeItem(mode)) {
        port_.showStatusMode(mode);
        // The group clears the previous check. setChecked does not emit triggered, so this does
        // not run ChooseMode and post another request.
        item->setChecked(true);
        checkedModeItem_ = item;
    }
    port_.showTerminalMode(mode);
}
