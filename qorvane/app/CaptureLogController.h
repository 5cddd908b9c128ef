// The terminal's capture log as the File menu, scripts (LOG, CLOSE, GETLOG)
// and automation clients drive it: which file it writes, the menu's three
// items, and its name in the status bar. The terminal writes the file; this
// keeps the name the operator last chose, also while the log is closed, so
// that Enable Logging offers it again.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ActionRegistry;
class QMenu;
class QWidget;
class TKelm;
namespace session {
struct QorvaneSettings;
}

class CaptureLogController : public QObject {
public:
    // What the controller asks of the window it serves.
    struct WindowPort {
        // A line of the messages pane.
        std::function<void(const std::string& text)> showMessage;
        // The status bar's log name and status line.
        std::function<void(const std::string& name)> showLogName;
        std::function<void(const std::string& text)> showStatus;
        // Starts a program the window does not wait for; false when it did not start.
        std::function<bool(const std::vector<std::string>& arguments)> startProgram;
        // The program's box; the answer.
        std::function<int32_t(const std::string& text, const std::string& caption, int32_t type)> messageBox;
    };

    // `window` parents the file dialog.
    CaptureLogController(QWidget* window, ActionRegistry& actions, TKelm& terminal,
                         const session::QorvaneSettings& settings, WindowPort port);

    // Enable Logging, View Log File and Disable Logging, appended to the menu.
    void AddMenuItems(QMenu* menu);

    // Opens the log of that name, appending to it; an empty name closes it.
    // Whether it did as asked: a name given must have opened, and an empty
    // one succeeds only while no log name is kept.
    bool Open(const std::string& name);
    // Closes the log when the name is empty or names the open log; false
    // for any other name (a file a script opened itself, which the
    // communications program closes).
    bool CloseIfOwn(const std::string& name);
    // The session's log at the start: the name it keeps, opened when it was open.
    void Restore(const std::string& name, bool open);
    // The terminal closed the log because a write failed.
    void Stopped(const std::string& reason);
    // The error number a script's next LOG or CLOSE fails with after the
    // log stopped: the file operation failed.
    static constexpr int32_t kStoppedError = 601;
    // Whether the log stopped since a script was last told (or the operator
    // opened a log again); the stop is told once.
    bool TakeStop();

    // The menu's items.
    void AskAndOpen();
    void View();
    void Close();

    // The name kept (the log last opened), empty when none.
    const std::string& Name() const { return name_; }
    // Whether the log of the kept name is open.
    bool IsOpen() const;

private:
    void ShowState();

    QWidget* window_;
    ActionRegistry& actions_;
    TKelm& terminal_;
    const session::QorvaneSettings& settings_;
    WindowPort port_;
    std::string name_;
    bool stopUntold_ = false;
};
