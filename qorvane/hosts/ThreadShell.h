// The worker side of the program in one object that outlives the main
// window: the message bus, what the threads read of the session, the two
// script hosts, the threads that run them and the automation thread. At the
// end each thread is asked to end and waited for within a bound, before what
// it uses is released. A thread given up on keeps everything it may still
// use: the shell is then never destroyed, and the program ends without
// running destructors under the live thread.
#pragma once

#include "Event.h"
#include "bus/MessageController.h"
#include "hosts/qorcommszel.h"
#include "hosts/qorscriptzel.h"
#include "hosts/ShutdownTarget.h"
#include "hosts/thread_qorauto.h"
#include "hosts/thread_qorcomms.h"
#include "hosts/thread_qorscript.h"
#include "session/SessionSnapshot.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ThreadShell {
public:
    ThreadShell(int32_t queueCount, int32_t poolSize);
    // The threads end before the hosts, the hosts before the bus.
    ~ThreadShell();
    ThreadShell(const ThreadShell&) = delete;
    ThreadShell& operator=(const ThreadShell&) = delete;

    MessageController& Bus() { return *bus_; }
    const std::shared_ptr<session::CurrentSession>& Session() const { return session_; }

    // A thread to end, in the order added.
    void AddShutdownTarget(ShutdownTarget target);
    // Asks every thread to end, then waits for each at most timeoutMs; each
    // one given up on is logged. False when one was.
    bool EndThreads(int32_t timeoutMs, const std::function<void(const std::string& line)>& log);
    bool AllThreadsEnded() const { return allThreadsEnded_; }
    // Destroys the threads and the hosts once every thread has ended; a
    // thread given up on may still use them, so they are kept then.
    void ReleaseWorkers();
    // Destroys the shell, or keeps it for good (reachable, never freed) when
    // one of its threads was given up on.
    static void Dispose(std::unique_ptr<ThreadShell> shell);
    // Ends the process with the status at once, no destructor run, when a
    // thread was given up on; returns otherwise.
    void EndProcessIfThreadsLive(int32_t status) const;

    // Made by the window at start-up; declared in the order of need, so
    // each thread ends before what it uses.
    platform::Event autoStart{platform::EventReset::Manual, false};
    std::unique_ptr<qorcommszel> commsHost;
    std::unique_ptr<qorscriptzel> scriptHost;
    std::unique_ptr<thread_qorcomms> commsThread;
    std::unique_ptr<thread_qorscript> scriptThread;
    std::unique_ptr<thread_qorauto> autoThread;

private:
    void DestroyWorkers();

    std::unique_ptr<MessageController> bus_;
    std::shared_ptr<session::CurrentSession> session_ = std::make_shared<session::CurrentSession>();
    std::vector<ShutdownTarget> targets_;
    bool allThreadsEnded_ = true;
};
