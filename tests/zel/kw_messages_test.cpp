// The message keywords against a real pair of queues: a small bus whose
// queues implement the pure operations with platform events, as the
// application's bus does. The script's host owns queue 0; queue 1 belongs to
// a peer that answers from a thread of its own.
#include "zel_codes.h"
#include "kw_ui_program.h"

#include "Event.h"
#include "zel_message.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using namespace kwui;

// Each test assembles a keyword program, lets the host run it on the test's own thread, and then
// reads the variables, the recorded error codes and the state of the queues. A message is a heap
// object that moves by pointer: one queue allocates it, Post puts it on another, and whoever pops
// it has to release it. Two tests run a peer thread beside the script and join it before reading
// what it left; the others need no second thread. Scripts number attributes from 1, the message
// objects from 0. Yes-or-no keywords give -1 for TRUE and 0 for FALSE, while for types, sizes and
// byte counts -1 means failure.
constexpr int32_t ScriptQueue = 0;
constexpr int32_t PeerQueue = 1;
// Scripts can therefore use attributes 1 to 5; the failure test uses 0 and 6 as the nearest
// numbers outside that range.
constexpr int32_t AttributeCount = 5;

// The queue refers to the bus and the bus holds its queues by value, so Post and SendAndWait,
// which look into the bus, are defined only after TestBus is complete.
class TestBus;

class TestQueue : public ZELmessagequeue {
public:
    explicit TestQueue(TestBus& bus) : bus_(bus) {}

    ZELmessage* NewMessage(int32_t type) override {
        ++created;
        return new ZELmessage(type, AttributeCount);
    }
    // Clears the caller's pointer, so a second release through the same variable does nothing.
    // Null is accepted and not counted, which lets a peer that gave up waiting call this without a
    // check.
    void ReleaseMessage(ZELmessage*& message) override {
        if (message == nullptr) return;
        ++released;
        delete message;
        message = nullptr;
    }
    int32_t Post(ZELmessage*& message, int32_t queue) override;
    int32_t SendAndWait(ZELmessage*& message, int32_t queue) override;
    bool Wait(int32_t milliseconds) override { return wake.Wait(milliseconds); }
    void Wake() override { wake.Set(); }
    void ResetWake() override { wake.Reset(); }
    bool PostNew(int32_t type, bool allowDuplicate) override {
        ZELmessage* message = NewMessage(type);
        return Push(message, allowDuplicate);
    }

    // The receiver's answer to a send-and-wait.
    void Reply() { reply.Set(); }

    // Both events are manual-reset: once set they stay set until reset, so a signal that comes
    // before the wait begins is not lost.
    platform::Event wake{platform::EventReset::Manual};
    platform::Event reply{platform::EventReset::Manual};
    std::atomic<int> created{0};
    // Counts messages actually deleted through this queue, whichever queue allocated them. A
    // message the script created and the peer released adds to the peer's count, not to the
    // script's.
    std::atomic<int> released{0};

private:
    TestBus& bus_;
};

class TestBus {
public:
    // An index outside the array gives null, which Post turns into -1. That is how a script's send
    // to queue 7 fails.
    TestQueue* Queue(int32_t index) {
        return index >= 0 && index < int32_t(queues.size()) ? &queues[size_t(index)] : nullptr;
    }

    // The atomic counters make TestQueue impossible to copy or move, so the elements are built in
    // place. The bus is still under construction here; the queue's constructor may only store the
    // reference, not use it.
    std::array<TestQueue, 2> queues{TestQueue(*this), TestQueue(*this)};
    // Lets a blocked SendAndWait end without a reply. It is looked at only after a wait has timed
    // out, so the sender may take up to a second to notice.
    std::atomic<bool> terminate{false};
};

int32_t TestQueue::Post(ZELmessage*& message, int32_t queue) {
    TestQueue* destination = bus_.Queue(queue);
    // Both checks come before the push, so on -1 the message stays with the caller. The failure
    // test relies on this: after the refused send to queue 7 the script fills the same message and
    // sends it to queue 0.
    if (message == nullptr || destination == nullptr) return -1;
    destination->Push(message, true);
    return 0;
}

int32_t TestQueue::SendAndWait(ZELmessage*& message, int32_t queue) {
    if (message == nullptr) return -1;
    // Has to come before Post. The peer can pop the message and reply before Post has even
    // returned, and a reset after that would wipe out the reply and leave the sender waiting. It
    // also clears the signal of an earlier send.
    reply.Reset();
    if (Post(message, queue) < 0) return -1;
    // The second is no limit on the answer, only the interval at which terminate is checked; a
    // slow peer just costs more rounds.
    while (!reply.Wait(1000) && !bus_.terminate) {
    }
    return 0;
}

// Builds the string from the returned length, so NUL bytes survive: the integer 5 comes back as
// four bytes, 05 00 00 00. At most 255 bytes are read, and a negative length becomes a marker
// text.
std::string Attribute(ZELmessage& message, int32_t index) {
    char bytes[256];
    const int32_t n = message.GetAttribute(index, bytes, 255);
    return n < 0 ? "<none>" : std::string(bytes, size_t(n));
}

class ZELrtengMessages : public ::testing::Test {
protected:
    ZELrtengMessages() {
        // Several tests raise errors on purpose and check the steps after them, so the run must
        // not stop at the first one.
        host.goOnAfterErrors = true;
        host.MessageQueue = &bus.queues[ScriptQueue];
    }
    void Run() {
        // A failed load leaves only this helper, not the calling test, so a test with a peer
        // thread still reaches its join. Destroying a joinable thread would end the whole process.
        ASSERT_TRUE(program.Load(host, folder));
        host.Run(1);
    }
    ZELrteng& Vm() { return host.Vm(); }
    TestQueue& Peer() { return bus.queues[PeerQueue]; }
    TestQueue& Own() { return bus.queues[ScriptQueue]; }

    // The bus outlives the host, whose engine may still hold messages.
    TestBus bus;
    TempFolder folder;
    ZelTestHost host;
    Program program;
};

// The script sends a message and waits; the peer, on its own thread, checks
// it, posts an answer to the script's queue and releases the sender. The
// script then reads the answer's attributes by type.
TEST_F(ZELrtengMessages, SendAndWaitWhileAnotherThreadAnswers) {
    const int32_t sent = program.IntVar(), got = program.IntVar(), type = program.IntVar();
    const int32_t number = program.IntVar(), text = program.StrVar(), raw = program.StrVar();
    const int32_t size = program.IntVar(), typeOf = program.IntVar();
    program.Call(OP_MSGCREATE, {I(7)});
    program.Call(OP_MSGSETATTR, {I(1), TI(5)});
    program.Call(OP_MSGSETATTR, {I(2), TS("hello")});
    // TRUE is stored as the integer -1, which the peer sees as four 0xff bytes.
    program.Call(OP_MSGSETATTR, {I(3), TB(-1)});
    program.Call(OP_MSGSENDBLOCKING, {I(PeerQueue)}).IntoInt(sent);
    // The flag marks a keyword with optional parameters. The variable passed by reference receives
    // the message's type, 8 here, while the function result goes to got.
    program.Call(OP_MSGNEXT, {Ref(type)}, true).IntoInt(got);
    // Popping the unused result keeps the value stack level, which the depth check at the end
    // depends on.
    program.Call(OP_MSGGETATTR, {I(1), Var(number, 0)}).a.Op(OP_POP);
    program.Call(OP_MSGGETATTR, {I(2), Var(text, 2)}).a.Op(OP_POP);
    program.Call(OP_MSGGETATTR, {I(1), Var(raw, 2)}).a.Op(OP_POP);
    program.Call(OP_MSGGETATTRSIZE, {I(2)}).IntoInt(size);
    program.Call(OP_MSGGETTYPE, {}).IntoInt(typeOf);

    std::string seen;
    std::thread peer([&] {
        ZELmessage* message = nullptr;
        // Pop is tried before each wait, so a message already queued is taken at once. A hundred
        // rounds of 100 ms make the peer give up after about ten seconds if the script never
        // sends.
        for (int tries = 0; tries < 100 && !Peer().Pop(message); ++tries) Peer().Wait(100);
        if (message == nullptr) return;
        std::ostringstream out;
        out << message->Type << "|" << Attribute(*message, 0) << "|" << Attribute(*message, 1) << "|"
            << Attribute(*message, 2);
        seen = out.str();
        Peer().ReleaseMessage(message);
        ZELmessage* answer = Peer().NewMessage(8);
        const unsigned char fortyTwo[4] = {42, 0, 0, 0};
        answer->SetAttribute(0, fortyTwo, 4);
        answer->SetAttribute(1, "world", 5);
        // The answer is queued before the reply releases the sender. In the other order the script
        // could reach MSGNEXT while its queue was still empty.
        Peer().Post(answer, ScriptQueue);
        Own().Reply();
    });
    Run();
    peer.join();

    // The length is given because the text holds NULs: 2 bytes for the type and its bar, 5 for the
    // integer, 6 for hello, 4 for the boolean, 17 together.
    EXPECT_EQ(seen, std::string("7|\x05\0\0\0|hello|\xff\xff\xff\xff", 17));
    EXPECT_EQ(IntAt(Vm(), sent), -1);
    EXPECT_EQ(IntAt(Vm(), got), -1);
    EXPECT_EQ(IntAt(Vm(), type), 8);
    EXPECT_EQ(IntAt(Vm(), number), 42);
    EXPECT_EQ(StrAt(Vm(), text), "world");
    EXPECT_EQ(StrAt(Vm(), raw), std::string("*\0\0\0", 4)) << "a string variable takes the raw bytes";
    EXPECT_EQ(IntAt(Vm(), size), 5);
    EXPECT_EQ(IntAt(Vm(), typeOf), 8);
    EXPECT_TRUE(host.runtimeErrors.empty());
    EXPECT_EQ(Vm().valueStack->depth(), 0);
    EXPECT_EQ(Vm().currentMessage, nullptr) << "the sent message belongs to the peer";
}

// MSGWAIT returns as soon as another thread queues a message: the peer
// posts one only when the script's own message has reached it, after the
// script found its queue idle.
TEST_F(ZELrtengMessages, WaitEndsWhenAMessageArrives) {
    const int32_t idleBefore = program.IntVar(), waited = program.IntVar(), idleAfter = program.IntVar();
    // Starts at 5 so that the expected 0 can only come from the keyword's result.
    const int32_t nothing = program.IntVar(5);
    program.Call(OP_MSGIDLE, {}).IntoInt(idleBefore);
    program.Call(OP_MSGCREATE, {I(1)});
    program.Call(OP_MSGSEND, {I(PeerQueue)}).a.Op(OP_POP);
    // The minute is only an upper bound. The peer may post before this wait starts or during it,
    // and the script must go on in both cases.
    program.Call(OP_MSGWAIT, {I(60000)}).IntoInt(waited);
    program.Call(OP_MSGIDLE, {}).IntoInt(idleAfter);
    program.Call(OP_MSGNEXTOFTYPE, {I(99)}).IntoInt(nothing);

    std::thread peer([&] {
        ZELmessage* message = nullptr;
        for (int tries = 0; tries < 600 && !Peer().Pop(message); ++tries) Peer().Wait(100);
        Peer().ReleaseMessage(message);
        Own().PostNew(3, false);
    });
    Run();
    peer.join();

    EXPECT_EQ(IntAt(Vm(), idleBefore), -1);
    EXPECT_EQ(IntAt(Vm(), waited), -1);
    // Waiting does not take the message: it is still queued, so the queue is no longer idle.
    EXPECT_EQ(IntAt(Vm(), idleAfter), 0);
    EXPECT_EQ(IntAt(Vm(), nothing), 0) << "no message of that type: no error";
    EXPECT_TRUE(host.runtimeErrors.empty());
}

TEST_F(ZELrtengMessages, NextOfTypeTakesItFromTheMiddle) {
    for (int32_t type : {1, 2, 3}) Own().PostNew(type, false);
    const int32_t taken = program.IntVar(), type = program.IntVar(), next = program.IntVar();
    program.Call(OP_MSGNEXTOFTYPE, {I(2)}).IntoInt(taken);
    program.Call(OP_MSGGETTYPE, {}).IntoInt(type);
    program.Call(OP_MSGNEXT, {}, true).a.Op(OP_POP);
    program.Call(OP_MSGGETTYPE, {}).IntoInt(next);
    Run();

    EXPECT_EQ(IntAt(Vm(), taken), -1);
    EXPECT_EQ(IntAt(Vm(), type), 2);
    EXPECT_EQ(IntAt(Vm(), next), 1);
    // Of types 1, 2 and 3, type 2 was taken first and type 1 next, so only 3 is left. Type 2 was
    // released when 1 replaced it; 1 is still held as the received message.
    EXPECT_EQ(Own().Count(), 1);
    EXPECT_EQ(Own().released, 1) << "the replaced received message went back to the pool";
}

// A received message forwarded under a new type reaches the peer with its
// attributes; the message built before it goes back to the pool.
TEST_F(ZELrtengMessages, ForwardRetypesTheReceivedMessage) {
    ZELmessage* incoming = Own().NewMessage(4);
    incoming->SetAttribute(0, "payload", 7);
    Own().Push(incoming, false);
    program.Call(OP_MSGCREATE, {I(1)});
    program.Call(OP_MSGNEXT, {}, true).a.Op(OP_POP);
    // A created and a received message exist at this point, and the change shows up in the
    // forwarded one, so this keyword edits the received message.
    program.Call(OP_MSGCHANGEATTR, {I(2), TS("changed")});
    program.Call(OP_MSGFORWARD, {I(12)});
    program.Call(OP_MSGSEND, {I(PeerQueue)}).a.Op(OP_POP);
    Run();

    ZELmessage* forwarded = nullptr;
    ASSERT_TRUE(Peer().Pop(forwarded));
    EXPECT_EQ(forwarded->Type, 12);
    EXPECT_EQ(Attribute(*forwarded, 0), "payload");
    EXPECT_EQ(Attribute(*forwarded, 1), "changed");
    Peer().ReleaseMessage(forwarded);
    EXPECT_EQ(Vm().receivedMessage, nullptr);
    EXPECT_EQ(Own().released, 1) << "the message built before was released";
    EXPECT_TRUE(host.runtimeErrors.empty());
}

TEST_F(ZELrtengMessages, AttributesFromAndToFiles) {
    const std::string source = folder.WriteFile("in.bin", std::string("ab\0cd", 5));
    const int32_t loaded = program.IntVar(), saved = program.IntVar(), missing = program.IntVar();
    program.Call(OP_MSGCREATE, {I(1)});
    program.Call(OP_MSGLOADATTR, {I(1), S(source)}).IntoInt(loaded);
    program.Call(OP_MSGLOADATTR, {I(2), S(folder / "absent.bin")}).IntoInt(missing);
    // The script sends to its own queue and takes the message back, because saving reads from the
    // received message, not from the one being built.
    program.Call(OP_MSGSEND, {I(ScriptQueue)}).a.Op(OP_POP);
    program.Call(OP_MSGNEXT, {}, true).a.Op(OP_POP);
    program.Call(OP_MSGSAVEATTR, {I(1), S(folder / "out.bin")}).IntoInt(saved);
    Run();

    EXPECT_EQ(IntAt(Vm(), loaded), 2) << "a file is read up to its first NUL";
    EXPECT_EQ(IntAt(Vm(), missing), -1);
    EXPECT_EQ(IntAt(Vm(), saved), 2);
    std::ifstream out(folder / "out.bin", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(out), {}), "ab");
    EXPECT_EQ(host.ErrorCodes(), std::vector<int32_t>{ZELerror::MessageFailed});
}

// Each step's error code and result, in order.
TEST_F(ZELrtengMessages, FailuresAndTheirCodes) {
    // The starting value 9 is neither TRUE nor FALSE nor a failure value, so a result that was
    // never stored would show.
    const int32_t noCurrentSend = program.IntVar(9), refused = program.IntVar(9), sent = program.IntVar(9),
                  again = program.IntVar(9), kept = program.IntVar(9), size = program.IntVar(9),
                  type = program.IntVar(9), attribute = program.IntVar(9), notFour = program.IntVar(9);
    const int32_t text = program.StrVar("kept");
    program.Call(OP_MSGSEND, {I(PeerQueue)}).IntoInt(noCurrentSend);                  // 901
    program.Call(OP_MSGSETATTR, {I(1), TI(1)});                                       // 901
    program.Call(OP_MSGCREATE, {I(5)});
    program.Call(OP_MSGSETATTR, {I(6), TI(1)});                                       // 902
    program.Call(OP_MSGSETATTR, {I(0), TS("x")});                                     // 902
    program.Call(OP_MSGSEND, {I(7)}).IntoInt(refused);                                // 901
    program.Call(OP_MSGSETATTR, {I(1), TS("abcde")});
    program.Call(OP_MSGSEND, {I(ScriptQueue)}).IntoInt(sent);
    program.Call(OP_MSGSEND, {I(ScriptQueue)}).IntoInt(again);                        // 901
    program.Call(OP_MSGFORWARD, {I(3)});                                              // 901
    program.Call(OP_MSGGETATTRSIZE, {I(1)}).IntoInt(size);                            // 901
    program.Call(OP_MSGGETTYPE, {}).IntoInt(type);                                    // 901
    program.Call(OP_MSGNEXT, {}, true).IntoInt(kept);
    // An attribute number out of range gives 901 when reading but 902 when setting, as the steps
    // with 6 and 0 show.
    program.Call(OP_MSGGETATTR, {I(9), Var(text, 2)}).IntoInt(attribute);             // 901
    // The attribute holds the five bytes of abcde, and an integer variable needs exactly four.
    program.Call(OP_MSGGETATTR, {I(1), Var(notFour, 0)}).IntoInt(notFour);            // 902
    Run();

    EXPECT_EQ(host.ErrorCodes(), (std::vector<int32_t>{ZELerror::MessageFailed, ZELerror::MessageFailed, ZELerror::BadMessageAttribute, ZELerror::BadMessageAttribute, ZELerror::MessageFailed, ZELerror::MessageFailed, ZELerror::MessageFailed, ZELerror::MessageFailed, ZELerror::MessageFailed, ZELerror::MessageFailed, ZELerror::BadMessageAttribute}));
    EXPECT_EQ(IntAt(Vm(), noCurrentSend), 0);
    EXPECT_EQ(IntAt(Vm(), refused), 0);
    EXPECT_EQ(IntAt(Vm(), sent), -1) << "the refused message was kept and could be sent";
    EXPECT_EQ(IntAt(Vm(), again), 0);
    EXPECT_EQ(IntAt(Vm(), size), -1);
    EXPECT_EQ(IntAt(Vm(), type), -1);
    EXPECT_EQ(IntAt(Vm(), kept), -1);
    EXPECT_EQ(IntAt(Vm(), attribute), 0);
    EXPECT_EQ(StrAt(Vm(), text), "kept");
    EXPECT_EQ(IntAt(Vm(), notFour), 0) << "FALSE, and the variable was left as it was";
    EXPECT_EQ(Vm().valueStack->depth(), 0);
}

// Under a host without a queue every message keyword raises 900, takes its
// arguments and gives its failure value; MSGIDLE answers TRUE.
TEST_F(ZELrtengMessages, HostWithoutQueueRaises900) {
    host.MessageQueue = nullptr;
    struct Call {
        int32_t opcode;
        std::vector<Arg> args;
        bool counted;
        // Commands leave nothing on the stack, so only functions may be followed by a pop into a
        // variable.
        bool function;
        int32_t result;
    };
    const int32_t variable = program.IntVar(3);
    const std::vector<Call> calls = {
        {OP_MSGCREATE, {I(1)}, false, false, 0},
        {OP_MSGSETATTR, {I(1), TS("x")}, false, false, 0},
        {OP_MSGCHANGEATTR, {I(1), TI(2)}, false, false, 0},
        {OP_MSGFORWARD, {I(1)}, false, false, 0},
        {OP_MSGLOADATTR, {I(1), S("f")}, false, true, -1},
        {OP_MSGSEND, {I(1)}, false, true, 0},
        {OP_MSGSENDBLOCKING, {I(1)}, false, true, 0},
        {OP_MSGNEXT, {Ref(variable)}, true, true, 0},
        {OP_MSGNEXTOFTYPE, {I(1)}, false, true, 0},
        {OP_MSGIDLE, {}, false, true, -1},
        {OP_MSGWAIT, {I(10)}, false, true, 0},
        {OP_MSGGETTYPE, {}, false, true, -1},
        {OP_MSGGETATTR, {I(1), Var(variable, 0)}, false, true, 0},
        {OP_MSGGETATTRSIZE, {I(1)}, false, true, -1},
        {OP_MSGSAVEATTR, {I(1), S("f")}, false, true, -1},
    };
    std::vector<int32_t> results;
    for (const Call& call : calls) {
        program.Call(call.opcode, call.args, call.counted);
        if (call.function) {
            // Each function gets a variable of its own, preset to 77, a value that no row expects.
            results.push_back(program.IntVar(77));
            program.IntoInt(results.back());
        }
    }
    Run();

    EXPECT_EQ(host.ErrorCodes(), std::vector<int32_t>(calls.size(), ZELerror::MessagingNotAvailable));
    size_t r = 0;
    for (const Call& call : calls) {
        // Commands have no entry in results, so r advances only on function rows; both loops must
        // go through the calls in the same order.
        if (!call.function) continue;
        EXPECT_EQ(IntAt(Vm(), results[r++]), call.result) << ZELmnemonic(call.opcode);
    }
    EXPECT_EQ(IntAt(Vm(), variable), 3);
    // Zero depth shows that the failing keywords, commands included, still removed their arguments
    // and word counts.
    EXPECT_EQ(Vm().valueStack->depth(), 0);
}

}  // namespace
