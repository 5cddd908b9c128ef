// cbuffer: the locked ring of bytes between a stream's reader thread (the one
// writer) and the thread that reads the stream. The writer is throttled by the
// room event: a write that leaves fewer than kLowRoom free bytes holds further
// writes back until the reader has brought the count below kResumeCount. While
// the writer waits it does not receive, so the network's own flow control
// holds the peer back and nothing is ever dropped.
#pragma once

#include "Event.h"
#include "RecursiveLock.h"

#include <atomic>
#include <cstdint>
#include <memory>

class cbuffer {
public:
    static constexpr int32_t kLowRoom = 500;
    static constexpr int32_t kResumeCount = 100;
    // How long one wait for room lasts before the writer looks at the abort
    // flag again (abort also wakes it at once).
    static constexpr int32_t kRoomWaitSliceMs = 1000;

    explicit cbuffer(int32_t capacity);
    cbuffer(const cbuffer&) = delete;
    cbuffer& operator=(const cbuffer&) = delete;

    // Appends the n bytes, waiting outside the lock for as long as the ring
    // has no room for them. n, or -1 (nothing stored) when n does not fit an
    // empty ring or the ring has been aborted.
    int32_t put(const unsigned char* src, int32_t n);
    // Moves min(max, count) bytes out; the number moved.
    int32_t get(char* dst, int32_t max);
    // One byte 0..255, or -1 when the ring is empty.
    int32_t getch();
    // The bytes held (read without the lock).
    int32_t count() const { return count_.load(std::memory_order_acquire); }
    int32_t capacity() const { return capacity_; }
    // Fewer than kLowRoom bytes are free: the next put waits for the reader.
    bool nearlyfull() const { return capacity_ - count() < kLowRoom; }
    void clear();

    // Ends a writer's wait for room now and every later one: put answers -1
    // from then on. Called when the stream is being destroyed.
    void abort();

private:
    // Under lock_: copies n bytes in at the write index, wrapping.
    void CopyIn(const unsigned char* src, int32_t n);
    // Under lock_: the reader has taken bytes; lets the writer go on once
    // the count is low.
    void AfterRemoval();

    const int32_t capacity_;
    std::unique_ptr<unsigned char[]> data_;
    int32_t writeIndex_ = 0;
    int32_t readIndex_ = 0;
    std::atomic<int32_t> count_{0};
    std::atomic<bool> aborted_{false};
    platform::RecursiveLock lock_;
    platform::Event room_{platform::EventReset::Manual, true};
};
