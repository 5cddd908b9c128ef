// The host in which the script thread compiles, loads and runs user scripts.
// Everything a script needs of the application goes to the main window as a
// MAIN message through the host's request queue (USER): compile and run
// notices, trace lines, run-time errors and the application keywords, which
// the keyword router turns into MAIN requests. For each request the script
// thread waits until the main window has written the answer fields and
// signalled USER. User scripts get no streams (the base host's factory) and
// no message queue.
//
// The engine is replaced at run time (mixed scripting mode, the mode switch),
// while the GUI thread may pause, break or reposition it. Those calls, the
// replacement and the deletion of the old engine all hold the engine lock, so
// no call ever reaches an engine that is being replaced.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "RecursiveLock.h"
#include "zel.h"

class MessageQueue;
class ZELmessage;

class qorscriptzel : public ZEL {
public:
    static constexpr int32_t kRegisterCount = 300;
    // How often the wait for an editor looks at the abort byte.
    static constexpr int32_t kEditorPollMs = 100;

    // The scripting mode decides the engine: the Kavane compatibility mode
    // runs the Kavane engine when the program has one, every other mode the
    // virtual machine.
    explicit qorscriptzel(int32_t scriptingMode);
    ~qorscriptzel() override;

    // The USER queue: requests go to MAIN through it and wait on its reply
    // event. Set once before the script thread starts.
    void SetRequestQueue(::MessageQueue* queue) { requestQueue_ = queue; }
    // The settings' default editor command line (words, a program first);
    // empty for the user's own editor.
    void SetEditorCommand(const std::string& command);
    // Shows the engine's message boxes (text, caption) without waiting for
    // them; without it they become debug lines. Set once before the script
    // thread starts.
    using BoxShower = std::function<void(const std::string& text, const std::string& caption)>;
    void SetBoxShower(BoxShower show) { showBox_ = std::move(show); }
    int32_t ScriptingMode() const { return scriptingMode_; }

    void CompileStarted(int32_t file, const ZELstring& name) override;
    void CompileError(int32_t file, int32_t line, const ZELstring& text) override;
    void CompileWarning(int32_t file, int32_t line, const ZELstring& text) override;
    void CompileFinished(int32_t file, const ZELstring& name, int32_t errors,
                         int32_t warnings) override;
    void Output(const ZELstring& text, bool lineEnd, int32_t target) override;
    void Debug(int32_t level, const ZELstring& text, bool lineEnd) override;
    // The keyword router.
    bool HostRequest(int32_t keywordClass, const ZELstring& keyword, int32_t count) override;
    void FileLoaded(int32_t fileId, const ZELstring& name, bool first) override;
    void FileUnloaded(int32_t fileId, const ZELstring& name, bool last) override;
    void TraceLine(int32_t fileId, int32_t line, bool& stop) override;
    void RuntimeError(int32_t fileId, int32_t line, bool ask, bool trapArmed, bool& stop) override;
    void SetPatternLevel(int32_t level, bool caseFlag) override;
    void ShowBox(const ZELstring& caption, const ZELstring& text) override;

    // Sends MAIN `request` with registers 0..min(count, 5)-1 as a0..a4 and
    // waits for the answer: requestOk as the main window left it; false when
    // the wait was ended by shutdown.
    bool Request(int32_t request, int32_t count);
    // EDITFILE and VIEWFILE: the editor (hosts/EditorCommand.h) with register
    // 0 as one more argument, started without a shell; waits until the editor
    // ends, the script is stopped (editWaitAbort) or the bus shuts down. The
    // operator is told when no editor could be started.
    bool EditFile();

    // Script-thread operations. LoadScript and RunScript mark the engine in
    // use, so that a replacement from another thread is refused meanwhile.
    bool LoadScript(const ZELstring& name);
    // Sends MAIN 283 and waits, then runs the loaded script.
    bool RunScript(int32_t count);
    // Whether the name is a file of the loaded script, and the name of the
    // script it belongs to.
    bool ScriptFileOf(const ZELstring& name, ZELstring& script);

    // Makes a fresh engine of the given kind the host's engine and deletes
    // the old one under the engine lock, so no GUI-side call can reach an
    // engine being deleted. False, with the engine kept, when the program
    // has no engine of the kind or the engine is loading or running.
    bool ReplaceEngine(int32_t kind);
    // A fresh engine for the scripting mode (see the constructor), which
    // the host keeps from now on. False, with engine and mode kept, while
    // the engine loads or runs.
    bool SwitchScriptingMode(int32_t scriptingMode);
    int32_t EngineKind() const { return engineKind_; }

    // Engine calls from other threads (they hide the base host's, which do
    // not take the engine lock). Breakpoints, positions and the current
    // line are refused while a load is in progress.
    bool Stop();
    bool Pause();
    bool Resume();
    bool Break();
    bool GotoLabel(const ZELstring& label, int32_t fileId, int32_t line);
    bool SetBreakpoint(int32_t fileId, int32_t line, bool on);
    bool RewindLine();
    bool GetCurrentFile(int32_t& fileId, int32_t& line, ZELstring& path);
    // Whether the engine has a pause request pending.
    bool IsPaused();

    // Answer fields, written by the main window before it signals USER and
    // read by the script thread after its wait; editWaitAbort and stepOption
    // are written at any time and polled.
    std::atomic<bool> requestOk{false};
    std::atomic<bool> traceStop{false};
    std::atomic<bool> runtimeStop{false};
    std::atomic<bool> editWaitAbort{false};
    std::atomic<bool> stepOption{false};
    // The counts of the last compile-finished notice.
    int32_t compileErrors = 0;
    int32_t compileWarnings = 0;

private:
    // A new message for MAIN, or null when no queue is set.
    ZELmessage* NewMainMessage(int32_t type);
    void PostToMain(ZELmessage* message);
    // True when the main window answered (not shutdown, not unwired).
    bool SendToMain(ZELmessage* message);

    // The box through the main window's shower, else a debug line.
    void ShowOperatorBox(const std::string& text, const std::string& caption);

    // Marks the engine in use by the script thread for a load or a run.
    class EngineUse;

    std::atomic<int32_t> scriptingMode_;
    std::atomic<int32_t> engineKind_;
    ::MessageQueue* requestQueue_ = nullptr;

    platform::RecursiveLock engineLock_;
    bool engineInUse_ = false;  // under engineLock_
    // A load is replacing the image: the positions and code that the GUI
    // thread's calls would touch are not there yet.
    bool engineLoading_ = false;  // under engineLock_

    BoxShower showBox_;

    std::mutex editorLock_;
    std::string editorCommand_;
};
