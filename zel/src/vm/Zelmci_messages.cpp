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
#include "Zelmci.h"
#include "Zelcomon_truth.h"

#include "LittleEndian.h"
#include "Zelmagic_opcodes.h"
#include "Zelenginehost.h"
#include "zel_codes.h"
#include "zel_message.h"

namespace {


using zeltruth::True;
using zeltruth::False;
constexpr int32_t IntegerAttributeSize = 4;

// The message's attribute index of a script's attribute number; the number
// may be any integer, so the step down wraps rather than overflows (and an
// index outside the message is refused by the message itself).
int32_t AttributeIndex(int32_t number) { return int32_t(uint32_t(number) - 1u); }


ZELmessagequeue* QueueOrRaise(ZELmci& vm) {
    ZELmessagequeue* queue = vm.Host().MessageQueue;
    if (queue == nullptr) vm.SetError(ZELerror::MessagingNotAvailable);
    return queue;
}

// A value with its type tag on top, as the bytes an attribute holds.
ZELstring PopAttributeBytes(ZELmci& vm) {
    ZELstring bytes;
    if (vm.Pop() == ZELmci::TypeString)
        bytes = vm.PopString();
    else
        bytes.SetIntegerBytes(vm.Pop());
    return bytes;
}

// Pushes what an operation on a message answered, raising 901 when that is
// negative (failed, or no message to do it on).
void PushAttributeCount(ZELmci& vm, int32_t count) {
    if (count < 0) vm.SetError(ZELerror::MessageFailed);
    vm.Push(count);
}

// ---------------------------------------------------------------- building and sending

// MSGCREATE (type): a fresh current message; the one being built before goes
// back to the pool.
void mci_MSGCREATE(ZELmci& vm) {
    const int32_t type = vm.Pop();
    ZELmessagequeue* queue = QueueOrRaise(vm);
    if (queue == nullptr) return;
    vm.CurrentMessage().Hold(queue->NewMessage(type), queue);
    if (vm.CurrentMessage() == nullptr) vm.SetError(ZELerror::MessageFailed);
}

// An attribute that does not take exactly the bytes given (a number outside
// the message, more than 255 bytes) is wrong.
void SetAttributeOf(ZELmci& vm, ZELmessage* message, int32_t number, const ZELstring& bytes) {
    if (message == nullptr) {
        vm.SetError(ZELerror::MessageFailed);
        return;
    }
    if (message->SetAttribute(AttributeIndex(number), bytes.Data(), bytes.Length()) != bytes.Length())
        vm.SetError(ZELerror::BadMessageAttribute);
}

// MSGSETATTR (number, typed value): an attribute of the current message.
void mci_MSGSETATTR(ZELmci& vm) {
    const int32_t number = vm.Pop();
    const ZELstring bytes = PopAttributeBytes(vm);
    if (QueueOrRaise(vm) != nullptr) SetAttributeOf(vm, vm.CurrentMessage().get(), number, bytes);
}

// MSGCHANGEATTR (number, typed value): an attribute of the received message.
void mci_MSGCHANGEATTR(ZELmci& vm) {
    const int32_t number = vm.Pop();
    const ZELstring bytes = PopAttributeBytes(vm);
    if (QueueOrRaise(vm) != nullptr) SetAttributeOf(vm, vm.ReceivedMessage().get(), number, bytes);
}

// MSGLOADATTR (number, file name): an attribute of the current message from
// the file's first bytes; the count loaded.
void mci_MSGLOADATTR(ZELmci& vm) {
    const int32_t number = vm.Pop();
    const ZELstring fileName = vm.PopString();
    if (QueueOrRaise(vm) == nullptr) {
        vm.Push(-1);
        return;
    }
    PushAttributeCount(vm, vm.CurrentMessage() == nullptr
                                           ? -1
                                           : vm.CurrentMessage()->LoadAttribute(AttributeIndex(number),
                                                                           fileName.c_str()));
}

// MSGSEND and MSGSENDBLOCKING (destination queue): a posted message belongs
// to the destination from then on; a refused one stays the current message.
void SendCurrent(ZELmci& vm, bool wait) {
    const int32_t destination = vm.Pop();
    ZELmessagequeue* queue = QueueOrRaise(vm);
    if (queue == nullptr) {
        vm.Push(False);
        return;
    }
    ZELmessage* message = vm.CurrentMessage().get();
    const int32_t sent = message == nullptr ? -1
                         : wait             ? queue->SendAndWait(message, destination)
                                            : queue->Post(message, destination);
    // A message the queue took is the destination's (or back in its pool).
    if (sent >= 0 || message == nullptr) vm.CurrentMessage().Give();
    if (sent < 0) {
        vm.SetError(ZELerror::MessageFailed);
        vm.Push(False);
        return;
    }
    vm.Push(True);
}

void mci_MSGSEND(ZELmci& vm) { SendCurrent(vm, false); }
// Returns when the destination has answered or the bus shuts down.
void mci_MSGSENDBLOCKING(ZELmci& vm) { SendCurrent(vm, true); }

// MSGFORWARD (type): the received message, retyped, becomes the current
// message, ready to be sent on.
void mci_MSGFORWARD(ZELmci& vm) {
    const int32_t type = vm.Pop();
    ZELmessagequeue* queue = QueueOrRaise(vm);
    if (queue == nullptr) return;
    if (vm.ReceivedMessage() == nullptr) {
        vm.SetError(ZELerror::MessageFailed);
        return;
    }
    vm.CurrentMessage().TakeFrom(vm.ReceivedMessage());
    vm.CurrentMessage()->Type = type;
}

// ---------------------------------------------------------------- receiving

// MSGNEXT ([integer variable]): the next queued message becomes the received
// one; the variable takes its type. An empty queue is no error.
void mci_MSGNEXT(ZELmci& vm) {
    const int32_t count = vm.Pop();
    const int32_t typeVariable = count == 1 ? vm.Pop() : -1;
    ZELmessagequeue* queue = QueueOrRaise(vm);
    if (queue == nullptr) {
        vm.Push(False);
        return;
    }
    vm.ReceivedMessage().Release();
    ZELmessage* next = nullptr;
    const bool taken = queue->Pop(next);
    vm.ReceivedMessage().Hold(next, queue);
    if (taken && typeVariable >= 0) vm.WriteInteger(typeVariable, vm.ReceivedMessage()->Type);
    vm.Push(taken ? True : False);
}

// MSGNEXTOFTYPE (type): the first queued message of that type becomes the
// received one, whatever is queued before it.
void mci_MSGNEXTOFTYPE(ZELmci& vm) {
    const int32_t type = vm.Pop();
    ZELmessagequeue* queue = QueueOrRaise(vm);
    if (queue == nullptr) {
        vm.Push(False);
        return;
    }
    vm.ReceivedMessage().Release();
    ZELmessage* found = nullptr;
    const bool taken = queue->Remove(found, type);
    vm.ReceivedMessage().Hold(found, queue);
    vm.Push(taken ? True : False);
}

// MSGIDLE: whether nothing is queued. Without a queue nothing ever is.
void mci_MSGIDLE(ZELmci& vm) {
    ZELmessagequeue* queue = QueueOrRaise(vm);
    vm.Push(queue == nullptr || queue->IsEmpty() ? True : False);
}

// MSGWAIT (milliseconds): whether a message is queued within the time.
void mci_MSGWAIT(ZELmci& vm) {
    const int32_t milliseconds = vm.Pop();
    ZELmessagequeue* queue = QueueOrRaise(vm);
    vm.Push(queue != nullptr && queue->Wait(milliseconds) ? True : False);
}

// MSGGETTYPE: the received message's type; a negative type is pushed as it
// is, with 901.
void mci_MSGGETTYPE(ZELmci& vm) {
    if (QueueOrRaise(vm) == nullptr) {
        vm.Push(-1);
        return;
    }
    PushAttributeCount(vm, vm.ReceivedMessage() == nullptr ? -1 : vm.ReceivedMessage()->Type);
}

// MSGGETATTR (number, variable with its type tag): a string variable takes
// the attribute's bytes; an integer or boolean variable only an attribute of
// exactly four bytes, and stays as it was otherwise.
void mci_MSGGETATTR(ZELmci& vm) {
    const int32_t number = vm.Pop();
    const int32_t type = vm.Pop();
    const int32_t variable = vm.Pop();
    if (QueueOrRaise(vm) == nullptr) {
        vm.Push(False);
        return;
    }
    const int32_t length = vm.ReceivedMessage() == nullptr
                               ? -1
                               : vm.ReceivedMessage()->GetAttribute(AttributeIndex(number), vm.TextBuffer(),
                                                               ZELstring::MaxLength);
    if (length < 0) {
        vm.SetError(ZELerror::MessageFailed);
        vm.Push(False);
        return;
    }
    if (type == ZELmci::TypeString) {
        ZELstring value;
        value.SetBytes(vm.TextBuffer(), length);
        vm.StoreString(variable, value);
    } else if (length == IntegerAttributeSize) {
        vm.WriteInteger(variable, platform::ReadInt32LE(reinterpret_cast<unsigned char*>(vm.TextBuffer())));
    } else {
        vm.SetError(ZELerror::BadMessageAttribute);
        vm.Push(False);
        return;
    }
    vm.Push(True);
}

// MSGGETATTRSIZE (number): the length of an attribute of the received message.
void mci_MSGGETATTRSIZE(ZELmci& vm) {
    const int32_t number = vm.Pop();
    if (QueueOrRaise(vm) == nullptr) {
        vm.Push(-1);
        return;
    }
    PushAttributeCount(vm, vm.ReceivedMessage() == nullptr
                                            ? -1
                                            : vm.ReceivedMessage()->AttributeLength(AttributeIndex(number)));
}

// MSGSAVEATTR (number, file name): a file that holds the attribute's bytes of
// the received message; the count written.
void mci_MSGSAVEATTR(ZELmci& vm) {
    const int32_t number = vm.Pop();
    const ZELstring fileName = vm.PopString();
    if (QueueOrRaise(vm) == nullptr) {
        vm.Push(-1);
        return;
    }
    PushAttributeCount(vm, vm.ReceivedMessage() == nullptr
                                            ? -1
                                            : vm.ReceivedMessage()->SaveAttribute(AttributeIndex(number),
                                                                             fileName.c_str()));
}

}  // namespace

std::span<const ZELmcirow> zelmci::MessageKeywords() {
    static const ZELmcirow rows[] = {
        {OP_MSGNEXT, mci_MSGNEXT},
        {OP_MSGCREATE, mci_MSGCREATE},
        {OP_MSGGETATTR, mci_MSGGETATTR},
        {OP_MSGSETATTR, mci_MSGSETATTR},
        {OP_MSGCHANGEATTR, mci_MSGCHANGEATTR},
        {OP_MSGSEND, mci_MSGSEND},
        {OP_MSGLOADATTR, mci_MSGLOADATTR},
        {OP_MSGFORWARD, mci_MSGFORWARD},
        {OP_MSGSENDBLOCKING, mci_MSGSENDBLOCKING},
        {OP_MSGGETATTRSIZE, mci_MSGGETATTRSIZE},
        {OP_MSGSAVEATTR, mci_MSGSAVEATTR},
        {OP_MSGNEXTOFTYPE, mci_MSGNEXTOFTYPE},
        {OP_MSGGETTYPE, mci_MSGGETTYPE},
        {OP_MSGIDLE, mci_MSGIDLE},
        {OP_MSGWAIT, mci_MSGWAIT},
    };
    return rows;
}
