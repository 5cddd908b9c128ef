// The automation thread: once the communications program has reported
// ready, it feeds the automation requests waiting in AUTO to the main window
// one at a time, each forwarded unchanged (number, cells, job and client)
// and waited for until the main window signals AUTO.
#pragma once

#include <atomic>
#include <cstdint>

#include "Event.h"
#include "RecursiveLock.h"
#include "WorkerThread.h"

class MessageQueue;

class thread_qorauto {
public:
    static constexpr int32_t kStartPollMs = 10;
    static constexpr int32_t kWaitSliceMs = 100;

    // startEvent is set by the main window when the communications program
    // is ready. The thread starts with Start.
    thread_qorauto(platform::Event& startEvent, MessageQueue& autoQueue);
    ~thread_qorauto();
    thread_qorauto(const thread_qorauto&) = delete;
    thread_qorauto& operator=(const thread_qorauto&) = delete;

    bool Start() { return thread_.Start(); }
    void RequestTerminate() { thread_.RequestTerminate(); }
    bool Join(int32_t timeoutMs) { return thread_.Join(timeoutMs); }

    // Held from a pop to its post. An automation reset on the GUI thread
    // holds it while it empties AUTO, so nothing is forwarded meanwhile.
    platform::RecursiveLock& Section() { return section_; }

private:
    void Execute(const std::atomic<bool>& terminate);
    bool Stopping(const std::atomic<bool>& terminate) const;
    // Forwards one waiting request, if any, and waits for its answer.
    void ForwardNext();

    platform::Event& start_;
    MessageQueue& auto_;
    platform::RecursiveLock section_;
    platform::WorkerThread thread_;  // last: ends before the members it uses
};
