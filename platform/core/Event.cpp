#include "Event.h"

#include "SteadyClock.h"

namespace platform {

Event::Event(EventReset reset, bool initiallySet) : reset_(reset), set_(initiallySet) {}

void Event::Set() {
    if (set_.load()) return;
    std::lock_guard<std::mutex> guard(mutex_);
    // Already set: nobody waits (a waiter would have returned or, for an
    // auto-reset event, cleared it), so there is no one to wake.
    if (set_) return;
    set_ = true;
    if (reset_ == EventReset::Manual) {
        changed_.notify_all();
    } else {
        changed_.notify_one();
    }
}

void Event::Reset() {
    if (!set_.load()) return;
    std::lock_guard<std::mutex> guard(mutex_);
    set_ = false;
}

void Event::Consume() {
    if (reset_ == EventReset::Auto) set_ = false;
}

bool Event::Wait(int32_t timeoutMs) {
    if (reset_ == EventReset::Manual && set_.load()) return true;
    const Deadline deadline(timeoutMs);
    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_until(lock, deadline.When(), [this] { return set_.load(); })) return false;
    Consume();
    return true;
}

void Event::WaitInfinite() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return set_.load(); });
    Consume();
}

}  // namespace platform
