// An owner queue for streams under test: a working first-in first-out queue
// (the base's) whose pushes can be waited for. Messages come from and go back
// to the heap.
#pragma once

#include "zel_message.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>

class NoticeQueue : public ZELmessagequeue {
public:
    ZELmessage* NewMessage(int32_t type) override { return new ZELmessage(type, 5); }
    void ReleaseMessage(ZELmessage*& message) override {
        delete message;
        message = nullptr;
    }
    int32_t Post(ZELmessage*& message, int32_t) override {
        if (message == nullptr) return -1;
        return Push(message, true) ? 0 : -1;
    }
    int32_t SendAndWait(ZELmessage*& message, int32_t queue) override { return Post(message, queue); }
    bool Wait(int32_t) override { return !IsEmpty(); }
    void Wake() override {}
    void ResetWake() override {}
    bool PostNew(int32_t type, bool allowDuplicate) override {
        ZELmessage* message = NewMessage(type);
        return Push(message, allowDuplicate);
    }

    bool Push(ZELmessage*& message, bool allowDuplicate) override {
        const int32_t type = message != nullptr ? message->Type : 0;
        const bool queued = ZELmessagequeue::Push(message, allowDuplicate);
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
