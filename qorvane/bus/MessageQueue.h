// One of the bus's four queues. The reader waits on the wake event, which is
// set while messages wait; a sender that needs an answer waits on the reply
// event of its own queue until the answering side signals it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "Event.h"
#include "RecursiveLock.h"
#include "zel_message.h"

class MessageController;

class MessageQueue : public ZELmessagequeue {
public:
    // Called on the pushing thread when a push finds no wake-up pending:
    // the main window's queue uses it to post one event to the GUI thread,
    // which then takes every message waiting. The next push that calls it
    // is the first after the reader's WakeUpTaken.
    using Notifier = std::function<void()>;

    // How long each slice of a send-and-wait lasts before the terminate flag
    // is looked at again.
    static constexpr int32_t kReplySliceMs = 1000;

    explicit MessageQueue(MessageController* controller);
    ~MessageQueue() override;

    ZELmessage* NewMessage(int32_t type) override;
    void ReleaseMessage(ZELmessage*& message) override;
    // Hands the message to queue `queue` (duplicates allowed): 0 when it is
    // queued, -1 when the message is null or the queue does not exist (the
    // caller keeps the message then).
    int32_t Post(ZELmessage*& message, int32_t queue) override;
    // Posts as Post and waits until this queue's reply event is signalled.
    // 0 when the answer came; -1 at once when the post failed, and -1 when
    // the wait was ended by shutdown, so a request cut short never reads as
    // answered.
    int32_t SendAndWait(ZELmessage*& message, int32_t queue) override;
    bool Wait(int32_t milliseconds) override;
    void Wake() override;
    void ResetWake() override;
    // A new message of the type pushed onto this queue, without the
    // controller's lock (the stream reader threads use it).
    bool PostNew(int32_t type, bool allowDuplicate) override;

    // Takes back the queued request that carries the identity (its job
    // number) and gives it to the pool; false when none waits here (it has
    // been taken by the reader already, or never came). Identity 0 names no
    // request.
    bool Withdraw(int32_t identity);

    // As SendAndWait, but unlocks `section` (held once by the caller) right
    // after the post and before the wait, also when the post failed. The
    // caller's pointer is null when the post consumed the message.
    int32_t SendAndWaitReleasing(ZELmessage*& message, int32_t queue, platform::RecursiveLock& section);

    // Sets or (with an empty function) removes the notifier. Once this
    // returns, a notifier that was removed is not running and is not called
    // again.
    void SetNotifier(Notifier notifier);
    // The reader has taken the pending wake-up and is about to take the
    // messages waiting: the next push calls the notifier again.
    void WakeUpTaken() { wakeUpPending_ = false; }

    // Set once at shutdown, never cleared.
    bool Terminated() const { return terminate_.load(); }

private:
    friend class MessageController;

    // Called by the controller: the answer to this queue's sender has been
    // written, or (with terminate) the bus is shutting down.
    void SignalReply();
    void Terminate();

    // Posts and waits; `afterPost` runs between the two.
    int32_t PostAndWait(ZELmessage*& message, int32_t queue, const std::function<void()>& afterPost);

    MessageController* controller_;
    platform::Event wake_{platform::EventReset::Manual, false};
    platform::Event reply_{platform::EventReset::Manual, true};
    std::atomic<bool> replied_{false};
    std::atomic<bool> terminate_{false};
    Notifier notifier_;  // guarded by the queue lock
    std::atomic<bool> hasNotifier_{false};
    // Set by the push that called the notifier, cleared by WakeUpTaken.
    std::atomic<bool> wakeUpPending_{false};
};
