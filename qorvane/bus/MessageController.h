// The bus: the queues of the program's threads and the pool of messages they
// share, so that steady traffic allocates nothing.
//
// Lock order, outermost first: the automation thread's section, the
// controller lock, a queue lock, the pool section. The pool section is only
// taken inside the controller lock. No lock is held across a wait.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Event.h"
#include "bus/ITmessage.h"
#include "bus/MessageQueue.h"
#include "zel_lock.h"

class MessageController {
public:
    // How long GetMessage waits for a message to come back to an empty pool
    // before it makes a new one.
    static constexpr int32_t kPoolWaitMs = 100;

    MessageController(int32_t queueCount, int32_t poolSize);
    ~MessageController();
    MessageController(const MessageController&) = delete;
    MessageController& operator=(const MessageController&) = delete;

    int32_t QueueCount() const { return static_cast<int32_t>(queues_.size()); }
    // Null for an index outside 0..QueueCount()-1.
    MessageQueue* Queue(int32_t index);

    // Pushes the message onto the queue; false with the message left to the
    // caller when the index names no queue, false with the message returned
    // to the pool when it is a refused duplicate.
    bool Post(int32_t queueIndex, ZELmessage*& message, bool allowDuplicate);
    // Releases the sender waiting on that queue's reply event.
    void Signal(int32_t queueIndex);

    // A cleared message of the type from the pool, or a new one when the
    // pool stays empty for kPoolWaitMs. A thread that found the pool empty
    // goes on once a quarter of it has come back (or when the wait ends),
    // not at every message returned: a sender that outruns the GUI thread
    // then takes turns with it in runs, not message by message. On the
    // non-waiting thread a new one is made at once.
    ITmessage* GetMessage(int32_t type);
    // A cleared message of the type from the pool; null, at once, when the
    // pool is empty.
    ITmessage* TryGetMessage(int32_t type);
    // The thread that never waits for the pool (the GUI thread, which alone
    // hands most messages back to it).
    void SetNonWaitingThread(std::thread::id thread) { nonWaitingThread_ = thread; }
    // Returns the message to the pool (any other kind of message is
    // deleted) and nulls the pointer; null is ignored.
    void ReleaseMessage(ZELmessage*& message);
    void FreePool();
    int32_t PoolCount();

    // Sets every queue's terminate flag and releases every waiting sender.
    void TerminateAll();

private:
    bool ValidIndex(int32_t index) const { return index >= 0 && index < QueueCount(); }

    ZELlock lock_;
    std::vector<std::unique_ptr<MessageQueue>> queues_;

    std::atomic<std::thread::id> nonWaitingThread_{};
    std::mutex poolSection_;
    ZELmessage* poolHead_ = nullptr;  // chained through Next
    int32_t poolCount_ = 0;
    const int32_t refillMark_;
    // Reset when the pool runs dry, set when it holds refillMark_ again.
    platform::Event poolEvent_{platform::EventReset::Manual, false};
};
