// The events engine of the communications program against the simulated
// network element: text events fire on slogans in the host output, time
// events at their planned times, each fired with the window's send-and-wait
// request (118); the panes hear of every change (120, 123); the table
// outlives the run in the session folder.
#include "CommsRig.h"
#include "hosts/EventTable.h"
#include "PlannedTime.h"
#include "SimElementServer.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include <sys/stat.h>

namespace {

namespace M = msg::Main;
using Seen = MainStandIn::Seen;
const auto I = &MainStandIn::Int;

constexpr const char* kScript = "/ops/alarm.zls";

void ConnectAndLogOn(CommsRig& rig, const std::string& address) {
    ASSERT_TRUE(rig.main.Request(M::KwMode, {"MML"}).ok);
    ASSERT_TRUE(rig.main.Request(M::KwConnect, {address}).ok);
    ASSERT_TRUE(rig.main.Request(M::KwLogon, {"SYSTEM", "SYSTEM"}).ok);
}

std::vector<Seen> OfType(CommsRig& rig, int32_t type) {
    std::vector<Seen> found;
    for (const Seen& seen : rig.main.Messages())
        if (seen.type == type) found.push_back(seen);
    return found;
}

bool MessageShown(CommsRig& rig, const std::string& text) {
    return rig.main.WaitForMessages(
        [&](const std::vector<Seen>& seen) {
            for (const Seen& s : seen)
                if (s.type == M::DebugLine && s.cells[0].find(text) != std::string::npos) return true;
            return false;
        },
        CommsRig::kWaitMs);
}

// The entries of the last listing of a pane (after its last clearing).
std::vector<Seen> PaneRows(CommsRig& rig, int32_t pane) {
    std::vector<Seen> rows;
    for (const Seen& seen : OfType(rig, pane)) {
        if (seen.cells[0].empty())
            rows.clear();
        else
            rows.push_back(seen);
    }
    return rows;
}

// Served in order: once this is answered, everything queued before it was.
void RoundTrip(CommsRig& rig) { ASSERT_TRUE(rig.main.Request(M::KwEvloaded, {"none", ""}).ok); }

// A slogan printed in two pieces fires its event once; the pane lists the
// event; the log file gets the line; once deleted, the slogan fires nothing.
TEST(CommsTextEvents, ASloganSplitAcrossTwoWritesFiresItsEventUntilDeleted) {
    SimElementServer element;
    CommsRig rig;
    rig.main.SetEventAnswer(-1);
    ASSERT_TRUE(rig.Start());
    ConnectAndLogOn(rig, element.Address());

    const MainStandIn::Answer set = rig.main.Request(M::KwTextevset, {kScript, "NYONALARM", "ALARM 42", "alarm.log"});
    ASSERT_TRUE(set.ok) << set.error;
    EXPECT_EQ(set.register0, I(0));
    const std::vector<Seen> rows = PaneRows(rig, M::TextEventEntry);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].cells[0], "NYONALARM");
    EXPECT_EQ(rows[0].cells[1], "ALARM 42");
    EXPECT_EQ(rows[0].cells[2], kScript);
    EXPECT_EQ(rows[0].cells[3], "alarm.log");
    EXPECT_GT(rows[0].Int(4), 0);

    ASSERT_TRUE(rig.main.Request(M::KwHostcmd, {"ALARMLATER 200"}).ok);
    ASSERT_TRUE(rig.main.WaitForCount(M::RunEventScript, 1, CommsRig::kWaitMs));
    const Seen fired = OfType(rig, M::RunEventScript)[0];
    EXPECT_EQ(fired.cells[0], kScript);
    EXPECT_EQ(fired.cells[1], "ONALARM");
    EXPECT_TRUE(MessageShown(rig, "text event 'ALARM 42' runs /ops/alarm.zls at ONALARM"));
    EXPECT_NE(ReadWholeFile(rig.folder / "alarm.log").find(" *** ALARM 42 CRITICAL ***\r\n"), std::string::npos);

    ASSERT_TRUE(rig.main.Request(M::KwEvdelete, {kScript, "ONALARM", I(0)}).ok);
    RoundTrip(rig);
    EXPECT_TRUE(PaneRows(rig, M::TextEventEntry).empty());
    rig.main.ClearTerminal();
    ASSERT_TRUE(rig.main.Request(M::KwHostcmd, {"ALARMLATER 0"}).ok);
    ASSERT_TRUE(rig.main.WaitForTerminal("CRITICAL ***", CommsRig::kWaitMs));
    RoundTrip(rig);
    RoundTrip(rig);
    EXPECT_EQ(rig.main.Count(M::RunEventScript), 1);
    EXPECT_TRUE(rig.Stop());
}

// The window refuses a trigger only when its queue of waiting events is
// full: that is told and written to the log, and not tried again. One the
// window keeps waiting is told as waiting. The trigger names the event for
// the window's messages and its queue.
TEST(CommsTextEvents, EachAnswerOfTheWindowIsToldAndARefusalIsNotRetried) {
    struct Case {
        int32_t answer;
        const char* told;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {0, "text event 'CRITICAL' was refused (the queue of waiting events is full)", "CRITICAL *** [refused]\r\n"},
        {1, "text event 'CRITICAL' waits: /ops/alarm.zls at ONALARM runs once the script engine is free",
         "CRITICAL ***\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        SimElementServer element;
        CommsRig rig;
        rig.main.SetEventAnswer(c.answer);
        ASSERT_TRUE(rig.Start());
        ConnectAndLogOn(rig, element.Address());
        ASSERT_TRUE(rig.main.Request(M::KwTextevset, {kScript, "NYONALARM", "CRITICAL", "alarm.log"}).ok);
        ASSERT_TRUE(rig.main.Request(M::KwHostcmd, {"ALARMLATER 0"}).ok);
        ASSERT_TRUE(MessageShown(rig, c.told));
        RoundTrip(rig);
        RoundTrip(rig);
        ASSERT_EQ(rig.main.Count(M::RunEventScript), 1);
        const Seen fired = OfType(rig, M::RunEventScript)[0];
        EXPECT_EQ(fired.cells[2], "text event 'CRITICAL'");
        EXPECT_EQ(fired.Int(3), PaneRows(rig, M::TextEventEntry)[0].Int(4));
        EXPECT_EQ(fired.Int(4), 1) << "a text event";
        EXPECT_NE(ReadWholeFile(rig.folder / "alarm.log").find(c.logged), std::string::npos);
        EXPECT_TRUE(rig.Stop());
    }
}

// GETEVENTLOG answers for the event whose script the window started, also
// when that script started late, after another event's.
TEST(CommsTextEvents, TheEventLogIsTheOneOfTheEventTheWindowStarted) {
    CommsRig rig;
    ASSERT_TRUE(rig.Start());
    const MainStandIn::Answer first = rig.main.Request(M::KwTextevset, {kScript, "NYFIRST", "ONE", "one.log"});
    const MainStandIn::Answer second = rig.main.Request(M::KwTextevset, {kScript, "NYSECOND", "TWO", "two.log"});
    ASSERT_TRUE(first.ok && second.ok);
    const std::vector<Seen> rows = PaneRows(rig, M::TextEventEntry);
    ASSERT_EQ(rows.size(), 2u);
    for (const Seen& row : {rows[1], rows[0]}) {
        ZELmessage* started = rig.bus.GetMessage(msg::Comm::EventStarted);
        msg::SetInt(*started, 0, row.Int(4));
        ASSERT_TRUE(rig.bus.Post(msg::CommQueue, started, true));
        const MainStandIn::Answer log = rig.main.Request(M::KwGeteventlog, {});
        ASSERT_TRUE(log.ok);
        EXPECT_EQ(log.register0, row.cells[3]);
    }
    EXPECT_TRUE(rig.Stop());
}

// What the keywords get back when they fail: the error number in register 0
// as an integer (the keyword returns it), and nothing stored.
TEST(CommsEventKeywords, RefusedSettingsAnswerTheirErrorNumber) {
    struct Case {
        int32_t keyword;
        std::vector<std::string> cells;
        int32_t error;
    };
    const std::vector<Case> cases = {
        {M::KwTextevset, {kScript, "NYONALARM", "", ""}, 1120},
        {M::KwTextevset, {kScript, "NYONALARM", std::string(129, 'A'), ""}, 1120},
        {M::KwTextevset, {"", "NYONALARM", "ALARM", ""}, 1121},
        {M::KwTextevset, {kScript, "NY", "ALARM", ""}, 1122},
        {M::KwTimeevset, {kScript, "NYNIGHT", "tonight", "M"}, 1123},
        {M::KwTimeevset, {kScript, "NYNIGHT", "20261218010000", "A"}, 1124},
    };
    CommsRig rig;
    ASSERT_TRUE(rig.Start());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const MainStandIn::Answer answer = rig.main.Request(c.keyword, c.cells);
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.error, c.error);
        EXPECT_EQ(answer.register0, I(c.error));
    }
    EXPECT_TRUE(PaneRows(rig, M::TextEventEntry).empty());
    EXPECT_FALSE(std::filesystem::exists(rig.folder / "events.dat"));
    EXPECT_TRUE(rig.Stop());
}

// A pane's edit names the event it replaces: a refused new record leaves
// the old event in the table and the pane; an accepted one takes its place.
TEST(CommsEventKeywords, AnEditReplacesItsEventOnlyWhenTheNewRecordIsSet) {
    CommsRig rig;
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.main.Request(M::KwTextevset, {kScript, "NYONALARM", "ALARM 42", ""}).ok);
    RoundTrip(rig);
    std::vector<Seen> rows = PaneRows(rig, M::TextEventEntry);
    ASSERT_EQ(rows.size(), 1u);
    const std::string oldIndex = rows[0].cells[4];

    rig.main.PostToComm(msg::Comm::TextEvSet, {kScript, "NYRENAMED", std::string(129, 'A'), "", oldIndex});
    ASSERT_TRUE(MessageShown(rig, "not set"));
    RoundTrip(rig);
    rows = PaneRows(rig, M::TextEventEntry);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].cells[0], "NYONALARM");
    EXPECT_EQ(rows[0].cells[4], oldIndex);

    rig.main.PostToComm(msg::Comm::TextEvSet, {kScript, "NYRENAMED", "ALARM 43", "", oldIndex});
    RoundTrip(rig);
    rows = PaneRows(rig, M::TextEventEntry);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].cells[0], "NYRENAMED");
    EXPECT_EQ(rows[0].cells[1], "ALARM 43");
    EXPECT_TRUE(rig.Stop());
}

// A once-only event due in two seconds fires once; a rescheduled one fires
// again at its interval; GETSCHED gives the next planned time and EVLOADED
// the number of the script's events.
TEST(CommsTimeEvents, DueEventsFireOnceOrAgainAtTheirInterval) {
    CommsRig rig;
    rig.main.SetEventAnswer(-1);
    ASSERT_TRUE(rig.Start());
    const std::string once = InSeconds(2), first = InSeconds(1);
    ASSERT_TRUE(rig.main.Request(M::KwTimeevset, {"/ops/once.zls", "NYONCE", once + "Fri", "M"}).ok);
    ASSERT_TRUE(rig.main.Request(M::KwTimeevset, {"/ops/again.zls", "NYAGAIN", first, "A2S"}).ok);
    const std::vector<Seen> rows = PaneRows(rig, M::TimeEventEntry);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].cells[0], "NYONCE");
    EXPECT_EQ(rows[0].cells[1], once);
    EXPECT_EQ(rows[0].cells[3], "M");
    EXPECT_EQ(rows[1].cells[3], "A2S");

    const MainStandIn::Answer sched = rig.main.Request(M::KwGetsched, {"/ops/once.zls"});
    ASSERT_TRUE(sched.ok);
    EXPECT_EQ(sched.register0, once);
    EXPECT_EQ(rig.main.Request(M::KwEvloaded, {"/ops/once.zls", ""}).register0, I(1));
    EXPECT_EQ(rig.main.Request(M::KwEvloaded, {"/ops/once.zls", "again"}).register0, I(0));

    auto firings = [&](const std::string& file) {
        int32_t n = 0;
        for (const Seen& seen : OfType(rig, M::RunEventScript)) n += seen.cells[0] == file ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(rig.main.WaitForMessages(
        [&](const std::vector<Seen>& seen) {
            int32_t again = 0;
            for (const Seen& s : seen) again += s.type == M::RunEventScript && s.cells[0] == "/ops/again.zls";
            return again >= 3;
        },
        CommsRig::kWaitMs));
    EXPECT_EQ(firings("/ops/once.zls"), 1);
    EXPECT_EQ(rig.main.Request(M::KwEvloaded, {"/ops/once.zls", ""}).register0, I(0)) << "a fired once-only event is gone";
    EXPECT_EQ(rig.main.Request(M::KwGetsched, {"/ops/once.zls"}).register0, "");
    const std::string next = rig.main.Request(M::KwGetsched, {"/ops/again.zls"}).register0;
    EXPECT_GT(next, InSeconds(0).substr(0, 14)) << "planned again after now";
    EXPECT_TRUE(rig.Stop());
}

// The events are kept in the session folder and read at the next start; a
// damaged file is told, kept aside, and the panes stay empty.
TEST(CommsEventsFile, EventsOutliveTheRunAndADamagedFileLoadsNothing) {
    std::string saved;
    {
        CommsRig rig;
        ASSERT_TRUE(rig.Start());
        ASSERT_TRUE(rig.main.Request(M::KwTextevset, {kScript, "NYONALARM", "ALARM", ""}).ok);
        ASSERT_TRUE(rig.main.Request(M::KwTimeevset, {kScript, "NYNIGHT", "20991231235959", "A1D"}).ok);
        EXPECT_TRUE(rig.Stop());
        saved = ReadWholeFile(rig.folder / "events.dat");
    }
    {
        CommsRig rig;
        rig.folder.WriteFile("events.dat", saved);
        ASSERT_TRUE(rig.Start());
        ASSERT_EQ(PaneRows(rig, M::TextEventEntry).size(), 1u);
        const std::vector<Seen> times = PaneRows(rig, M::TimeEventEntry);
        ASSERT_EQ(times.size(), 1u);
        EXPECT_EQ(times[0].cells[1], "20991231235959");
        EXPECT_EQ(times[0].cells[3], "A1D");
        EXPECT_EQ(rig.main.Request(M::KwEvloaded, {kScript, ""}).register0, I(2));
        EXPECT_TRUE(rig.Stop());
    }
    {
        CommsRig rig;
        rig.folder.WriteFile("events.dat", saved.substr(0, saved.find("\nTIME")) + "\nTIME|N|Y|A|1D|2099\n");
        ASSERT_TRUE(rig.Start());
        EXPECT_TRUE(MessageShown(rig, "events.dat is damaged"));
        EXPECT_TRUE(PaneRows(rig, M::TextEventEntry).empty());
        EXPECT_TRUE(std::filesystem::exists(rig.folder / "events.dat.damaged"));
        EXPECT_EQ(rig.main.Request(M::KwEvloaded, {kScript, ""}).register0, I(0));
        EXPECT_TRUE(rig.Stop());
    }
}

// Files that are not regular files hold nothing up: a FIFO as the events
// file or as an event's log file is refused with a line in the messages (no
// writer or reader ever comes), and so is an events file over its size cap,
// which is kept aside. Requests are answered as before.
TEST(CommsEventsFile, AFifoOrAnOversizedFileIsRefusedWithoutWaiting) {
    {
        CommsRig rig;
        ASSERT_EQ(::mkfifo((rig.folder / "events.dat").c_str(), 0600), 0);
        ASSERT_TRUE(rig.Start()) << "the start does not wait for a writer";
        EXPECT_TRUE(MessageShown(rig, "events.dat is not a regular file (a FIFO or a device); no events are loaded."));
        EXPECT_TRUE(PaneRows(rig, M::TextEventEntry).empty());
        EXPECT_TRUE(rig.Stop());
    }
    {
        CommsRig rig;
        const std::string big = "QORVANE EVENTS 1\nTEXT|N|Y|" + std::string(events::kMaxEventsFileBytes, 'A') + "|a.zls|L|\n";
        rig.folder.WriteFile("events.dat", big);
        ASSERT_TRUE(rig.Start());
        EXPECT_TRUE(MessageShown(rig, "events.dat is larger than 1024 KB; it is kept as"));
        EXPECT_EQ(std::filesystem::file_size(rig.folder / "events.dat.damaged"), big.size());
        EXPECT_TRUE(rig.Stop());
    }
    SimElementServer element;
    CommsRig rig;
    rig.main.SetEventAnswer(-1);
    ASSERT_TRUE(rig.Start());
    ConnectAndLogOn(rig, element.Address());
    ASSERT_EQ(::mkfifo((rig.folder / "alarm.log").c_str(), 0600), 0);
    ASSERT_TRUE(rig.main.Request(M::KwTextevset, {kScript, "NYONALARM", "CRITICAL", "alarm.log"}).ok);
    ASSERT_TRUE(rig.main.Request(M::KwHostcmd, {"ALARMLATER 0"}).ok);
    EXPECT_TRUE(MessageShown(rig, "The log file " + std::string(rig.folder / "alarm.log") +
                                      " is not a regular file (a FIFO or a device): nothing is written to it"));
    EXPECT_TRUE(MessageShown(rig, "text event 'CRITICAL' runs"));
    EXPECT_TRUE(rig.main.Request(M::KwHostcmd, {"CACLP"}).ok) << "the communications thread goes on";
    EXPECT_TRUE(rig.Stop());
}

}  // namespace
