// Run control of the user script: load, check, run, step, pause and stop,
// the trace switch, and the script thread's blocking notices about the run
// (script loaded, run about to start, trace line, run-time error, run
// ended). The script runs on the script thread; this keeps the window's
// side of the run state, enables the Script menu's commands from it, and
// holds the request the script waits for at the communications program.
//
// Stepping works by holding a trace line: the line's notice is left
// unanswered until the operator runs, steps or pauses.
#pragma once

#include <cstdint>
#include <string>

#include "app/PendingRequest.h"
#include "app/SendReplyWatch.h"

class ActionRegistry;
class QAction;
class TForm1;
class ZELmessage;
class qorscriptzel;

class RunController {
public:
    explicit RunController(TForm1& window);
    RunController(const RunController&) = delete;
    RunController& operator=(const RunController&) = delete;

    // --- the Script menu's commands
    // Loads the file as the user script; it goes to the front of the
    // reopen list.
    void Load(const std::string& fileName);
    // Saves the editor's files and loads the active one (or the last user
    // script) again.
    void Reload();
    // A reload that keeps the execution position.
    void CheckSyntax();
    void Run(bool step);
    void Step();
    // Menu, tool button and MAIN 133.
    void Pause();
    // An automation client's stop: the script ends where it stands and a
    // request it waits for fails.
    void Stop();
    // The menu toggle (fromScript false) or TRACE from a script (MAIN 273).
    void SetTrace(bool fromScript, const std::string& argument = {});
    void EnableCommands(bool reload, bool run, bool step, bool pause);
    // Finds the Script menu's items, their tool buttons and the trace
    // switch once the window's menus are built.
    void BindCommands(const ActionRegistry& actions);

    // --- the script thread's notices
    void ScriptLoaded(ZELmessage& message);  // MAIN 269
    void ResumeExecuting();                  // MAIN 283
    void TraceLine(ZELmessage& message);     // MAIN 207
    void ShowRuntimeError(ZELmessage& message);  // MAIN 219
    // The run has ended (MAIN 205 and 271): no longer running or stepping,
    // and a request it waited for, at the communications program or in a
    // script window, is given up.
    void RunEnded();
    // The commands for a loaded (imageKept) or an unloaded script, and the
    // editor open for changes again.
    void RunFinished(bool imageKept);
    // The script's first file has been loaded under that editor index.
    void FirstFileLoaded(int32_t fileIndex) { mainFileIndex_ = fileIndex; }
    // The script has been unloaded; after a switch of engines it loads again.
    void ScriptUnloaded();

    // Loads the script into the engine again after an event script had it,
    // leaving the editor's files and the messages as they are.
    void LoadAgain(const std::string& fileName);
    // A run the window started itself (an event's or a function key's script).
    void NoteRunStarted() { running_ = true; }
    // The engine switch: the script loads again once the old engine has
    // reported its files unloaded (reload true), or that is called off.
    void ReloadOnUnload(bool reload) { reloadOnUnload_ = reload; }

    // --- the request the script waits for at the communications program
    PendingRequest& ScriptRequest() { return scriptRequest_; }
    // The reply to the script's last SEND, for WAITREPLY.
    SendReplyWatch& SendReply() { return sendReply_; }
    // Gives it up: a request still queued for the communications program is
    // taken back, one in progress ends its wait at once, so the next request
    // does not queue behind it, and a late completion of it answers nothing.
    // True when a request was waiting.
    bool CancelScriptRequest();

    // --- the run state
    bool Running() const { return running_; }
    bool Stepping() const { return stepping_; }
    bool HaltedAtLine() const { return haltedAtLine_; }
    bool Paused() const { return paused_; }
    bool CheckSyntaxPending() const { return checkSyntaxPending_; }
    // Run is offered: the engine holds the operator's script, ready to run.
    bool RunOffered() const;
    // A load asked for from the menu has not been answered yet.
    bool LoadPending() const { return loadCursorShown_ || loadingAgain_; }
    // The editor index of the script's first file.
    int32_t MainFileIndex() const { return mainFileIndex_; }
    // Running freely or held at a line: the file commands stay as the run
    // set them.
    bool Busy() const { return running_ || stepping_; }
    // Running and not stepping: the editor refuses breakpoints then.
    bool RunningFreely() const { return running_ && !stepping_; }

private:
    void StartRun(bool step);
    void RememberPosition();
    void RestorePosition();
    // Pause and Stop: the request the script waits in fails.
    void FailScriptRequest(qorscriptzel* host);
    // SETREPLY and PARAMISS start afresh for a new script.
    void ResetScriptReplies();

    TForm1& window_;
    // A Script menu command: its item and its tool button, enabled alike.
    struct Command {
        QAction* item = nullptr;
        QAction* button = nullptr;
        void SetEnabled(bool enabled) const;
    };
    Command checkSyntaxCommand_, reloadCommand_, runCommand_, stepCommand_, pauseCommand_;
    QAction* traceSwitch_ = nullptr;
    bool running_ = false;
    bool stepping_ = false;
    bool haltedAtLine_ = false;
    bool paused_ = false;
    // Loaded and not run since: Check Syntax is offered.
    bool loaded_ = false;
    bool checkSyntaxPending_ = false;
    // The position Check Syntax keeps: the file as an offset from the
    // script's first file, which the reload may give another index.
    int32_t savedFileOffset_ = 0;
    int32_t savedLine_ = 0;
    int32_t mainFileIndex_ = 0;
    bool reloadOnUnload_ = false;
    bool loadCursorShown_ = false;
    bool loadingAgain_ = false;
    PendingRequest scriptRequest_;
    SendReplyWatch sendReply_;
};
