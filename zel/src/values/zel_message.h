// ZELmessage and ZELmessagequeue: the base classes of the application's
// message bus. A message is a type number with a fixed number of ZELstring
// attributes; a queue is a named, locked first-in first-out list of messages.
// Waiting, waking, posting and the message pool are left to the application's
// subclass.
#pragma once

#include "Zelcomon_string.h"
#include "zel_debugfile.h"
#include "zel_lock.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

class ZELmessagequeue;

// A message belongs to one thread at a time, the one that holds its pointer,
// so it has no lock. An integer travels as a 4-byte attribute holding its
// bytes, least significant first.
class ZELmessage {
public:
    ZELmessage(int32_t type, int32_t attributeCount);
    virtual ~ZELmessage() = default;
    ZELmessage(const ZELmessage&) = delete;
    ZELmessage& operator=(const ZELmessage&) = delete;

    // Empties every attribute and sets the type to 0.
    virtual void Clear();
    // The attribute becomes the n bytes (clamped to 0..255), or empty for null
    // bytes; the new length, or -1 when index names no attribute.
    virtual int32_t SetAttribute(int32_t index, const void* bytes, int32_t n);
    // Copies min(max, length) bytes without a NUL; -1 when index names no attribute.
    virtual int32_t GetAttribute(int32_t index, void* buffer, int32_t max);
    virtual int32_t AttributeLength(int32_t index);
    // The attribute becomes the file's first bytes, up to its end, its first
    // NUL or 255 bytes; the new length, or -1 when index names no attribute
    // or the file cannot be read.
    virtual int32_t LoadAttribute(int32_t index, const char* fileName);
    // Replaces the file by one holding the attribute's bytes; the count
    // written, or -1 when index names no attribute or the file cannot be made.
    virtual int32_t SaveAttribute(int32_t index, const char* fileName);

    int32_t AttributeCount() const { return int32_t(attributes_.size()); }

    int32_t Type;
    // Chains the message in a queue or in the application's pool; null when
    // the message is in neither.
    ZELmessage* Next = nullptr;

private:
    friend class ZELmessagequeue;

    static constexpr uint16_t kAttributeBytes = ZELstring::MaxLength + 1;

    bool IsAttribute(int32_t index) const { return index >= 0 && index < AttributeCount(); }
    // Widens the attribute's written span to its length.
    void NoteWritten(int32_t index);

    std::vector<ZELstring> attributes_;
    // How many leading bytes of each attribute may be other than NUL.
    std::vector<uint16_t> written_;
    // The queue whose chain holds the message, null when none does; written
    // under that queue's lock.
    const ZELmessagequeue* queuedIn_ = nullptr;
};

// Every base operation takes the queue's lock for its whole work. Invariants:
// head is null exactly when tail is null and the count is 0; each queued
// message's Next leads to the following one; the tail's Next is null; each
// queued message knows its queue, and the count kept for a type is the
// number of queued messages of that type. So a push and a pop cost the same
// however many messages wait.
class ZELmessagequeue {
public:
    ZELmessagequeue() = default;
    // Destroys the messages still queued (the pool is not involved).
    virtual ~ZELmessagequeue();
    ZELmessagequeue(const ZELmessagequeue&) = delete;
    ZELmessagequeue& operator=(const ZELmessagequeue&) = delete;

    // Gives every queued message to ReleaseMessage; does not call ResetWake.
    virtual void Clear();
    virtual bool IsEmpty();
    virtual int32_t Count();
    // True while a message of the type is queued.
    bool HasQueued(int32_t type);
    // Appends the message and takes it from the caller (pointer set to null),
    // then calls Wake. False for a null pointer or a message already queued
    // here (both left as they are), and for a second message of a queued type
    // without allowDuplicate: that one goes to ReleaseMessage.
    virtual bool Push(ZELmessage*& message, bool allowDuplicate);
    // Takes the head; calls ResetWake when the queue is now empty.
    virtual bool Pop(ZELmessage*& message);
    // Takes the first message of the type; calls ResetWake when the queue is
    // now empty. False, with the pointer null, when none has the type.
    virtual bool Remove(ZELmessage*& message, int32_t type);
    // Takes the first message that matches; as Remove otherwise.
    bool RemoveFirst(ZELmessage*& message, const std::function<bool(const ZELmessage&)>& matches);

    // A fresh message of the type from the application's pool.
    virtual ZELmessage* NewMessage(int32_t type) = 0;
    // Gives the message back to the pool and sets the pointer to null; a null
    // pointer is ignored.
    virtual void ReleaseMessage(ZELmessage*& message) = 0;
    virtual int32_t Post(ZELmessage*& message, int32_t queue) = 0;
    virtual int32_t SendAndWait(ZELmessage*& message, int32_t queue) = 0;
    virtual bool Wait(int32_t milliseconds) = 0;
    virtual void Wake() = 0;
    virtual void ResetWake() = 0;
    virtual bool PostNew(int32_t type, bool allowDuplicate) = 0;

    ZELstring Name;
    DebugFile Log;

protected:
    ZELlock QueueLock;

private:
    bool Holds(const ZELmessage* message) const { return message->queuedIn_ == this; }
    bool HoldsType(int32_t type) const;
    void Link(ZELmessage* message);
    // Unlinks message, whose predecessor is previous (null for the head).
    void Unlink(ZELmessage* previous, ZELmessage* message);
    // Forgets the chain and the counts; the messages are the caller's.
    ZELmessage* TakeChain();

    ZELmessage* head_ = nullptr;
    ZELmessage* tail_ = nullptr;
    int32_t count_ = 0;
    // Queued messages by type. A type's entry stays when its count drops to
    // 0, so steady traffic of known types allocates nothing.
    std::unordered_map<int32_t, int32_t> typeCounts_;
};

// A message that one holder owns. Let go (released, replaced or destroyed) it
// goes back to the pool of the queue it came from; a message that came from
// no queue is deleted. Given away, it belongs to whoever took it.
class ZELheldmessage {
public:
    ZELheldmessage() = default;
    ~ZELheldmessage() { Release(); }
    ZELheldmessage(const ZELheldmessage&) = delete;
    ZELheldmessage& operator=(const ZELheldmessage&) = delete;

    // Holds message, which came from pool (null: from no queue); the message
    // held before is let go first.
    void Hold(ZELmessage* message, ZELmessagequeue* pool) {
        Release();
        message_ = message;
        pool_ = message != nullptr ? pool : nullptr;
    }
    // Takes over the message other holds, with its pool.
    void TakeFrom(ZELheldmessage& other) {
        ZELmessagequeue* pool = other.pool_;
        Hold(other.Give(), pool);
    }
    void Release() {
        if (message_ != nullptr) {
            if (pool_ != nullptr) {
                pool_->ReleaseMessage(message_);
            } else {
                delete message_;
            }
        }
        message_ = nullptr;
        pool_ = nullptr;
    }
    // The caller owns the message from now on.
    ZELmessage* Give() {
        ZELmessage* message = message_;
        message_ = nullptr;
        pool_ = nullptr;
        return message;
    }

    ZELmessage* get() const { return message_; }
    ZELmessage* operator->() const { return message_; }
    ZELmessagequeue* Pool() const { return pool_; }
    friend bool operator==(const ZELheldmessage& held, std::nullptr_t) { return held.message_ == nullptr; }

private:
    ZELmessage* message_ = nullptr;
    ZELmessagequeue* pool_ = nullptr;
};
