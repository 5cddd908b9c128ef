// A FIFO for tests of readers and writers that must refuse one without
// waiting for the other end. Should one open it anyway and wait, the guard
// starts opening the other end (and closing it again) after guardMs, so a
// reader sees an empty file, a writer a broken pipe, and the test fails
// instead of hanging.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

class FifoGuard {
public:
    explicit FifoGuard(std::string path, int guardMs = 30000) : path_(std::move(path)) {
        if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed for " + path_);
        guard_ = std::thread([this, guardMs] { Guard(guardMs); });
    }
    ~FifoGuard() {
        {
            std::lock_guard hold(lock_);
            done_ = true;
        }
        ended_.notify_all();
        guard_.join();
    }
    FifoGuard(const FifoGuard&) = delete;
    FifoGuard& operator=(const FifoGuard&) = delete;

    const std::string& Path() const { return path_; }

private:
    void Guard(int guardMs) {
        std::unique_lock hold(lock_);
        if (ended_.wait_for(hold, std::chrono::milliseconds(guardMs), [this] { return done_; })) return;
        // A reader or writer is stuck in its open: the other end coming and
        // going lets it on (opening the writing end without a reader fails
        // at once with ENXIO; the reading end never waits).
        while (!ended_.wait_for(hold, std::chrono::milliseconds(10), [this] { return done_; })) {
            for (const int end : {O_WRONLY, O_RDONLY}) {
                const int fd = ::open(path_.c_str(), end | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) ::close(fd);
            }
        }
    }

    const std::string path_;
    std::mutex lock_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread guard_;
};
