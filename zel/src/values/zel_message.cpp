#include "zel_message.h"

#include "PathNames.h"
#include "Zelfiles.h"

#include <cstring>
#include <mutex>
#include <unistd.h>

// A new attribute's bytes are unknown: the first Clear zeroes them all.
ZELmessage::ZELmessage(int32_t type, int32_t attributeCount)
    : Type(type),
      attributes_(size_t(attributeCount < 0 ? 0 : attributeCount)),
      written_(attributes_.size(), kAttributeBytes) {}

// Only the bytes written since the last clear can be other than NUL, so only
// they are zeroed: a pooled message that carried one short text costs a
// short clear, not all of its attributes.
void ZELmessage::Clear() {
    for (size_t i = 0; i < attributes_.size(); ++i) {
        if (written_[i] == 0) continue;
        std::memset(attributes_[i].Data(), 0, written_[i]);
        attributes_[i].SetLength(0);
        written_[i] = 0;
    }
    Type = 0;
}

int32_t ZELmessage::SetAttribute(int32_t index, const void* bytes, int32_t n) {
    if (!IsAttribute(index)) return -1;
    ZELstring& attribute = attributes_[size_t(index)];
    attribute.SetBytes(bytes, n);
    NoteWritten(index);
    return attribute.Length();
}

void ZELmessage::NoteWritten(int32_t index) {
    const auto length = uint16_t(attributes_[size_t(index)].Length());
    if (length > written_[size_t(index)]) written_[size_t(index)] = length;
}

int32_t ZELmessage::GetAttribute(int32_t index, void* buffer, int32_t max) {
    if (!IsAttribute(index)) return -1;
    if (buffer == nullptr) return 0;
    return attributes_[size_t(index)].CopyTo(buffer, max);
}

int32_t ZELmessage::AttributeLength(int32_t index) {
    return IsAttribute(index) ? attributes_[size_t(index)].Length() : -1;
}

int32_t ZELmessage::LoadAttribute(int32_t index, const char* fileName) {
    if (!IsAttribute(index) || fileName == nullptr) return -1;
    kafile file;
    if (file.Open(fileName, kafile::ModeRead) != 1) return -1;
    ZELstring& attribute = attributes_[size_t(index)];
    attribute.Clear();
    // ReadChar answers 0 for a NUL byte and -1 at the end of the file.
    for (int32_t c; attribute.Length() < ZELstring::MaxLength && (c = file.ReadChar()) > 0;)
        attribute.AppendChar(char(c));
    NoteWritten(index);
    return attribute.Length();
}

// The file is deleted first: opening for writing never truncates, and a
// longer earlier file must not leave its tail behind.
int32_t ZELmessage::SaveAttribute(int32_t index, const char* fileName) {
    if (!IsAttribute(index) || fileName == nullptr) return -1;
    ::unlink(platform::ResolvePath(fileName).c_str());
    kafile file;
    if (file.Open(fileName, kafile::ModeReadWrite) != 1) return -1;
    const ZELstring& attribute = attributes_[size_t(index)];
    return file.Write(attribute.Data(), attribute.Length());
}

ZELmessagequeue::~ZELmessagequeue() {
    std::lock_guard guard(QueueLock);
    for (ZELmessage* message = TakeChain(); message != nullptr;) {
        ZELmessage* following = message->Next;
        message->Next = nullptr;
        delete message;
        message = following;
    }
}

bool ZELmessagequeue::HoldsType(int32_t type) const {
    const auto found = typeCounts_.find(type);
    return found != typeCounts_.end() && found->second > 0;
}

void ZELmessagequeue::Link(ZELmessage* message) {
    // A message fresh from the pool may still carry the pool's chain.
    message->Next = nullptr;
    (tail_ == nullptr ? head_ : tail_->Next) = message;
    tail_ = message;
    message->queuedIn_ = this;
    ++typeCounts_[message->Type];
    ++count_;
}

void ZELmessagequeue::Unlink(ZELmessage* previous, ZELmessage* message) {
    (previous == nullptr ? head_ : previous->Next) = message->Next;
    if (tail_ == message) tail_ = previous;
    message->Next = nullptr;
    message->queuedIn_ = nullptr;
    --typeCounts_[message->Type];
    --count_;
}

ZELmessage* ZELmessagequeue::TakeChain() {
    ZELmessage* chain = head_;
    head_ = tail_ = nullptr;
    count_ = 0;
    for (auto& entry : typeCounts_) entry.second = 0;
    for (ZELmessage* message = chain; message != nullptr; message = message->Next) message->queuedIn_ = nullptr;
    return chain;
}

// The chain is cut loose first: the pool may chain each released message
// through the same Next field.
void ZELmessagequeue::Clear() {
    std::lock_guard guard(QueueLock);
    for (ZELmessage* message = TakeChain(); message != nullptr;) {
        ZELmessage* following = message->Next;
        message->Next = nullptr;
        ReleaseMessage(message);
        message = following;
    }
}

bool ZELmessagequeue::IsEmpty() {
    std::lock_guard guard(QueueLock);
    return count_ == 0;
}

int32_t ZELmessagequeue::Count() {
    std::lock_guard guard(QueueLock);
    return count_;
}

bool ZELmessagequeue::HasQueued(int32_t type) {
    std::lock_guard guard(QueueLock);
    return HoldsType(type);
}

bool ZELmessagequeue::Push(ZELmessage*& message, bool allowDuplicate) {
    if (message == nullptr) return false;
    {
        std::lock_guard guard(QueueLock);
        if (Holds(message)) return false;
        if (allowDuplicate || !HoldsType(message->Type)) {
            Link(message);
            message = nullptr;
        }
    }
    if (message != nullptr) {
        ReleaseMessage(message);
        return false;
    }
    Wake();
    return true;
}

bool ZELmessagequeue::Pop(ZELmessage*& message) {
    std::lock_guard guard(QueueLock);
    if (head_ == nullptr) return false;
    message = head_;
    Unlink(nullptr, message);
    if (count_ == 0) ResetWake();
    return true;
}

bool ZELmessagequeue::Remove(ZELmessage*& message, int32_t type) {
    return RemoveFirst(message, [type](const ZELmessage& queued) { return queued.Type == type; });
}

bool ZELmessagequeue::RemoveFirst(ZELmessage*& message, const std::function<bool(const ZELmessage&)>& matches) {
    std::lock_guard guard(QueueLock);
    message = nullptr;
    ZELmessage* previous = nullptr;
    for (ZELmessage* queued = head_; queued != nullptr; previous = queued, queued = queued->Next) {
        if (!matches(*queued)) continue;
        Unlink(previous, queued);
        message = queued;
        if (count_ == 0) ResetWake();
        return true;
    }
    return false;
}
