// The events that fell due while the script engine was busy (an event
// script or a user script running), in the order they fell due, until the
// engine is free to run their scripts. The queue is bounded, and an event
// that already waits is not queued a second time: its script runs once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

struct WaitingEvent {
    std::string script, label;
    std::string what;  // as the messages name it: "text event 'SLOGAN'"
    int32_t index = 0;
    bool text = false;
};

class WaitingEvents {
public:
    static constexpr size_t kCapacity = 1000;

    enum class Added { Queued, AlreadyWaiting, Full };
    Added Add(const WaitingEvent& event);
    // The event that fell due first, taken from the queue.
    std::optional<WaitingEvent> Take();
    // EVSETPRI: the script's waiting events (with that label, or all of the
    // script when it is empty) go to the front, in their own order.
    void Prioritise(const std::string& script, const std::string& label);
    // The number waiting of one kind, and what they are, one per line.
    size_t Count(bool text) const;
    std::string Describe(bool text) const;
    bool Empty() const { return waiting_.empty(); }

private:
    std::deque<WaitingEvent> waiting_;
};
