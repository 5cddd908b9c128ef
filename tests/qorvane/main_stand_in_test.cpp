// The window's stand-in that the headless tests rely on: requests go to COMM
// under the catalogue's codes, completions answer the waiting side, and
// nothing else does.
#include "MainStandIn.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Plays the communications program: takes the next COMM message.
ZELmessage* TakeFromComm(MessageController& bus, int32_t ms = 5000) {
    MessageQueue* comm = bus.Queue(msg::CommQueue);
    // The limit is on the steady clock, so a change of the system time cannot stretch or cut it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    ZELmessage* message = nullptr;
    while (!comm->Pop(message) && std::chrono::steady_clock::now() < end) comm->Wait(50);
    // Still null if the limit passed without a message. Otherwise the caller now holds the message
    // and has to release it.
    return message;
}

// A completion carrying the identity of the request it answers.
void PostCompletion(MessageController& bus, int32_t number, int32_t identity, bool ok, int32_t error,
                    const std::string& first) {
    ITmessage* message = bus.GetMessage(number);
    msg::SetInt(*message, 0, ok ? -1 : 0);
    msg::SetInt(*message, 1, error);
    msg::SetText(*message, 2, first);
    // The identity ties a completion to its request; the message number alone does not.
    message->JobID = identity;
    ZELmessage* posted = message;
    bus.Post(msg::MainQueue, posted, true);
}

// Read this before releasing the request, because a message that goes back to the pool loses its
// JobID.
int32_t IdentityOf(ZELmessage* request) { return static_cast<ITmessage*>(request)->JobID; }

}  // namespace

TEST(MainStandIn, ForwardsAHostCommandAndAnswersWithItsCompletionOnly) {
    MessageController bus(msg::kQueueCount, 20);
    MainStandIn main(bus);
    // Request blocks its caller until an answer or the time limit, so the communications side
    // needs a thread of its own.
    std::thread comms([&] {
        ZELmessage* request = TakeFromComm(bus);
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->Type, msg::Comm::HostCommand);
        EXPECT_EQ(msg::GetText(*request, 0), "CACLP;");
        EXPECT_EQ(msg::GetInt(*request, 1), -1);
        const int32_t identity = IdentityOf(request);
        EXPECT_NE(identity, 0);
        bus.ReleaseMessage(request);
        // A completion of another number, and one of another request, first:
        // neither may answer the script.
        PostCompletion(bus, msg::Main::SendDone, identity, true, 0, "");
        PostCompletion(bus, msg::Main::HostCommandDone, identity + 1, true, 0, "");
        // A failure with its own error number shows which of the three completions answered: the
        // two before it carry success and error 0.
        PostCompletion(bus, msg::Main::HostCommandDone, identity, false, 1101, "ignored");
    });
    const MainStandIn::Answer answer = main.Request(msg::Main::KwHostcmd, {"CACLP;"});
    comms.join();
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.error, 1101);
    EXPECT_FALSE(answer.hasRegister0);  // 106 writes no register
    // The SendDone that answered nobody was still received and counted.
    EXPECT_EQ(main.Count(msg::Main::SendDone), 1);
}

TEST(MainStandIn, WaitForCompletionFillsRegisterZeroAndForwardedAnsweredNeedsNoCompletion) {
    MessageController bus(msg::kQueueCount, 20);
    MainStandIn main(bus);
    std::thread comms([&] {
        ZELmessage* request = TakeFromComm(bus);
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->Type, msg::Comm::WaitFor);
        const int32_t identity = IdentityOf(request);
        bus.ReleaseMessage(request);
        // The length of 4 is given because the text holds zero bytes, at which a plain C string
        // would end after the first byte.
        PostCompletion(bus, msg::Main::WaitForDone, identity, true, 0, std::string("\x02\0\0\0", 4));
    });
    MainStandIn::Answer answer = main.Request(msg::Main::KwWaitfor, {MainStandIn::Int(5), MainStandIn::Int(1), "<"});
    comms.join();
    EXPECT_TRUE(answer.ok);
    ASSERT_TRUE(answer.hasRegister0);
    EXPECT_EQ(answer.register0, std::string("\x02\0\0\0", 4));

    // SETPASSWORD goes to COMM 23 and is answered at once.
    answer = main.Request(msg::Main::KwSetpassword, {"MML", "pw"});
    EXPECT_TRUE(answer.ok);
    // The request has already been answered, so its forwarded message is waiting and this thread
    // can take it without a helper.
    ZELmessage* forwarded = TakeFromComm(bus);
    ASSERT_NE(forwarded, nullptr);
    EXPECT_EQ(forwarded->Type, msg::Comm::SetPassword);
    bus.ReleaseMessage(forwarded);
}

TEST(MainStandIn, WindowRequestsGoToTheTestsHandlerOrFail) {
    MessageController bus(msg::kQueueCount, 20);
    MainStandIn main(bus);
    // With no window handler set, a window request fails.
    EXPECT_FALSE(main.Request(msg::Main::KwReply, {}).ok);
    main.SetWindowHandler([](const MainStandIn::Seen& request, MainStandIn::Answer& answer) {
        answer.ok = request.type == msg::Main::KwReply;
        return true;
    });
    EXPECT_TRUE(main.Request(msg::Main::KwReply, {}).ok);
    // Neither of the two window requests was passed on to COMM.
    EXPECT_TRUE(bus.Queue(msg::CommQueue)->IsEmpty());
}

TEST(MainStandIn, ARequestNobodyCompletesTimesOutAsFailed) {
    MessageController bus(msg::kQueueCount, 20);
    MainStandIn main(bus);
    // Nobody takes the message from COMM, so the limit of 200 ms ends the wait.
    EXPECT_FALSE(main.Request(msg::Main::KwConnect, {"host"}, 200).ok);
}
