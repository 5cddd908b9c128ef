#include "bus/MessageQueue.h"

#include <mutex>

#include "bus/ITmessage.h"
#include "bus/MessageController.h"

MessageQueue::MessageQueue(MessageController* controller) : controller_(controller) {}

MessageQueue::~MessageQueue() { SetNotifier(nullptr); }

ZELmessage* MessageQueue::NewMessage(int32_t type) { return controller_->GetMessage(type); }

void MessageQueue::ReleaseMessage(ZELmessage*& message) {
    if (message != nullptr) controller_->ReleaseMessage(message);
}

int32_t MessageQueue::Post(ZELmessage*& message, int32_t queue) {
    if (message == nullptr) return -1;
    return controller_->Post(queue, message, true) ? 0 : -1;
}

int32_t MessageQueue::PostAndWait(ZELmessage*& message, int32_t queue, const std::function<void()>& afterPost) {
    // Cleared before the post: the answer may come before we start waiting.
    reply_.Reset();
    replied_ = false;
    const int32_t posted = Post(message, queue);
    if (afterPost) afterPost();
    if (posted != 0) return -1;
    while (!terminate_) {
        if (reply_.Wait(kReplySliceMs)) break;
    }
    return replied_ && !terminate_ ? 0 : -1;
}

int32_t MessageQueue::SendAndWait(ZELmessage*& message, int32_t queue) {
    if (message == nullptr) return -1;
    return PostAndWait(message, queue, nullptr);
}

int32_t MessageQueue::SendAndWaitReleasing(ZELmessage*& message, int32_t queue, platform::RecursiveLock& section) {
    if (message == nullptr) {
        section.Unlock();
        return -1;
    }
    return PostAndWait(message, queue, [&section] { section.Unlock(); });
}

bool MessageQueue::Withdraw(int32_t identity) {
    if (identity == 0) return false;
    ZELmessage* withdrawn = nullptr;
    RemoveFirst(withdrawn, [identity](const ZELmessage& queued) {
        const auto* request = dynamic_cast<const ITmessage*>(&queued);
        return request != nullptr && request->JobID == identity;
    });
    if (withdrawn == nullptr) return false;
    ReleaseMessage(withdrawn);
    return true;
}

bool MessageQueue::Wait(int32_t milliseconds) { return wake_.Wait(milliseconds); }

// Called after the queue lock of the push is released. The notifier runs
// under the queue lock so that removing it waits for a call in progress; it
// must not wait for a thread that pushes onto this queue. A push made while
// a wake-up is pending needs none of its own: the reader clears the flag
// before it takes messages, so it finds this one.
void MessageQueue::Wake() {
    wake_.Set();
    // Without a notifier (every queue but the window's) the queue lock is
    // not taken again.
    if (!hasNotifier_.load() || wakeUpPending_.exchange(true)) return;
    std::lock_guard guard(QueueLock);
    if (notifier_) notifier_();
}

// Called by the base class's Pop and Remove under the queue lock when the
// queue has become empty, so no push can fall between the last pop and the
// reset: a push always sets the event after its message is queued.
void MessageQueue::ResetWake() { wake_.Reset(); }

// A reader thread posts its data-arrived notice after every piece it
// stores; while one still waits the push would refuse the new one, so it is
// refused here without the round trip through the pool. A notice taken just
// after this look is followed by a drain that finds the piece.
bool MessageQueue::PostNew(int32_t type, bool allowDuplicate) {
    if (!allowDuplicate && HasQueued(type)) return false;
    ZELmessage* message = NewMessage(type);
    return Push(message, allowDuplicate);
}

void MessageQueue::SetNotifier(Notifier notifier) {
    std::lock_guard guard(QueueLock);
    notifier_ = std::move(notifier);
    hasNotifier_ = static_cast<bool>(notifier_);
}

void MessageQueue::SignalReply() {
    replied_ = true;
    reply_.Set();
}

void MessageQueue::Terminate() {
    terminate_ = true;
    reply_.Set();
}
