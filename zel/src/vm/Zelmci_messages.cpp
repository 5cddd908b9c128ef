// Message keywords: a script builds a message (the current message), fills
// its attributes and posts it to a numbered queue of the application's bus,
// or posts it and waits for the answer; it takes messages from its own host's
// queue (the received message) and reads their attributes. Both messages
// live in the engine between instructions; a replaced one goes back to the
// queue's pool.
//
// Attributes hold raw bytes: a string its characters, an integer or boolean
// its four bytes, least significant first. Scripts number attributes from 1.
//
// Every keyword takes its arguments off the stack first. A host without a
// message queue then gets 900, and a function its failure value.
#include "Zelrteng.h"
#include "Zelcomon_truth.h"

#include "LittleEndian.h"
#include "Zelmagic_opcodes.h"
#include "zel.h"
#include "zel_codes.h"
#include "zel_message.h"

namespace {

const ZELrteng::HandlerRow kMessageHandlers[] = {
    {OP_MSGNEXT, &ZELrteng::Instruction<&ZELrteng::mci_MSGNEXT>},
    {OP_MSGCREATE, &ZELrteng::Instruction<&ZELrteng::mci_MSGCREATE>},
    {OP_MSGGETATTR, &ZELrteng::Instruction<&ZELrteng::mci_MSGGETATTR>},
    {OP_MSGSETATTR, &ZELrteng::Instruction<&ZELrteng::mci_MSGSETATTR>},
    {OP_MSGCHANGEATTR, &ZELrteng::Instruction<&ZELrteng::mci_MSGCHANGEATTR>},
    {OP_MSGSEND, &ZELrteng::Instruction<&ZELrteng::mci_MSGSEND>},
    {OP_MSGLOADATTR, &ZELrteng::Instruction<&ZELrteng::mci_MSGLOADATTR>},
    {OP_MSGFORWARD, &ZELrteng::Instruction<&ZELrteng::mci_MSGFORWARD>},
    {OP_MSGSENDBLOCKING, &ZELrteng::Instruction<&ZELrteng::mci_MSGSENDBLOCKING>},
    {OP_MSGGETATTRSIZE, &ZELrteng::Instruction<&ZELrteng::mci_MSGGETATTRSIZE>},
    {OP_MSGSAVEATTR, &ZELrteng::Instruction<&ZELrteng::mci_MSGSAVEATTR>},
    {OP_MSGNEXTOFTYPE, &ZELrteng::Instruction<&ZELrteng::mci_MSGNEXTOFTYPE>},
    {OP_MSGGETTYPE, &ZELrteng::Instruction<&ZELrteng::mci_MSGGETTYPE>},
    {OP_MSGIDLE, &ZELrteng::Instruction<&ZELrteng::mci_MSGIDLE>},
    {OP_MSGWAIT, &ZELrteng::Instruction<&ZELrteng::mci_MSGWAIT>},
};

using zeltruth::True;
using zeltruth::False;
constexpr int32_t IntegerAttributeSize = 4;

// The message's attribute index of a script's attribute number; the number
// may be any integer, so the step down wraps rather than overflows (and an
// index outside the message is refused by the message itself).
int32_t AttributeIndex(int32_t number) { return int32_t(uint32_t(number) - 1u); }

}  // namespace

std::span<const ZELrteng::HandlerRow> ZELrteng::MessageHandlers() { return kMessageHandlers; }

ZELmessagequeue* ZELrteng::QueueOrRaise() {
    ZELmessagequeue* queue = host->MessageQueue;
    if (queue == nullptr) SetError(ZELerror::MessagingNotAvailable);
    return queue;
}

// A value with its type tag on top, as the bytes an attribute holds.
ZELstring ZELrteng::PopAttributeBytes() {
    ZELstring bytes;
    if (Pop() == TypeString)
        bytes = PopString();
    else
        bytes.SetIntegerBytes(Pop());
    return bytes;
}

// Pushes what an operation on a message answered, raising 901 when that is
// negative (failed, or no message to do it on).
void ZELrteng::PushAttributeCount(int32_t count) {
    if (count < 0) SetError(ZELerror::MessageFailed);
    Push(count);
}

// ---------------------------------------------------------------- building and sending

// MSGCREATE (type): a fresh current message; the one being built before goes
// back to the pool.
void ZELrteng::mci_MSGCREATE() {
    const int32_t type = Pop();
    ZELmessagequeue* queue = QueueOrRaise();
    if (queue == nullptr) return;
    currentMessage.Hold(queue->NewMessage(type), queue);
    if (currentMessage == nullptr) SetError(ZELerror::MessageFailed);
}

// An attribute that does not take exactly the bytes given (a number outside
// the message, more than 255 bytes) is wrong.
void ZELrteng::SetAttributeOf(ZELmessage* message, int32_t number, const ZELstring& bytes) {
    if (message == nullptr) {
        SetError(ZELerror::MessageFailed);
        return;
    }
    if (message->SetAttribute(AttributeIndex(number), bytes.Data(), bytes.Length()) != bytes.Length())
        SetError(ZELerror::BadMessageAttribute);
}

// MSGSETATTR (number, typed value): an attribute of the current message.
void ZELrteng::mci_MSGSETATTR() {
    const int32_t number = Pop();
    const ZELstring bytes = PopAttributeBytes();
    if (QueueOrRaise() != nullptr) SetAttributeOf(currentMessage.get(), number, bytes);
}

// MSGCHANGEATTR (number, typed value): an attribute of the received message.
void ZELrteng::mci_MSGCHANGEATTR() {
    const int32_t number = Pop();
    const ZELstring bytes = PopAttributeBytes();
    if (QueueOrRaise() != nullptr) SetAttributeOf(receivedMessage.get(), number, bytes);
}

// MSGLOADATTR (number, file name): an attribute of the current message from
// the file's first bytes; the count loaded.
void ZELrteng::mci_MSGLOADATTR() {
    const int32_t number = Pop();
    const ZELstring fileName = PopString();
    if (QueueOrRaise() == nullptr) {
        Push(-1);
        return;
    }
    PushAttributeCount(currentMessage == nullptr
                                           ? -1
                                           : currentMessage->LoadAttribute(AttributeIndex(number),
                                                                           fileName.c_str()));
}

// MSGSEND and MSGSENDBLOCKING (destination queue): a posted message belongs
// to the destination from then on; a refused one stays the current message.
void ZELrteng::SendCurrent(bool wait) {
    const int32_t destination = Pop();
    ZELmessagequeue* queue = QueueOrRaise();
    if (queue == nullptr) {
        Push(False);
        return;
    }
    ZELmessage* message = currentMessage.get();
    const int32_t sent = message == nullptr ? -1
                         : wait             ? queue->SendAndWait(message, destination)
                                            : queue->Post(message, destination);
    // A message the queue took is the destination's (or back in its pool).
    if (sent >= 0 || message == nullptr) currentMessage.Give();
    if (sent < 0) {
        SetError(ZELerror::MessageFailed);
        Push(False);
        return;
    }
    Push(True);
}

void ZELrteng::mci_MSGSEND() { SendCurrent(false); }
// Returns when the destination has answered or the bus shuts down.
void ZELrteng::mci_MSGSENDBLOCKING() { SendCurrent(true); }

// MSGFORWARD (type): the received message, retyped, becomes the current
// message, ready to be sent on.
void ZELrteng::mci_MSGFORWARD() {
    const int32_t type = Pop();
    ZELmessagequeue* queue = QueueOrRaise();
    if (queue == nullptr) return;
    if (receivedMessage == nullptr) {
        SetError(ZELerror::MessageFailed);
        return;
    }
    currentMessage.TakeFrom(receivedMessage);
    currentMessage->Type = type;
}

// ---------------------------------------------------------------- receiving

// MSGNEXT ([integer variable]): the next queued message becomes the received
// one; the variable takes its type. An empty queue is no error.
void ZELrteng::mci_MSGNEXT() {
    const int32_t count = Pop();
    const int32_t typeVariable = count == 1 ? Pop() : -1;
    ZELmessagequeue* queue = QueueOrRaise();
    if (queue == nullptr) {
        Push(False);
        return;
    }
    receivedMessage.Release();
    ZELmessage* next = nullptr;
    const bool taken = queue->Pop(next);
    receivedMessage.Hold(next, queue);
    if (taken && typeVariable >= 0) WriteInteger(typeVariable, receivedMessage->Type);
    Push(taken ? True : False);
}

// MSGNEXTOFTYPE (type): the first queued message of that type becomes the
// received one, whatever is queued before it.
void ZELrteng::mci_MSGNEXTOFTYPE() {
    const int32_t type = Pop();
    ZELmessagequeue* queue = QueueOrRaise();
    if (queue == nullptr) {
        Push(False);
        return;
    }
    receivedMessage.Release();
    ZELmessage* found = nullptr;
    const bool taken = queue->Remove(found, type);
    receivedMessage.Hold(found, queue);
    Push(taken ? True : False);
}

// MSGIDLE: whether nothing is queued. Without a queue nothing ever is.
void ZELrteng::mci_MSGIDLE() {
    ZELmessagequeue* queue = QueueOrRaise();
    Push(queue == nullptr || queue->IsEmpty() ? True : False);
}

// MSGWAIT (milliseconds): whether a message is queued within the time.
void ZELrteng::mci_MSGWAIT() {
    const int32_t milliseconds = Pop();
    ZELmessagequeue* queue = QueueOrRaise();
    Push(queue != nullptr && queue->Wait(milliseconds) ? True : False);
}

// MSGGETTYPE: the received message's type; a negative type is pushed as it
// is, with 901.
void ZELrteng::mci_MSGGETTYPE() {
    if (QueueOrRaise() == nullptr) {
        Push(-1);
        return;
    }
    PushAttributeCount(receivedMessage == nullptr ? -1 : receivedMessage->Type);
}

// MSGGETATTR (number, variable with its type tag): a string variable takes
// the attribute's bytes; an integer or boolean variable only an attribute of
// exactly four bytes, and stays as it was otherwise.
void ZELrteng::mci_MSGGETATTR() {
    const int32_t number = Pop();
    const int32_t type = Pop();
    const int32_t variable = Pop();
    if (QueueOrRaise() == nullptr) {
        Push(False);
        return;
    }
    const int32_t length = receivedMessage == nullptr
                               ? -1
                               : receivedMessage->GetAttribute(AttributeIndex(number), textBuffer,
                                                               ZELstring::MaxLength);
    if (length < 0) {
        SetError(ZELerror::MessageFailed);
        Push(False);
        return;
    }
    if (type == TypeString) {
        ZELstring value;
        value.SetBytes(textBuffer, length);
        StoreString(variable, value);
    } else if (length == IntegerAttributeSize) {
        WriteInteger(variable, platform::ReadInt32LE(reinterpret_cast<unsigned char*>(textBuffer)));
    } else {
        SetError(ZELerror::BadMessageAttribute);
        Push(False);
        return;
    }
    Push(True);
}

// MSGGETATTRSIZE (number): the length of an attribute of the received message.
void ZELrteng::mci_MSGGETATTRSIZE() {
    const int32_t number = Pop();
    if (QueueOrRaise() == nullptr) {
        Push(-1);
        return;
    }
    PushAttributeCount(receivedMessage == nullptr
                                            ? -1
                                            : receivedMessage->AttributeLength(AttributeIndex(number)));
}

// MSGSAVEATTR (number, file name): a file that holds the attribute's bytes of
// the received message; the count written.
void ZELrteng::mci_MSGSAVEATTR() {
    const int32_t number = Pop();
    const ZELstring fileName = PopString();
    if (QueueOrRaise() == nullptr) {
        Push(-1);
        return;
    }
    PushAttributeCount(receivedMessage == nullptr
                                            ? -1
                                            : receivedMessage->SaveAttribute(AttributeIndex(number),
                                                                             fileName.c_str()));
}
