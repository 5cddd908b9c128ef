// The connection to the network element as the operator drives it: the
// Actions menu (connect, the Reconnect list, disconnect, log on and off,
// break, the two utility scripts, reset) and the Mode menu that the
// communications program fills. None of them talks to a stream: each
// becomes a COMM message, and the communications program does the work.
// Scripts and automation clients ask for the same operations through their
// MAIN requests, which the window forwards by its route table.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ActionRegistry;
class MessageController;
class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;
namespace session {
struct QorvaneSettings;
struct SessionSettings;
}  // namespace session

class ConnectionController : public QObject {
public:
    // What the controller asks of the window it serves.
    struct WindowPort {
        // 0 Auto, 1 Zel only, 2 Kavane compatibility.
        std::function<int32_t()> scriptingMode;
        // The program's box (silent while an automation job is pending); the answer.
        std::function<int32_t(const std::string& text, const std::string& caption, int32_t type)> messageBox;
        // A box the operator must see, whoever else waits.
        std::function<void(const std::string& text, const std::string& caption)> errorBox;
        // The terminal's and the status bar's operating mode.
        std::function<void(const std::string& mode)> showTerminalMode;
        std::function<void(const std::string& mode)> showStatusMode;
        // Runs a utility script as a command line.
        std::function<void(const std::string& path)> runActionScript;
    };

    // The session's settings are the window's: the Reconnect list and the
    // mode live there and are written with them.
    ConnectionController(QObject* window, ActionRegistry& actions, MessageController& bus,
                         session::SessionSettings& sessionSettings, const session::QorvaneSettings& settings,
                         WindowPort port);

    // The Actions and Mode menus on the bar, in that order.
    void BuildMenus(QMenuBar* bar);

    // The five operations as the Actions menu does them: a new message of
    // the COMM code, nothing awaited. The result of the post.
    bool Connect();
    bool Disconnect();
    bool Logon();
    bool Logoff();
    bool SendBreak();
    // A Reconnect entry "destination - mode" by its place in the list: COMM
    // 47 when the mode is in the Mode menu, else the entry is dropped and
    // the operator told.
    void Reconnect(int32_t index);
    // The [ACTIONS] scripts (the Kavane ones in the Kavane compatibility mode).
    void GeneralUtilities();
    void BNumberAnalysis();
    // Asks, then COMM 38.
    void Reset();
    // COMM 11 with the clicked mode item's mode.
    void ChooseMode(QAction* item);

    // What the communications program reports.
    // MAIN notice: a top-level mode item ("-" a separator).
    void AddMode(const std::string& caption, const std::string& hint);
    // MAIN notice: a sub-item of a mode already listed.
    void AddSubMode(const std::string& parent, const std::string& caption, const std::string& hint);
    // A connect done: the connection's entry goes to the front of the list.
    void Connected(const std::string& destination, const std::string& mode);
    // MAIN 110: the mode now in force; empty after a failed change.
    void ModeSet(const std::string& mode);
    // A log-on succeeded on the connection in hand.
    void LoggedOn();

    // The Reconnect items from the session's list (after it is read).
    void RefreshReconnectItems();
    // The mode as the communications program last set it.
    const std::string& CurrentMode() const { return currentMode_; }
    // The top-level modes of the Mode menu, in order.
    std::vector<std::string> ModeNames() const;
    // The Mode menu's item of the mode, null when it is not listed.
    QAction* FindModeItem(const std::string& mode) const;

private:
    bool PostNewToComm(int32_t commCode);
    void AddReconnectEntry(const std::string& destination, const std::string& mode);
    void RunActionScript(const std::string& zelPath, const std::string& kavanePath);
    QAction* NewModeItem(QMenu* menu, const std::string& caption, const std::string& hint);
    QMenu& ModeMenu() const;

    ActionRegistry& actions_;
    MessageController& bus_;
    session::SessionSettings& sessionSettings_;
    const session::QorvaneSettings& settings_;
    WindowPort port_;
    std::string currentMode_;
    // The entry the connection in hand put on the Reconnect list (empty when
    // none) and its destination.
    std::string connectionEntry_;
    std::string connectionDestination_;
    QActionGroup* modeGroup_ = nullptr;
    QAction* checkedModeItem_ = nullptr;
};
