// What the worker threads read of the current session. The window thread
// publishes a new record, whole, when the session changes; a reader keeps
// the record it took for as long as it uses it, so a change never pulls a
// session out from under a settings call in progress.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace session {

struct SessionSnapshot {
    int32_t number = 0;
    std::string settingsFile;  // the session's session.ini
};

// The record is swapped under a lock held only for the copy of a pointer
// (the library's atomic shared pointer is opaque to the thread sanitizer).
class CurrentSession {
public:
    // Null before there is a session and after it has been released.
    std::shared_ptr<const SessionSnapshot> Get() const {
        std::lock_guard guard(section_);
        return current_;
    }
    // The record replaced is released after the lock, by the caller's
    // argument.
    void Publish(std::shared_ptr<const SessionSnapshot> snapshot) {
        std::lock_guard guard(section_);
        current_.swap(snapshot);
    }

private:
    mutable std::mutex section_;
    std::shared_ptr<const SessionSnapshot> current_;
};

}  // namespace session
