// ZELlock: the one mutual-exclusion primitive of the script system. Taken
// without time-out; re-entrant for the thread that holds it.
#pragma once

#include "RecursiveLock.h"

class ZELlock {
public:
    ZELlock() = default;
    virtual ~ZELlock() = default;
    ZELlock(const ZELlock&) = delete;
    ZELlock& operator=(const ZELlock&) = delete;

    void Lock() { lock_.Lock(); }
    void Unlock() { lock_.Unlock(); }

    void lock() { Lock(); }
    void unlock() { Unlock(); }

private:
    platform::RecursiveLock lock_;
};
