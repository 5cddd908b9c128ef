// The script thread: serves the USER queue one message at a time and runs
// user scripts inside the user-script host. Loading and running report back
// to the main window with MAIN 269, 205 and 271, each sent and waited for.
//
// A request that fails with an exception is reported to the messages pane,
// answered as failed where the main window waits for an answer, and the
// thread goes on serving: one bad request never ends scripting for the
// session.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "WorkerThread.h"
#include "Zelcomon_string.h"

class MessageQueue;
class ZELmessage;
class qorscriptzel;

class thread_qorscript {
public:
    // How long one wait on USER lasts before the terminate flag is looked at.
    static constexpr int32_t kWaitSliceMs = 1000;

    // Gives the USER queue to the host as its request queue. The thread
    // starts with Start.
    thread_qorscript(qorscriptzel& host, MessageQueue& userQueue);
    ~thread_qorscript();
    thread_qorscript(const thread_qorscript&) = delete;
    thread_qorscript& operator=(const thread_qorscript&) = delete;

    bool Start() { return thread_.Start(); }
    void RequestTerminate() { thread_.RequestTerminate(); }
    bool Join(int32_t timeoutMs) { return thread_.Join(timeoutMs); }

    // Fills the host's registers (all emptied first) with the arguments of a
    // run text and returns their count: blanks separate arguments outside
    // double quotes, a closing quote ends an argument (also an empty one), the
    // program's own switches are passed over, and at most one argument per
    // register is kept.
    int32_t SplitArguments(std::string_view text);
    // True for an argument that belongs to the program's own command line.
    static bool IsReservedArgument(std::string_view argument);

private:
    void Execute(const std::atomic<bool>& terminate);
    // Handles one USER message; false for the end request.
    bool Serve(ZELmessage& message);
    void LoadRequest(ZELmessage& message);
    void RunRequest(ZELmessage& message);
    void RunCommandLine(ZELmessage& message);
    void ReportFailure(const char* what);

    // Loads the script. In the mixed scripting mode the engine is the one
    // its kind of file is for; only a file that may be either, and that the
    // virtual machine cannot load, is tried on the Kavane engine.
    bool LoadWithFallback(const ZELstring& name);
    // Puts the Kavane engine in place; false, and says so, when the program
    // has none.
    bool UseKavaneEngine(const ZELstring& name);
    // In the mixed mode, scripts that are not command files run on the
    // virtual machine: a Kavane engine in place is replaced.
    void UseVirtualMachine();
    bool MixedMode() const;
    // Back to the session folder, which a script may have left.
    void ReturnToSessionFolder();
    void StoreArgument(int32_t& count, const std::string& argument);

    // The answers the main window waits for. The request in hand notes the
    // ones it still owes, so that a failure answers them (as failed) too.
    void AnswerLoaded(bool loaded, const ZELstring& name);
    void AnswerRunEnded(int32_t type, bool succeeded);

    qorscriptzel& host_;
    MessageQueue& user_;
    bool owesLoaded_ = false;
    ZELstring loadName_;
    int32_t owedRunEnd_ = 0;  // MAIN 205 or 271, 0 when none is owed
    platform::WorkerThread thread_;  // last: ends before the members it uses
};
