/*
 * Events join at the back and leave from the front, so they run in order of arrival unless
 * Prioritise moves one script's events ahead.
 */
#include "app/WaitingEvents.h"

#include "hosts/EventTable.h"

#include <algorithm>

WaitingEvents::Added WaitingEvents::Add(const WaitingEvent& event) {
    // The index alone identifies an event. This test comes before the capacity test, so a repeat
    // gets AlreadyWaiting even when the queue is full.
    for (const WaitingEvent& waiting : waiting_)
        if (waiting.index == event.index) return Added::AlreadyWaiting;
    if (waiting_.size() >= kCapacity) return Added::Full;
    waiting_.push_back(event);
    return Added::Queued;
}

std::optional<WaitingEvent> WaitingEvents::Take() {
    if (waiting_.empty()) return std::nullopt;
    WaitingEvent next = std::move(waiting_.front());
    waiting_.pop_front();
    return next;
}

void WaitingEvents::Prioritise(const std::string& script, const std::string& label) {
    // The stable form keeps the order inside both groups: with A1, B1, A2 waiting, raising script
    // A gives A1, A2, B1.
    std::stable_partition(waiting_.begin(), waiting_.end(), [&](const WaitingEvent& event) {
        return event.script == script && (label.empty() || events::SameLabel(event.label, label));
    });
}

size_t WaitingEvents::Count(bool text) const {
    return size_t(std::count_if(waiting_.begin(), waiting_.end(), [text](const WaitingEvent& e) { return e.text == text; }));
}

std::string WaitingEvents::Describe(bool text) const {
    std::string lines;
    for (const WaitingEvent& event : waiting_) {
        if (event.text != text) continue;
        if (!lines.empty()) lines += '\n';
        lines += "The " + event.what + ": " + event.script + (event.label.empty() ? "" : " at " + event.label);
    }
    return lines;
}
