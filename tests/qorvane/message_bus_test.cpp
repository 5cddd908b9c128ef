/*
 * Exercises the message bus: pooled messages passed between numbered queues, the blocking send
 * that waits for a signal, wake-up notices and shutdown, and then the encoding of message cells
 * and the table that says how requests are handled. A message is taken from the pool, filled and
 * posted through a pointer reference. A post that takes the message over clears that pointer,
 * while a post to a bad queue leaves the message with the caller. Whoever pops a message releases
 * it to the pool. The long limits in the threaded tests guard against a hang and are not expected
 * to run out.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "bus/ITmessage.h"
#include "bus/MessageCatalogue.h"
#include "bus/MessageCells.h"
#include "bus/MessageController.h"
#include "bus/RequestCancel.h"
#include "bus/RequestTable.h"
#include "LittleEndian.h"
#include "SliceRounds.h"
#include "zel_codes.h"

namespace {

using namespace std::chrono_literals;

// The queue references are initialised from the bus, so the bus has to stay declared before them.
class MessageBus : public ::testing::Test {
protected:
    MessageController bus{msg::kQueueCount, 10};
    MessageQueue& main = *bus.Queue(msg::MainQueue);
    MessageQueue& comm = *bus.Queue(msg::CommQueue);
    MessageQueue& user = *bus.Queue(msg::UserQueue);
};

TEST_F(MessageBus, DataArrivedIsQueuedOnceAndDroppedStaysReturnsToPool) {
    EXPECT_TRUE(comm.PostNew(msg::Comm::DataArrived, false));
    EXPECT_EQ(bus.PoolCount(), 9);
    // The false argument refuses a second message of a type that is already queued. The pool goes
    // from 10 to 9 with the first post and stays at 9 here, so the refused message was not lost.
    EXPECT_FALSE(comm.PostNew(msg::Comm::DataArrived, false));
    EXPECT_EQ(bus.PoolCount(), 9) << "the refused message goes back to the pool";
    EXPECT_TRUE(comm.PostNew(msg::Comm::ConnectionDropped, true));
    EXPECT_TRUE(comm.PostNew(msg::Comm::ConnectionDropped, true));
    // One DataArrived and two ConnectionDropped: with true, a repeated type is queued again.
    EXPECT_EQ(comm.Count(), 3);

    ZELmessage* message = bus.GetMessage(msg::Comm::DataArrived);
    EXPECT_FALSE(bus.Post(msg::CommQueue, message, false));
    // A post refused as a duplicate still takes the message over, so the caller must not release
    // it. This differs from a post to a bad queue number, which leaves the pointer set.
    EXPECT_EQ(message, nullptr);
}

// A request given up while still queued for the communications program is
// taken back (whatever its identity, across the wrap of the count) and goes
// to the pool; one already taken is cancelled by its identity.
TEST_F(MessageBus, AGivenUpRequestIsTakenBackWhileQueuedElseCancelled) {
    // Negative identities are valid; 0 alone stands for no request. Adding 1 below does not
    // overflow for these three, and for -1 it gives the neighbour a job of 0.
    for (const int32_t identity : {7, INT32_MIN, -1}) {
        SCOPED_TRACE(identity);
        const auto post = [&](int32_t type, int32_t job) {
            ITmessage* request = bus.GetMessage(type);
            request->JobID = job;
            ZELmessage* posted = request;
            ASSERT_TRUE(bus.Post(msg::CommQueue, posted, true));
        };
        // The request to be taken back sits between two others, so the check also shows that the
        // neighbours survive in their order.
        post(msg::Comm::SetReply, identity + 1);
        post(msg::Comm::HostCommand, identity);
        post(msg::Comm::DataArrived, 0);
        const int32_t pooled = bus.PoolCount();
        msg::CancelCommsRequest(bus, identity);
        // One message more in the pool means that the request itself came back and no cancel
        // message was drawn for it.
        EXPECT_EQ(bus.PoolCount(), pooled + 1);
        std::vector<int32_t> left;
        // Besides recording the types, this empties the queue, so the second half finds just what
        // the next calls post.
        for (ZELmessage* m = nullptr; comm.Pop(m); bus.ReleaseMessage(m)) left.push_back(m->Type);
        EXPECT_EQ(left, (std::vector<int32_t>{msg::Comm::SetReply, msg::Comm::DataArrived}));

        msg::CancelCommsRequest(bus, identity);  // no longer queued: cancelled
        msg::CancelCommsRequest(bus, 0);         // no request
        ZELmessage* cancel = nullptr;
        ASSERT_TRUE(comm.Pop(cancel));
        EXPECT_EQ(cancel->Type, msg::Comm::CancelRequest);
        EXPECT_EQ(msg::GetInt(*cancel, 0), identity);
        bus.ReleaseMessage(cancel);
        // One pop emptied the queue, so the call with identity 0 posted nothing.
        EXPECT_TRUE(comm.IsEmpty());
    }
}

TEST_F(MessageBus, RefusedPostsLeaveTheMessageWithTheCaller) {
    ZELmessage* none = nullptr;
    EXPECT_EQ(comm.Post(none, msg::MainQueue), -1);
    EXPECT_EQ(comm.SendAndWait(none, msg::MainQueue), -1);

    ZELmessage* message = bus.GetMessage(7);
    // Queue numbers 4 and -1 are both out of range. Each post returns -1 and leaves the pointer
    // set, which is why the same message can be tried twice and then released.
    EXPECT_EQ(comm.Post(message, 4), -1);
    EXPECT_EQ(comm.Post(message, -1), -1);
    ASSERT_NE(message, nullptr);
    for (int i = 0; i < msg::kQueueCount; ++i) EXPECT_EQ(bus.Queue(i)->Count(), 0);
    comm.ReleaseMessage(message);
    EXPECT_EQ(message, nullptr);
}

TEST_F(MessageBus, EmptyPoolGrowsAndKeepsTheNewMessage) {
    // A separate bus with one queue and one message, so that a single GetMessage drains the pool.
    MessageController small(1, 1);
    ITmessage* first = small.GetMessage(1);
    EXPECT_EQ(small.PoolCount(), 0);
    ITmessage* second = small.GetMessage(2);  // waits out the pool wait, then makes one
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(second->Type, 2);
    ZELmessage* a = first;
    ZELmessage* b = second;
    small.ReleaseMessage(a);
    small.ReleaseMessage(b);
    // The pool began with one message and now holds two: the extra one made under pressure is kept
    // for later use.
    EXPECT_EQ(small.PoolCount(), 2);
}

TEST_F(MessageBus, PooledMessagesComeBackCleared) {
    ITmessage* message = bus.GetMessage(5);
    msg::SetText(*message, 0, "left over");
    // 255 characters fill a text cell to its limit, so a shorter text written over it would show
    // up any remains of the old length.
    msg::SetText(*message, 2, std::string(255, 'x'));
    msg::SetText(*message, 2, "short");  // over a longer text
    message->JobID = 12;
    message->server = this;
    ZELmessage* held = message;
    bus.ReleaseMessage(held);
    // The pool holds ten messages. Ten rounds of take and release reach the used one whether the
    // pool hands out the latest or the oldest first.
    for (int i = 0; i < 10; ++i) {
        ITmessage* again = bus.GetMessage(6);
        EXPECT_EQ(again->Type, 6);
        for (int32_t cell = 0; cell < again->AttributeCount(); ++cell) EXPECT_EQ(again->AttributeLength(cell), 0);
        EXPECT_EQ(msg::GetInt(*again, 2), 0);
        EXPECT_EQ(again->JobID, 0);
        EXPECT_EQ(again->server, nullptr);
        EXPECT_EQ(again->Next, nullptr);
        held = again;
        bus.ReleaseMessage(held);
    }
}

TEST_F(MessageBus, PoppingTheLastMessageResetsTheWake) {
    // Wait(0) does not block, so it serves here as a test of whether the wake is set.
    EXPECT_FALSE(user.Wait(0));
    user.PostNew(msg::User::RunCommandLine, true);
    user.PostNew(msg::User::Reset, true);
    EXPECT_TRUE(user.Wait(0));
    ZELmessage* message = nullptr;
    ASSERT_TRUE(user.Pop(message));
    EXPECT_TRUE(user.Wait(0)) << "one message still waits";
    user.ReleaseMessage(message);
    ASSERT_TRUE(user.Pop(message));
    EXPECT_EQ(message->Type, msg::User::Reset);
    user.ReleaseMessage(message);
    EXPECT_FALSE(user.Wait(20));
    user.PostNew(msg::User::Shutdown, true);
    // The wake was reset by the last pop, and a new post has to set it again.
    EXPECT_TRUE(user.Wait(0));
}

TEST_F(MessageBus, SendAndWaitReturnsTheAnswer) {
    std::thread answerer([&] {
        ASSERT_TRUE(main.Wait(60000));
        ZELmessage* request = nullptr;
        ASSERT_TRUE(main.Pop(request));
        EXPECT_EQ(msg::GetInt(*request, 0), 42);
        main.ReleaseMessage(request);
        // The signal on the sender's queue is what ends its wait. Popping and releasing the
        // request does not, so a receiver that forgets it leaves the sender blocked.
        bus.Signal(msg::UserQueue);
    });
    ZELmessage* request = bus.GetMessage(msg::Main::KwConnect);
    msg::SetInt(*request, 0, 42);
    EXPECT_EQ(user.SendAndWait(request, msg::MainQueue), 0);
    // The receiver released the message, so the sender's pointer has to be null or it could be
    // released twice.
    EXPECT_EQ(request, nullptr);
    answerer.join();
}

// A post that fails must not leave the sender waiting for an answer that
// can never come.
TEST_F(MessageBus, SendAndWaitWhosePostFailsReturnsAtOnce) {
    ZELmessage* request = bus.GetMessage(1);
    // Queue 9 does not exist, so the post inside fails. The call runs on its own thread so that a
    // hang can be noticed from here.
    auto result = std::async(std::launch::async, [&] { return user.SendAndWait(request, 9); });
    const bool returned = result.wait_for(60s) == std::future_status::ready;
    // A sender that still waits has to be freed first, because get() below would otherwise block
    // for good.
    if (!returned) bus.TerminateAll();
    EXPECT_TRUE(returned);
    EXPECT_EQ(result.get(), -1);
    // As with a plain post to a bad queue, the message stays with the caller, who releases it.
    ASSERT_NE(request, nullptr);
    user.ReleaseMessage(request);
}

// A waiter the shutdown did not wake would go on until its reply slice of a
// second ran out; the rounds tell that apart from a release at once.
TEST(MessageBusShutdown, ReleasesEveryWaiterAtOnceAndNoneReadsAsAnswered) {
    constexpr auto kGuard = 60s;  // only against a hang
    SliceRounds rounds;
    for (int round = 0; round < SliceRounds::kRounds; ++round) {
        SCOPED_TRACE(round);
        MessageController bus{msg::kQueueCount, 10};
        MessageQueue& main = *bus.Queue(msg::MainQueue);
        std::vector<std::future<int32_t>> waiters;
        for (int32_t queue : {msg::CommQueue, msg::UserQueue, msg::AutoQueue}) {
            // The async policy gives each sender its own thread at once; a deferred call would not
            // run until get(). The queue number is captured by value because the loop variable is
            // gone by the time the thread may read it.
            waiters.push_back(std::async(std::launch::async, [&bus, queue] {
                ZELmessage* request = bus.GetMessage(100 + queue);
                return bus.Queue(queue)->SendAndWait(request, msg::MainQueue);
            }));
        }
        // Every request has arrived, so every sender is waiting (or about to).
        const auto arrivalLimit = std::chrono::steady_clock::now() + kGuard;
        while (main.Count() < 3 && std::chrono::steady_clock::now() < arrivalLimit) std::this_thread::sleep_for(1ms);
        const bool arrived = main.Count() == 3;
        if (!arrived) bus.TerminateAll();  // the senders' futures wait for them to end
        ASSERT_TRUE(arrived);
        bool released = true;
        // Just the shutdown and the return of the waiters are timed, so slow thread starts do not
        // count against the bound.
        rounds.Time([&] {
            bus.TerminateAll();
            for (auto& waiter : waiters) released = released && waiter.wait_for(kGuard) == std::future_status::ready;
        });
        ASSERT_TRUE(released);
        // Shutdown gives -1, while 0 means answered, so a sender can tell that its request was not
        // dealt with.
        for (auto& waiter : waiters) EXPECT_EQ(waiter.get(), -1);
        EXPECT_TRUE(bus.Queue(msg::CommQueue)->Terminated());
        // After shutdown no signal will come, so a send that begins now must return -1 instead of
        // starting to wait.
        ZELmessage* late = bus.GetMessage(1);
        EXPECT_EQ(bus.Queue(msg::UserQueue)->SendAndWait(late, msg::MainQueue), -1) << "no waiting after shutdown";
    }
    // The time is judged over the rounds together, so one slow round on a busy machine need not
    // fail the test.
    EXPECT_TRUE(rounds.WithinBound()) << rounds.Seconds() << " s for " << SliceRounds::kRounds << " shutdowns";
}

TEST_F(MessageBus, SendAndWaitReleasingUnlocksWhileItWaits) {
    platform::RecursiveLock section;
    std::atomic<bool> takenWhileWaiting{false};
    std::thread answerer([&] {
        // Waiting for the post comes first: before it, the sender might not have locked yet, and
        // taking a free lock would prove nothing.
        ASSERT_TRUE(main.Wait(60000));
        // The sender unlocks just after its post, so the lock comes free.
        for (int i = 0; i < 5000 && !takenWhileWaiting; ++i) {
            // The lock is recursive, so its owner could take it again at will. Just another thread
            // can show that it has been freed.
            if (section.TryLock()) {
                takenWhileWaiting = true;
                section.Unlock();
            } else {
                std::this_thread::sleep_for(1ms);
            }
        }
        // Signalled even if the lock never came free, so that the sender returns and the test
        // fails on its flag instead of hanging.
        bus.Signal(msg::AutoQueue);
    });
    section.Lock();
    ZELmessage* request = bus.GetMessage(msg::Main::AutoConnect);
    EXPECT_EQ(bus.Queue(msg::AutoQueue)->SendAndWaitReleasing(request, msg::MainQueue, section), 0);
    answerer.join();
    EXPECT_TRUE(takenWhileWaiting);
}

// Several producers, one consumer that takes every message waiting on each
// wake-up the notifier brings, as the main window does: a wake-up lost
// between the consumer's last pop and a push would leave a message unseen,
// and the consumer would wait in vain. Wake-ups are coalesced: a push made
// while one is pending brings none of its own.
TEST(MessageBusStress, EveryMessageOfSeveralProducersIsSeenOnce) {
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 5000;
    // 20000 messages pass through a pool of 50, so messages are reused heavily while the producers
    // and the consumer run.
    MessageController bus(msg::kQueueCount, 50);
    MessageQueue& main = *bus.Queue(msg::MainQueue);
    std::mutex noticeLock;
    std::condition_variable noticed;
    int pendingNotices = 0;
    std::atomic<int> notices{0};
    main.SetNotifier([&] {
        ++notices;
        // The count changes under the lock the consumer waits with. Otherwise a notice could fall
        // between its check of the count and its sleep, and be missed.
        std::lock_guard guard(noticeLock);
        ++pendingNotices;
        noticed.notify_one();
    });

    std::vector<int> nextExpected(kProducers, 0);
    int seen = 0;
    int drains = 0;
    bool wakeLost = false;
    std::thread consumer([&] {
        while (seen < kProducers * kPerProducer) {
            {
                std::unique_lock lock(noticeLock);
                if (!noticed.wait_for(lock, std::chrono::seconds(60), [&] { return pendingNotices > 0; })) {
                    wakeLost = true;
                    return;
                }
                --pendingNotices;
            }
            // This must come before the drain. Were it after, a message pushed between the last
            // empty pop and this call would count as covered by the old wake-up, and nothing would
            // bring the consumer back for it.
            main.WakeUpTaken();
            ++drains;
            ZELmessage* message = nullptr;
            while (main.Pop(message)) {
                const int producer = msg::GetInt(*message, 0);
                // Messages of different producers may mix, but those of one producer must arrive
                // in the order it posted them. A lost, doubled or overtaking message breaks the
                // count for that producer.
                EXPECT_EQ(msg::GetInt(*message, 1), nextExpected[producer]++);
                ++seen;
                main.ReleaseMessage(message);
            }
        }
    });
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            // Producers 0 to 3 send from queues 1, 2, 3 and 1, so two of them share a sending
            // queue.
            MessageQueue& own = *bus.Queue(1 + p % 3);
            for (int i = 0; i < kPerProducer; ++i) {
                ZELmessage* message = own.NewMessage(msg::Main::TerminalOutput);
                msg::SetInt(*message, 0, p);
                msg::SetInt(*message, 1, i);
                ASSERT_EQ(own.Post(message, msg::MainQueue), 0);
            }
        });
    }
    // After both joins the plain counters below can be read without a lock.
    for (auto& producer : producers) producer.join();
    consumer.join();
    EXPECT_FALSE(wakeLost);
    EXPECT_EQ(seen, kProducers * kPerProducer);
    // At most one notice per drain and one left pending at the end.
    EXPECT_LE(notices.load(), drains + 1);
    // The notifier refers to locals that are destroyed before the bus, so it is removed while they
    // still exist.
    main.SetNotifier(nullptr);
}

// While a wake-up is pending, pushes call the notifier no more; once the
// reader has taken it, the next push calls it again.
TEST(MessageBusWakeUps, PushesWhileAWakeUpIsPendingBringNoneOfTheirOwn) {
    MessageController bus(msg::kQueueCount, 10);
    MessageQueue& main = *bus.Queue(msg::MainQueue);
    int notices = 0;
    main.SetNotifier([&] { ++notices; });
    MessageQueue& user = *bus.Queue(msg::UserQueue);
    auto post = [&] {
        ZELmessage* message = user.NewMessage(msg::Main::TerminalOutput);
        ASSERT_EQ(user.Post(message, msg::MainQueue), 0);
    };
    for (int i = 0; i < 3; ++i) post();
    EXPECT_EQ(notices, 1);
    main.WakeUpTaken();
    // Taking the wake-up brings no new notice, although three messages are still queued. A reader
    // therefore has to drain the queue after taking it, and not rely on being called again for
    // what is already there.
    EXPECT_EQ(notices, 1);
    post();
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(main.Count(), 4);
    main.SetNotifier(nullptr);
}

TEST(MessageCells, IntegersBytesAndTexts) {
    ITmessage message;
    for (int32_t value : {0, 1, -1, INT32_MIN, INT32_MAX, 0x12345678}) {
        msg::SetInt(message, 2, value);
        EXPECT_EQ(message.AttributeLength(2), 4);
        EXPECT_EQ(msg::GetInt(message, 2), value);
    }
    unsigned char bytes[4];
    // The cell still holds the last value of the loop, 0x12345678, so its lowest byte is 0x78.
    message.GetAttribute(2, bytes, 4);
    EXPECT_EQ(bytes[0], 0x78) << "least significant byte first";

    msg::SetByte(message, 1, 0xFF);
    EXPECT_EQ(message.AttributeLength(1), 1);
    EXPECT_EQ(msg::GetByte(message, 1), 0xFF);
    // The single byte 0xFF reads as 255 and not as -1: the value is filled up with zeros, without
    // extending the sign.
    EXPECT_EQ(msg::GetInt(message, 1), 0xFF) << "missing bytes count as zero";
    EXPECT_EQ(msg::GetInt(message, 3), 0);

    msg::SetText(message, 0, std::string(300, 'x'));
    // A text longer than 255 characters is cut to that length without an error; here 45 of the 300
    // are lost.
    EXPECT_EQ(msg::GetText(message, 0), std::string(255, 'x'));
    // The length is passed along with the text, so a zero byte inside it does not end it.
    msg::SetText(message, 4, std::string("a\0b", 3));
    EXPECT_EQ(msg::GetText(message, 4), std::string("a\0b", 3));
    EXPECT_EQ(msg::GetText(message, 6), "");  // 5 is the job
}

// The job number is the sixth attribute for the message keywords: an
// integer, four bytes, and nothing else.
TEST(BusMessage, TheJobIsTheAttributeAfterTheFive) {
    ITmessage message(7);
    EXPECT_EQ(message.AttributeLength(ITmessage::kJobAttribute), 4);
    unsigned char bytes[4];
    platform::WriteInt32LE(bytes, 123456);
    EXPECT_EQ(message.SetAttribute(ITmessage::kJobAttribute, bytes, 4), 4);
    EXPECT_EQ(message.JobID, 123456);
    // The job takes exactly four bytes. Two are refused with -1, and the earlier value stays whole
    // instead of being partly overwritten.
    EXPECT_EQ(message.SetAttribute(ITmessage::kJobAttribute, "ab", 2), -1);
    EXPECT_EQ(message.JobID, 123456);
    message.JobID = -5;
    unsigned char read[8] = {};
    // The result is the number of bytes copied, 4, even though the buffer has room for 8.
    EXPECT_EQ(message.GetAttribute(ITmessage::kJobAttribute, read, 8), 4);
    EXPECT_EQ(platform::ReadInt32LE(read), -5);
    EXPECT_EQ(message.GetAttribute(ITmessage::kJobAttribute + 1, read, 8), -1);
    message.Clear();
    EXPECT_EQ(message.JobID, 0);
}

TEST(RequestTable, KeywordAndAutomationRequests) {
    // Numbers inside the keyword range that have no entry in the table. A keyword added at one of
    // them must be taken out of this set.
    std::set<int32_t> notRequests = {206, 208, 217, 219, 227, 265, 267, 269, 270, 271, 283};
    for (int32_t n = msg::Main::KwLogon; n <= msg::Main::KwBell; ++n) {
        const msg::Request* request = msg::FindRequest(n);
        if (notRequests.count(n) != 0) {
            EXPECT_EQ(request, nullptr) << n;
        } else {
            // Stops the test here on a missing entry, since the next lines read through the
            // pointer.
            ASSERT_NE(request, nullptr) << n;
            EXPECT_EQ(request->number, n);
            EXPECT_EQ(request->senders, msg::FromScript) << n;
        }
    }
    for (int32_t n = msg::Main::AutoRun; n <= msg::Main::AutoChangeSession; ++n) {
        ASSERT_NE(msg::FindRequest(n), nullptr) << n;
        EXPECT_TRUE(msg::FindRequest(n)->FromAutomationOnly()) << n;
    }
    EXPECT_NE(msg::FindRequest(msg::Main::KwLegacyMenu), nullptr);
    // A completion's number is not a request, so looking it up as one gives null.
    EXPECT_EQ(msg::FindRequest(msg::Main::ConnectDone), nullptr);
    EXPECT_EQ(msg::FindRequest(0), nullptr);

    const msg::Request* hostcmd = msg::FindRequest(msg::Main::KwHostcmd);
    EXPECT_EQ(hostcmd->commCode, msg::Comm::HostCommand);
    EXPECT_EQ(hostcmd->completion, msg::Main::HostCommandDone);
    EXPECT_TRUE(hostcmd->hostCommand);
    const msg::Request* waitreply = msg::FindRequest(msg::Main::KwWaitreply);
    EXPECT_EQ(waitreply->handling, msg::Handling::ArmCompletion);
    EXPECT_EQ(waitreply->completion, msg::Main::ReplyComplete);
    EXPECT_EQ(msg::FindRequest(msg::Main::KwFunbusy)->handling, msg::Handling::ForwardAnswered);
    EXPECT_EQ(msg::FindRequest(msg::Main::AutoRun)->handling, msg::Handling::ScriptRun);
}

// The table's own rules: a script's entry has its keyword and an automation
// job none; a keyword is there once in its class; entries that share a
// completion fill the same registers and agree on the focus; what is
// forwarded has its COMM code.
TEST(RequestTable, EntriesAgreeWithEachOther) {
    std::set<std::pair<int32_t, std::string>> keywords;
    for (const msg::Request& request : msg::Requests()) {
        const std::string name = request.keyword != nullptr ? request.keyword : "";
        SCOPED_TRACE(std::to_string(request.number) + " " + name);
        EXPECT_EQ(request.keyword == nullptr, request.FromAutomationOnly());
        if (request.keyword != nullptr) {
            // The key is the class together with the name, so the same keyword may appear in two
            // classes.
            EXPECT_TRUE(keywords.insert({request.keywordClass, name}).second) << "twice in its class";
            // The addresses are compared, so the lookup has to find this very entry and not
            // another with the same name.
            EXPECT_EQ(msg::FindKeywordRequest(request.keywordClass, ZELstring(request.keyword)), &request);
        }
        // This holds both ways: an entry handled by the script host has number 0, and no other
        // entry does.
        EXPECT_EQ(request.number == 0, request.handling == msg::Handling::ScriptHost);
        const bool forwarded = request.handling == msg::Handling::ForwardWithCompletion ||
                               request.handling == msg::Handling::ForwardAnswered;
        EXPECT_EQ(request.commCode != 0, forwarded);
        if (const msg::Request* completion = msg::FindCompletion(request.completion)) {
            // An entry that merely shares the completion without forwarding to it, as one with
            // ArmCompletion may, is not held to this agreement.
            if (request.handling == msg::Handling::ForwardWithCompletion) {
                EXPECT_EQ(completion->registers, request.registers);
                EXPECT_EQ(completion->focusOnCompletion, request.focusOnCompletion);
            }
        }
    }
    // Names compare exactly, and only in their own class.
    EXPECT_EQ(msg::FindKeywordRequest(ZELgroup::HostConnection, ZELstring("hostcmd")), nullptr);
    EXPECT_EQ(msg::FindKeywordRequest(ZELgroup::Terminal, ZELstring("HOSTCMD")), nullptr);
    // A keyword need not have a number of its own: MENUARRAY leads to the number of the menu
    // request.
    EXPECT_EQ(msg::FindKeywordRequest(ZELgroup::Terminal, ZELstring("MENUARRAY"))->number, msg::Main::KwMenu);
    EXPECT_EQ(msg::FindKeywordRequest(ZELgroup::Terminal, ZELstring("TITLE"))->call, msg::KeywordCall::AnswerTrue);
}

TEST(RequestTable, CompletionGroup) {
    const std::set<int32_t> group = {102, 103, 104, 105, 106, 109, 110, 114, 115, 116, 117, 119, 122, 124, 125, 131, 134, 135};
    // The range is checked in both directions: 106 must be a completion, and 107, which is not in
    // the set, must not be. A new completion number below 1100 has to be added to the set.
    for (int32_t n = 100; n < 1100; ++n) EXPECT_EQ(msg::IsCompletion(n), group.count(n) == 1) << n;
    EXPECT_EQ(msg::FindCompletion(msg::Main::EventLogDone)->registers, 2);
    EXPECT_EQ(msg::FindCompletion(msg::Main::WaitForDone)->registers, 1);
    EXPECT_EQ(msg::FindCompletion(msg::Main::SendDone)->registers, 0);
    EXPECT_TRUE(msg::FindCompletion(msg::Main::CntrldDone)->focusOnCompletion);
    EXPECT_FALSE(msg::FindCompletion(msg::Main::LogonDone)->focusOnCompletion);
}

}  // namespace
