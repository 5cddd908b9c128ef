// Runs a loaded script for at most a few milliseconds: a program, damaged or
// not, may loop or wait for ever, which is no fault. A watcher thread pauses
// it when its time is up; the script is then stopped and unloaded.
#pragma once

#include "FuzzHost.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

inline void RunBriefly(FuzzHost& host, int32_t budgetMs = 20) {
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    std::thread watcher([&] {
        std::unique_lock guard(lock);
        if (!finished.wait_for(guard, std::chrono::milliseconds(budgetMs), [&] { return done; })) host.Pause();
    });
    host.Run(1);
    {
        std::lock_guard guard(lock);
        done = true;
    }
    finished.notify_all();
    watcher.join();
    host.Stop();
}
