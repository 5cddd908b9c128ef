// An owner queue for streams under test: a bus queue (MessageQueue) with a
// small pool of its own, whose pushes can be counted and waited for. A post
// to any queue index lands here too, so it also stands in for the window's
// queue of the serial settings reports.
#pragma once

#include "bus/MessageController.h"
#include "bus/MessageQueue.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>

namespace detail {
// Built before the queue that uses it, destroyed after.
struct NoticePool {
    MessageController pool{0, 16};
};
}  // namespace detail

class NoticeQueue : private detail::NoticePool, public MessageQueue {
public:
    NoticeQueue() : MessageQueue(&pool) {}
    ~NoticeQueue() override { Clear(); }

    int32_t Post(ZELmessage*& message, int32_t) override {
        if (message == nullptr) return -1;
        return Push(message, true) ? 0 : -1;
    }

    bool Push(ZELmessage*& message, bool allowDuplicate) override {
        const int32_t type = message != nullptr ? message->Type : 0;
        const bool queued = MessageQueue::Push(message, allowDuplicate);
        {
            std::lock_guard<std::mutex> guard(mutex_);
            if (queued) ++queuedOfType_[type];
        }
        changed_.notify_all();
        return queued;
    }

    // How many messages of the type were queued so far (taken or not).
    int32_t QueuedOfType(int32_t type) {
        std::lock_guard<std::mutex> guard(mutex_);
        return queuedOfType_[type];
    }

    // True once at least count messages of the type were queued.
    bool WaitForQueued(int32_t type, int32_t count, int32_t ms) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return queuedOfType_[type] >= count; });
    }

    // Waits until a message of the type waits and takes it; false when none
    // came within ms.
    bool WaitAndTake(int32_t type, int32_t ms) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return Take(type); });
    }

    // Takes the first waiting message of the type; false when none waits.
    bool Take(int32_t type) {
        ZELmessage* message = nullptr;
        if (!Remove(message, type)) return false;
        ReleaseMessage(message);
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<int32_t, int32_t> queuedOfType_;
};
