#include "bus/MessageController.h"

#include <algorithm>

MessageController::MessageController(int32_t queueCount, int32_t poolSize)
    : refillMark_(std::max(poolSize / 4, int32_t(1))) {
    for (int32_t i = 0; i < queueCount; ++i) queues_.push_back(std::make_unique<MessageQueue>(this));
    for (int32_t i = 0; i < poolSize; ++i) {
        ZELmessage* message = new ITmessage(0);
        ReleaseMessage(message);
    }
}

MessageController::~MessageController() {
    std::lock_guard guard(lock_);
    // A queue's destructor deletes the messages still queued in it.
    queues_.clear();
    FreePool();
}

MessageQueue* MessageController::Queue(int32_t index) {
    return ValidIndex(index) ? queues_[static_cast<size_t>(index)].get() : nullptr;
}

bool MessageController::Post(int32_t queueIndex, ZELmessage*& message, bool allowDuplicate) {
    if (message == nullptr || !ValidIndex(queueIndex)) return false;
    std::lock_guard guard(lock_);
    return queues_[static_cast<size_t>(queueIndex)]->Push(message, allowDuplicate);
}

void MessageController::Signal(int32_t queueIndex) {
    if (!ValidIndex(queueIndex)) return;
    std::lock_guard guard(lock_);
    queues_[static_cast<size_t>(queueIndex)]->SignalReply();
}

// The pool section alone guards the free list: a message taken while the
// pool holds one costs one short lock and no wait. Only an empty pool waits
// (at most kPoolWaitMs, holding no lock) for messages to come back.
ITmessage* MessageController::GetMessage(int32_t type) {
    if (ITmessage* message = TryGetMessage(type)) return message;
    if (std::this_thread::get_id() == nonWaitingThread_.load()) return new ITmessage(type);
    poolEvent_.Wait(kPoolWaitMs);
    if (ITmessage* message = TryGetMessage(type)) return message;
    return new ITmessage(type);
}

// The message is cleared after it has left the pool, outside the section
// that the threads returning messages need.
ITmessage* MessageController::TryGetMessage(int32_t type) {
    ITmessage* message = nullptr;
    {
        std::lock_guard pool(poolSection_);
        if (poolCount_ <= 0) return nullptr;
        message = static_cast<ITmessage*>(poolHead_);
        poolHead_ = message->Next;
        if (--poolCount_ == 0) poolEvent_.Reset();
    }
    message->Next = nullptr;
    message->Clear();
    message->Type = type;
    return message;
}

void MessageController::ReleaseMessage(ZELmessage*& message) {
    if (message == nullptr) return;
    if (dynamic_cast<ITmessage*>(message) == nullptr) {
        delete message;
        message = nullptr;
        return;
    }
    std::lock_guard pool(poolSection_);
    message->Next = poolHead_;
    poolHead_ = message;
    if (++poolCount_ == refillMark_) poolEvent_.Set();
    message = nullptr;
}

void MessageController::FreePool() {
    std::lock_guard pool(poolSection_);
    while (poolHead_ != nullptr) {
        ZELmessage* message = poolHead_;
        poolHead_ = message->Next;
        delete message;
    }
    poolCount_ = 0;
    poolEvent_.Reset();
}

int32_t MessageController::PoolCount() {
    std::lock_guard pool(poolSection_);
    return poolCount_;
}

void MessageController::TerminateAll() {
    std::lock_guard guard(lock_);
    for (auto& queue : queues_) queue->Terminate();
}
