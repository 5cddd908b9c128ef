// A mutex that its owning thread may take again, as the design's mutexes and
// critical sections allow. Every Lock is matched by one Unlock.
#pragma once

#include <mutex>

namespace platform {

class RecursiveLock {
public:
    void Lock() { mutex_.lock(); }
    void Unlock() { mutex_.unlock(); }
    bool TryLock() { return mutex_.try_lock(); }

    // For std::lock_guard and std::unique_lock.
    void lock() { Lock(); }
    void unlock() { Unlock(); }

private:
    std::recursive_mutex mutex_;
};

}  // namespace platform
