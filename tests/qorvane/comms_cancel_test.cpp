// The communications program and the identities of the requests it serves:
// every completion carries back the identity of its request, a cancel ends
// the wait of the request it names at once, a request cancelled while it
// was still queued is never carried out, and a cancel for a request that
// has ended changes nothing. The program runs headless against the
// simulated network element.
#include "CommsRig.h"
#include "SimElementServer.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

namespace M = msg::Main;
using Seen = MainStandIn::Seen;
const auto I = &MainStandIn::Int;

// Posts a COMM request with its identity, as the window forwards it.
void PostRequest(CommsRig& rig, int32_t code, int32_t identity, const std::vector<std::string>& cells) {
    ITmessage* message = rig.bus.GetMessage(code);
    for (size_t i = 0; i < cells.size(); ++i) msg::SetText(*message, int32_t(i), cells[i]);
    message->JobID = identity;
    ZELmessage* posted = message;
    ASSERT_TRUE(rig.bus.Post(msg::CommQueue, posted, true));
}

void Cancel(CommsRig& rig, int32_t identity) { rig.main.PostToComm(msg::Comm::CancelRequest, {I(identity)}); }

// The completions seen that carry the identity.
std::vector<Seen> CompletionsOf(CommsRig& rig, int32_t identity) {
    std::vector<Seen> found;
    for (const Seen& seen : rig.main.Messages())
        if (msg::IsCompletion(seen.type) && seen.jobId == identity) found.push_back(seen);
    return found;
}

bool Completed(CommsRig& rig, int32_t identity, int32_t ms = 5000) {
    return rig.main.WaitForMessages(
        [identity](const std::vector<Seen>& seen) {
            for (const Seen& s : seen)
                if (msg::IsCompletion(s.type) && s.jobId == identity) return true;
            return false;
        },
        ms);
}

class CommsCancelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig.Start());
        ASSERT_TRUE(rig.main.Request(M::KwMode, {"MML"}).ok);
        ASSERT_TRUE(rig.main.Request(M::KwConnect, {element.Address()}).ok);
        ASSERT_TRUE(rig.main.Request(M::KwLogon, {"SYSTEM", "SYSTEM"}).ok);
    }

    SimElementServer element;
    CommsRig rig;
};

TEST_F(CommsCancelTest, ACancelEndsTheWaitOfItsRequestAtOnce) {
    PostRequest(rig, msg::Comm::WaitFor, 501, {I(60), I(1), "NEVER SEEN"});
    // A cancel for a request that ended long ago ends nothing.
    Cancel(rig, 7);
    ASSERT_FALSE(Completed(rig, 501, 500));
    Cancel(rig, 501);
    ASSERT_TRUE(Completed(rig, 501));
    const std::vector<Seen> done = CompletionsOf(rig, 501);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].type, M::WaitForDone);
    EXPECT_EQ(done[0].Int(msg::kResultCell), 0);
    EXPECT_EQ(done[0].Int(msg::kErrorCell), 1110);  // cancelled by the operator

    // The next request is served at once and answered with its own identity.
    PostRequest(rig, msg::Comm::SendWaitFor, 502, {"LINES 3;\r", I(20), I(1), "LINE 000002"});
    ASSERT_TRUE(Completed(rig, 502));
    EXPECT_EQ(CompletionsOf(rig, 502)[0].Int(msg::kResultCell), -1);
}

// A request cancelled while another one's wait holds it in the queue is
// skipped: nothing of it reaches the element, and it gets no completion.
TEST_F(CommsCancelTest, ARequestCancelledWhileQueuedIsNeverCarriedOut) {
    PostRequest(rig, msg::Comm::WaitFor, 601, {I(60), I(1), "NEVER SEEN"});
    PostRequest(rig, msg::Comm::HostCommand, 602, {"CACLP", I(-1)});
    Cancel(rig, 602);
    ASSERT_FALSE(Completed(rig, 601, 500));  // the wait goes on
    Cancel(rig, 601);
    ASSERT_TRUE(Completed(rig, 601));
    PostRequest(rig, msg::Comm::SendWaitFor, 603, {"LINES 3;\r", I(20), I(1), "LINE 000002"});
    ASSERT_TRUE(Completed(rig, 603));
    EXPECT_TRUE(CompletionsOf(rig, 602).empty());
    EXPECT_EQ(element.ElementOutput().find("CALENDAR"), std::string::npos) << "the cancelled command was sent";
}

// Requests of the window's own menus carry no identity, and their
// completions none either.
TEST_F(CommsCancelTest, ARequestWithoutIdentityIsAnsweredWithout) {
    rig.main.Forget();
    rig.main.PostToComm(msg::Comm::Send, {"\r"});
    ASSERT_TRUE(rig.main.WaitForCount(M::SendDone, 1, 5000));
    for (const Seen& seen : rig.main.Messages())
        if (seen.type == M::SendDone) EXPECT_EQ(seen.jobId, 0);
}

}  // namespace
