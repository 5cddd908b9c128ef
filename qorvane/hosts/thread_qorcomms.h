// thread_qorcomms: the thread that runs the communications program in its
// host. It loads the program from the host's program path and runs it once
// with that path in register 0; the thread ends when the run ends (the
// program ends its run on COMM 13). A program that cannot be loaded
// (missing, or refused by the image check as outdated) gives MAIN 108 and
// the thread ends.
#pragma once

#include "WorkerThread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

class qorcommszel;

class thread_qorcomms {
public:
    // Shows a failure that escaped the run (text); may be empty.
    using FailureDisplay = std::function<void(const std::string& text)>;

    // Does not start the thread (see Start).
    explicit thread_qorcomms(qorcommszel& host, FailureDisplay showFailure = {});
    ~thread_qorcomms();
    thread_qorcomms(const thread_qorcomms&) = delete;
    thread_qorcomms& operator=(const thread_qorcomms&) = delete;

    bool Start() { return thread_.Start(); }
    // Asks the program's run to stop at its next instruction (used only when
    // the end request was not enough).
    void Terminate();
    // True once the thread has ended within ms.
    bool WaitFor(int32_t ms) { return thread_.Join(ms); }

    // Whether the program was loaded; valid once the thread has ended.
    bool Loaded() const { return loaded_.load(); }

private:
    void Execute(const std::atomic<bool>& terminate);

    qorcommszel& host_;
    FailureDisplay showFailure_;
    std::atomic<bool> loaded_{false};
    platform::WorkerThread thread_;
};
