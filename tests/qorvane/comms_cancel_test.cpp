// The communications program and the identities of the requests it serves:
// every completion carries back the identity of its request, a cancel ends
// the wait of the request it names at once, a request given up while it
// was still queued is taken back and never carried out, a cancel for a
// request that has ended changes nothing, the reply of a host command given
// up while it came in runs out before the next request, and the reply to a
// SEND is reported complete unasked. The program runs headless against the
// simulated network element.
#include "CommsRig.h"
#include "SimElementServer.h"

#include "bus/RequestCancel.h"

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

// A request given up while another one's wait holds it in the queue is
// taken back: nothing of it reaches the element, and it gets no completion.
// Identities are the window's count modulo 2^32, so they wrap: across the
// wrap they are given up, served and answered alike.
TEST_F(CommsCancelTest, ARequestGivenUpWhileQueuedIsNeverCarriedOut) {
    struct Identities {
        int32_t waiting, queued, next;
    };
    for (const Identities ids : {Identities{601, 602, 603}, Identities{INT32_MAX, INT32_MIN, INT32_MIN + 1},
                                 Identities{-1, 1, 2}}) {
        SCOPED_TRACE(ids.queued);
        PostRequest(rig, msg::Comm::WaitFor, ids.waiting, {I(60), I(1), "NEVER SEEN"});
        PostRequest(rig, msg::Comm::HostCommand, ids.queued, {"CACLP", I(-1)});
        msg::CancelCommsRequest(rig.bus, ids.queued);
        ASSERT_FALSE(Completed(rig, ids.waiting, 500));  // the wait goes on
        msg::CancelCommsRequest(rig.bus, ids.waiting);
        ASSERT_TRUE(Completed(rig, ids.waiting));
        PostRequest(rig, msg::Comm::SendWaitFor, ids.next, {"LINES 3;\r", I(20), I(1), "LINE 000002"});
        ASSERT_TRUE(Completed(rig, ids.next));
        EXPECT_EQ(CompletionsOf(rig, ids.next)[0].Int(msg::kResultCell), -1);
        EXPECT_TRUE(CompletionsOf(rig, ids.queued).empty());
        EXPECT_EQ(element.ElementOutput().find("CALENDAR"), std::string::npos) << "the given-up command was sent";
        rig.main.Forget();
    }
}

// The text of the terminal output seen, in order, from message `from` up to
// (not including) message `to`.
std::string TerminalBetween(const std::vector<Seen>& seen, size_t from, size_t to) {
    std::string text;
    for (size_t i = from; i < to && i < seen.size(); ++i)
        if (seen[i].type == M::TerminalOutput) text += seen[i].cells[0];
    return text;
}

// A host command given up halfway through a slow reply: the rest of that
// reply, up to its prompt, runs out before the next command is sent, the
// script's reply rows are marked to start after it (MAIN 138), and the next
// command is answered at the end of its own reply, not at the old prompt.
TEST_F(CommsCancelTest, TheReplyOfAGivenUpCommandRunsOutBeforeTheNextCommand) {
    rig.main.SetTerminalKept(true);
    rig.main.Forget();
    PostRequest(rig, msg::Comm::HostCommand, 701, {"SLOW 20", I(-1)});
    ASSERT_TRUE(rig.main.WaitForTerminal("LINE 000003", 10000));
    msg::CancelCommsRequest(rig.bus, 701);
    ASSERT_TRUE(Completed(rig, 701));
    EXPECT_EQ(CompletionsOf(rig, 701)[0].Int(msg::kErrorCell), msg::kErrorCancelled);
    PostRequest(rig, msg::Comm::HostCommand, 702, {"LINES 2", I(-1)});
    ASSERT_TRUE(Completed(rig, 702));

    const std::vector<Seen> seen = rig.main.Messages();
    size_t mark = seen.size(), done = seen.size();
    for (size_t i = 0; i < seen.size(); ++i) {
        if (seen[i].type == M::TerminalMark && mark == seen.size()) mark = i;
        if (msg::IsCompletion(seen[i].type) && seen[i].jobId == 702) done = i;
    }
    ASSERT_LT(mark, done) << "no reply mark before the next command's answer";
    EXPECT_EQ(seen[mark].Int(0), 0);
    const std::string old = TerminalBetween(seen, 0, mark);
    EXPECT_NE(old.find("LINE 000019\r\nEND\r\n\r\n<"), std::string::npos) << old;
    const std::string own = TerminalBetween(seen, mark + 1, done);
    EXPECT_EQ(own, "LINE 000000\r\nLINE 000001\r\nEND\r\n\r\n<");
    EXPECT_EQ(seen[done].Int(msg::kResultCell), -1);
}

// SEND completes as soon as the data is sent; the end of its reply (the
// mode's prompt) is reported unasked with the SEND's identity, after the
// output that ended it.
TEST_F(CommsCancelTest, TheEndOfASendsReplyIsReportedUnasked) {
    rig.main.SetTerminalKept(true);
    rig.main.Forget();
    PostRequest(rig, msg::Comm::Send, 801, {"LINES 3;\r"});
    ASSERT_TRUE(rig.main.WaitForMessages(
        [](const std::vector<Seen>& seen) {
            for (const Seen& s : seen)
                if (s.type == M::ReplyComplete) return true;
            return false;
        },
        10000));
    const std::vector<Seen> seen = rig.main.Messages();
    std::vector<int32_t> completions;
    size_t reported = 0;
    for (size_t i = 0; i < seen.size(); ++i) {
        if (!msg::IsCompletion(seen[i].type)) continue;
        completions.push_back(seen[i].type);
        EXPECT_EQ(seen[i].jobId, 801);
        EXPECT_EQ(seen[i].Int(msg::kResultCell), -1);
        if (seen[i].type == M::ReplyComplete) reported = i;
    }
    EXPECT_EQ(completions, (std::vector<int32_t>{M::SendDone, M::ReplyComplete}));
    EXPECT_NE(TerminalBetween(seen, 0, reported).find("LINE 000002\r\nEND\r\n\r\n<"), std::string::npos);

    // Nothing more is reported for it; the next SEND's reply has its own.
    PostRequest(rig, msg::Comm::Send, 802, {"CACLP;\r"});
    ASSERT_TRUE(rig.main.WaitForCount(M::ReplyComplete, 2, 10000));
    std::vector<int32_t> reportedFor;
    for (const Seen& s : rig.main.Messages())
        if (s.type == M::ReplyComplete) reportedFor.push_back(s.jobId);
    EXPECT_EQ(reportedFor, (std::vector<int32_t>{801, 802}));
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
