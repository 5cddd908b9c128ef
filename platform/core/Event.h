// The signalling object that the threads of the system wait on: set by one
// thread, waited for by others, with a time limit on every ordinary wait.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

enum class EventReset {
    Manual,  // stays set until Reset; Set wakes every waiter
    Auto     // a successful Wait clears it; Set releases one waiter
};

class Event {
public:
    explicit Event(EventReset reset, bool initiallySet = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();

    // True when the event was (or became) set within timeoutMs; an
    // auto-reset event is cleared by the waiter it releases. A timeout of 0
    // (or below) only tests the state.
    bool Wait(int32_t timeoutMs);

    // Waits without a time limit. Only for a caller whose counterpart is
    // certain to set the event (or to end the process); everything on a
    // shutdown path uses the timed Wait.
    void WaitInfinite();

private:
    // Called with mutex_ held once the event is set.
    void Consume();

    const EventReset reset_;
    // Written under mutex_; read without it where the answer needs no
    // waiter: setting a set event, resetting a clear one, and a manual-reset
    // event found set by a wait change nothing, so they skip the lock.
    std::atomic<bool> set_;
    std::mutex mutex_;
    std::condition_variable changed_;
};

}  // namespace platform
