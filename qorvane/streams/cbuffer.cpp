/*
 * Keeps the bytes in a fixed array with a read index, a write index and a count; the count is
 * needed because the indexes are equal both when the ring is empty and when it is full. The room
 * event is reset only under the lock, after a check of the count, so a reader's wake-up is not
 * lost.
 */
#include "streams/cbuffer.h"

#include <algorithm>
#include <cstring>
#include <mutex>

cbuffer::cbuffer(int32_t capacity)
    : capacity_(capacity > 0 ? capacity : 1), data_(new unsigned char[size_t(capacity_)]) {}

int32_t cbuffer::put(const unsigned char* src, int32_t n) {
    if (n < 0 || n > capacity_) return -1;
    for (;;) {
        if (aborted_.load()) return -1;
        if (!room_.Wait(kRoomWaitSliceMs)) continue;
        std::lock_guard<platform::RecursiveLock> guard(lock_);
        // The abort may have come between the wait and the lock.
        if (aborted_.load()) return -1;
        const int32_t held = count_.load();
        if (capacity_ - held < n) {
            // The marks keep this from happening for pieces below kLowRoom;
            // a larger piece waits until the reader has made room for it.
            room_.Reset();
            continue;
        }
        CopyIn(src, n);
        count_.store(held + n, std::memory_order_release);
        // With 65536 bytes of capacity, a count of 65037 leaves 499 free and holds the next put
        // back.
        if (capacity_ - (held + n) < kLowRoom) room_.Reset();
        return n;
    }
}

void cbuffer::CopyIn(const unsigned char* src, int32_t n) {
    // With capacity 10, write index 8 and n 5, two bytes go to the end, three to the front, and
    // the index becomes 3.
    const int32_t first = std::min(n, capacity_ - writeIndex_);
    std::memcpy(data_.get() + writeIndex_, src, size_t(first));
    std::memcpy(data_.get(), src + first, size_t(n - first));
    writeIndex_ = (writeIndex_ + n) % capacity_;
}

int32_t cbuffer::get(char* dst, int32_t max) {
    std::lock_guard<platform::RecursiveLock> guard(lock_);
    // A negative max moves nothing.
    const int32_t n = std::clamp(max, 0, count_.load());
    const int32_t first = std::min(n, capacity_ - readIndex_);
    std::memcpy(dst, data_.get() + readIndex_, size_t(first));
    std::memcpy(dst + first, data_.get(), size_t(n - first));
    readIndex_ = (readIndex_ + n) % capacity_;
    count_.fetch_sub(n, std::memory_order_release);
    AfterRemoval();
    return n;
}

int32_t cbuffer::getch() {
    std::lock_guard<platform::RecursiveLock> guard(lock_);
    if (count_.load() == 0) {
        room_.Set();
        return -1;
    }
    const int32_t byte = data_[size_t(readIndex_)];
    readIndex_ = (readIndex_ + 1) % capacity_;
    count_.fetch_sub(1, std::memory_order_release);
    AfterRemoval();
    return byte;
}

void cbuffer::AfterRemoval() {
    // From 300 held, taking 150 wakes nobody; taking 51 more leaves 99 and does.
    if (count_.load() < kResumeCount) room_.Set();
}

void cbuffer::clear() {
    std::lock_guard<platform::RecursiveLock> guard(lock_);
    writeIndex_ = readIndex_ = 0;
    count_.store(0, std::memory_order_release);
    room_.Set();
}

void cbuffer::abort() {
    // Flag first, so the woken writer sees it.
    aborted_.store(true);
    room_.Set();
}
