// The events table of the communications host: what it accepts, how it
// watches host output and the clock, and its file in the session folder.
#include "TempFolder.h"

#include "hosts/EventTable.h"
#include "SafeFiles.h"
#include "Zeltoks_datetime.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using events::EventTable;
using events::Trigger;

// Reads fourteen digits, year down to second, as the table's start times are written. The tests
// pass the result to CheckClock as the current time, so no outcome depends on the real clock.
time_t At(const char* digits) { return ZELdatetime(digits).MakeTime(); }

// Each call stands for one arrival from the host, so a test splits a line over two calls to see
// what the table keeps between them.
void Feed(EventTable& table, const std::string& text) { table.Feed(text.data(), int32_t(text.size())); }

// Empties the queue and gives the event indexes in the order they fell due. A check that follows
// therefore sees new triggers only.
std::vector<int32_t> TakeAll(EventTable& table) {
    std::vector<int32_t> fired;
    while (table.HasTrigger()) fired.push_back(table.TakeTrigger().index);
    return fired;
}

// The first letter of `flags` is the inhibit flag and the second the active flag, so "NY" is an
// event that may fire. The table takes them and the label as one string: "NY" and "ALARM" go in as
// "NYALARM". The script is fixed, so the later calls by file name know what to ask for.
int32_t SetText(EventTable& table, const std::string& label, const std::string& slogan, const std::string& flags = "NY") {
    int32_t index = 0;
    EXPECT_EQ(table.SetText("/s/alarm.zls", flags + label, slogan, "", index), events::Ok) << slogan;
    return index;
}

// A schedule of "M" fires once; "A" with a count and a unit repeats, so "A1H" is every hour.
int32_t SetTime(EventTable& table, const std::string& label, const std::string& start, const std::string& schedule) {
    int32_t index = 0;
    EXPECT_EQ(table.SetTime("/s/clock.zls", "NY" + label, start, schedule, index), events::Ok) << start;
    return index;
}

// A slogan split across two arrivals matches once; what was fed is never
// looked at again, and an event already waiting to fire is not queued twice.
TEST(EventTableText, SlogansMatchAcrossArrivalsOnceEach) {
    EventTable table;
    // In "ALARM 42 CRITICAL" the ? takes the 4, the 2 stands for itself and the * takes the blank
    // before CRITICAL.
    const int32_t alarm = SetText(table, "ALARM", "ALARM ?2*CRITICAL");
    const int32_t prompt = SetText(table, "PROMPT", "<");
    const int32_t quiet = SetText(table, "QUIET", "ALARM", "YY");  // inhibited
    const int32_t off = SetText(table, "OFF", "ALARM", "NN");      // not active
    Feed(table, "*** ALAR");
    EXPECT_FALSE(table.HasTrigger());
    Feed(table, "M 42 CRITICAL ***\r\n<");
    // The slogans of `quiet` and `off` match this output too, so their absence from the list shows
    // that either flag alone keeps an event from firing.
    EXPECT_EQ(TakeAll(table), (std::vector<int32_t>{alarm, prompt}));
    Feed(table, "\r\nLINE 1\r\n");
    EXPECT_FALSE(table.HasTrigger()) << "old output is not scanned again";

    // Three prompts in two arrivals, with no trigger taken in between, must leave a single trigger
    // for the event.
    Feed(table, "<<");
    Feed(table, "<");
    EXPECT_EQ(TakeAll(table), std::vector<int32_t>{prompt}) << "one waiting trigger per event";
    (void)quiet;
    (void)off;
}

// Slogans in one arrival fall due in the order they come in the output,
// whatever the order the events were set in.
TEST(EventTableText, SlogansInOneArrivalFallDueInTheirOrder) {
    EventTable table;
    const int32_t down = SetText(table, "DOWN", "LINK DOWN");
    const int32_t power = SetText(table, "POWER", "POWER FAILURE");
    const int32_t prompt = SetText(table, "PROMPT", "<");
    // LINK DOWN was set first but comes second in the output. An order by index would give down,
    // power, prompt and fail the check.
    Feed(table, "*** POWER FAILURE ***\r\n\r\n*** LINK DOWN ***\r\nEND\r\n<");
    EXPECT_EQ(TakeAll(table), (std::vector<int32_t>{power, down, prompt}));
}

// The trigger carries the line of output the slogan was found in, also when
// the line began in an earlier arrival.
TEST(EventTableText, ATriggerCarriesItsLineOfOutput) {
    EventTable table;
    SetText(table, "ALARM", "ALARM 42");
    // This arrival ends inside the slogan and also holds a whole earlier line. The table has to
    // keep "*** ALA" as the start of the current line and leave END out of it.
    Feed(table, "END\r\n*** ALA");
    Feed(table, "RM 42 CRITICAL ***\r\nNEXT");
    ASSERT_TRUE(table.HasTrigger());
    const Trigger trigger = table.TakeTrigger();
    EXPECT_TRUE(trigger.text);
    // The line runs on past the match to its end, without the CR LF and without the NEXT that
    // follows it.
    EXPECT_EQ(trigger.line, "*** ALARM 42 CRITICAL ***");
    EXPECT_EQ(trigger.fileName, "/s/alarm.zls");
    EXPECT_EQ(trigger.label, "ALARM");
}

// What does not fit is refused with its error and nothing is stored.
TEST(EventTableBounds, RefusedSettingsStoreNothing) {
    // For a text event `what` is the slogan and `extra` the log file; for a time event they are
    // the start time and the schedule.
    struct Case {
        bool text;
        std::string file, flags, what, extra;
        events::Error error;
    };
    // Each of these is one character over its limit, the shortest length that has to be refused.
    const std::string longSlogan(events::kMaxSlogan + 1, 'x');
    const std::string longFile(events::kMaxFileName + 1, 'f');
    const std::string longLabel(events::kMaxLabel + 1, 'L');
    // The start times fail for having thirteen digits, for a month 13 with a day 32, and for
    // punctuation. The schedules fail for being empty, for a missing count, a count of zero, an
    // unknown unit and an unknown first letter.
    const std::vector<Case> cases = {
        {true, "a.zls", "NYL", "", "", events::BadSlogan},
        {true, "a.zls", "NYL", longSlogan, "", events::BadSlogan},
        {true, "a.zls", "NYL", "*ALARM", "", events::BadSlogan},  // a wild card may not lead
        {true, "", "NYL", "ALARM", "", events::BadFileName},
        {true, longFile, "NYL", "ALARM", "", events::BadFileName},
        {true, "a.zls", "NY", "ALARM", "", events::BadLabel},
        {true, "a.zls", "NY" + longLabel, "ALARM", "", events::BadLabel},
        {true, "a.zls", "XYL", "ALARM", "", events::BadLabel},
        {true, "a.zls", "NYL", "ALARM", std::string(events::kMaxLogFile + 1, 'g'), events::BadLogFile},
        {false, "a.zls", "NYL", "2026121801000", "M", events::BadStartTime},
        {false, "a.zls", "NYL", "20261332010000", "M", events::BadStartTime},
        {false, "a.zls", "NYL", "2026-12-18 01:00", "M", events::BadStartTime},
        {false, "a.zls", "NYL", "20261218010000", "", events::BadSchedule},
        {false, "a.zls", "NYL", "20261218010000", "A", events::BadSchedule},
        {false, "a.zls", "NYL", "20261218010000", "A0M", events::BadSchedule},
        {false, "a.zls", "NYL", "20261218010000", "A5Q", events::BadSchedule},
        {false, "a.zls", "NYL", "20261218010000", "X1H", events::BadSchedule},
        {false, "", "NYL", "20261218010000", "M", events::BadFileName},
        {false, "a.zls", "NY", "20261218010000", "M", events::BadLabel},
    };
    EventTable table;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags + " " + c.what + " " + c.extra);
        int32_t index = -1;
        const events::Error error = c.text ? table.SetText(c.file, c.flags, c.what, c.extra, index)
                                           : table.SetTime(c.file, c.flags, c.what, c.extra, index);
        EXPECT_EQ(error, c.error);
    }
    // One table took every case, so a setting stored by any of them in spite of its error would
    // show here.
    EXPECT_TRUE(table.TextEvents().empty());
    EXPECT_TRUE(table.TimeEvents().empty());
}

// The limit counts events, not calls: in a full table a new label is refused, while a known one
// takes over its old place and keeps its index.
TEST(EventTableBounds, EachKindHoldsAFixedNumberAndASetOfTheSameLabelReplaces) {
    EventTable table;
    for (int32_t i = 0; i < events::kMaxTextEvents; ++i) SetText(table, "L" + std::to_string(i), "S" + std::to_string(i));
    int32_t index = 0;
    EXPECT_EQ(table.SetText("/s/alarm.zls", "NYMORE", "X", "", index), events::TableFull);
    const int32_t first = table.TextEvents()[0].index;
    // The flags are "YN" and the label is "l0", which must find the event set as "L0" in the first
    // turn of the loop.
    EXPECT_EQ(table.SetText("/s/alarm.zls", "YNl0", "CHANGED", "", index), events::Ok) << "labels are case-blind";
    EXPECT_EQ(index, first);
    EXPECT_EQ(table.TextEvents()[0].slogan, "CHANGED");
    EXPECT_EQ(int32_t(table.TextEvents().size()), events::kMaxTextEvents);
    EXPECT_EQ(table.SetTime("/s/clock.zls", "NYT", "20261218010000", "A15", index), events::Ok)
        << "the time events have their own room";
}

// Each planned time fires once; a rescheduled event is planned again from
// its planned time, not from when it fired, and a missed once-only event
// fires once and leaves the table.
TEST(EventTableTime, DueEventsFireOnceAndRescheduleWithoutDrift) {
    EventTable table;
    const int32_t hourly = SetTime(table, "HOURLY", "20261218100000Fri", "A1H");
    const int32_t once = SetTime(table, "ONCE", "20261218113000", "M");
    const int32_t later = SetTime(table, "LATER", "20261219000000", "M");

    // One second before the first planned time nothing is due yet.
    EXPECT_FALSE(table.CheckClock(At("20261218095959")));
    EXPECT_FALSE(table.HasTrigger());

    // The program was not running from 10:00 to 12:30.
    EXPECT_TRUE(table.CheckClock(At("20261218123000")));
    // The hourly event missed 10:00, 11:00 and 12:00 but is listed once, not three times.
    EXPECT_EQ(TakeAll(table), (std::vector<int32_t>{hourly, once}));
    ASSERT_EQ(table.TimeEvents().size(), 2u);
    // The next time is the first whole step from 10:00 that lies after 12:30, so 13:00. Counting
    // from the moment it fired would give 13:30.
    EXPECT_EQ(table.TimeEvents()[0].startTime, "20261218130000");
    EXPECT_EQ(table.TimeEvents()[1].index, later);

    EXPECT_FALSE(table.CheckClock(At("20261218125959")));
    EXPECT_TRUE(table.CheckClock(At("20261218130001")));
    EXPECT_EQ(TakeAll(table), std::vector<int32_t>{hourly});
    // It fired a second late, yet the next time is 14:00:00 exactly, so late checks do not add up.
    EXPECT_EQ(table.NextSchedule("/s/clock.zls"), "20261218140000");
    (void)once;
}

// Inhibiting stops the firing but not the schedule; otherwise the event would stay due and fire
// for a time long past once it is let go again.
TEST(EventTableTime, AnInhibitedEventMovesOnWithoutFiring) {
    EventTable table;
    int32_t index = 0;
    ASSERT_EQ(table.SetTime("/s/clock.zls", "YYQUIET", "20261218100000", "A30", index), events::Ok);
    // The result is true although no trigger is queued: it tells that an event came due and the
    // table changed, so a caller must still ask HasTrigger.
    EXPECT_TRUE(table.CheckClock(At("20261218101000")));
    EXPECT_FALSE(table.HasTrigger());
    EXPECT_EQ(table.TimeEvents()[0].startTime, "20261218103000") << "a count alone is minutes";
}

// An event is known by its script and label together, which is why ALARM may stand here in three
// scripts at once. An empty label means all events of the script.
TEST(EventTableAsk, DeleteLoadedPriorityAndSchedule) {
    EventTable table;
    const int32_t alarm = SetText(table, "ALARM", "ALARM");
    SetText(table, "OTHER", "OTHER");
    SetTime(table, "ALARM", "20261218100000", "M");
    int32_t elsewhere = 0;
    ASSERT_EQ(table.SetText("/s/other.zls", "NYALARM", "ALARM", "", elsewhere), events::Ok);

    EXPECT_EQ(table.Loaded("/s/alarm.zls", ""), 2);
    EXPECT_EQ(table.Loaded("/s/alarm.zls", "alarm"), 1);
    EXPECT_EQ(table.Loaded("/s/nothing.zls", ""), 0);
    EXPECT_EQ(table.NextSchedule("/s/clock.zls"), "20261218100000");
    EXPECT_EQ(table.NextSchedule("/s/alarm.zls"), "");

    // Moves the script's event, set after the other two text events, to the front of the list; the
    // result is the number of events concerned.
    EXPECT_EQ(table.Prioritise("/s/other.zls", ""), 1);
    EXPECT_EQ(table.TextEvents()[0].index, elsewhere);

    // A waiting trigger of a removed event does not fire.
    Feed(table, "ALARM");
    // Both ALARM events have a trigger waiting by now. Deleting one has to take its trigger along
    // and leave that of the other script.
    EXPECT_EQ(table.Delete("/s/alarm.zls", "ALARM", 0), 1);
    EXPECT_EQ(TakeAll(table), std::vector<int32_t>{elsewhere});
    EXPECT_EQ(table.Delete("", "", elsewhere), 1) << "by index, as the panes remove";
    EXPECT_EQ(table.Delete("/s/clock.zls", "", 0), 1) << "no label: every event of the script";
    EXPECT_EQ(table.Delete("/s/alarm.zls", "", alarm), 0) << "already gone";
    // What remains is OTHER, which no deletion named.
    EXPECT_EQ(table.TextEvents().size(), 1u);
    EXPECT_TRUE(table.TimeEvents().empty());
}

// The log file gets one line per trigger: the time, the line of output and
// whether the window refused it. GETEVENTLOG's file is that of the event the
// window started, not of the last one fired.
TEST(EventTableFiring, TheLogFileGetsTheLineOfEachTrigger) {
    TempFolder folder;
    EventTable table;
    std::string problem;
    // There is no file yet, but the path given here settles the folder: the relative name
    // alarm.log is later read back beside events.dat.
    ASSERT_TRUE(table.Load(folder / "events.dat", problem));
    int32_t index = 0;
    ASSERT_EQ(table.SetText("/s/alarm.zls", "NYALARM", "ALARM", "alarm.log", index), events::Ok);
    Feed(table, "*** ALARM 1 ***\r\n");
    std::string logProblem;
    // Fired writes the log line and returns a message for the outcome. It does not count as the
    // start of the script, so LastEventLog stays empty until Started is called.
    EXPECT_NE(table.Fired(table.TakeTrigger(), events::Runs, logProblem).find("runs /s/alarm.zls at ALARM"), std::string::npos);
    EXPECT_EQ(table.LastEventLog(), "") << "not started yet";
    table.Started(index);
    EXPECT_EQ(table.LastEventLog(), "alarm.log");
    // No event has this index, and the answer must not remain that of the event started before.
    table.Started(index + 100);
    EXPECT_EQ(table.LastEventLog(), "") << "an event without a log file";
    Feed(table, "*** ALARM 2 ***\r\n");
    EXPECT_NE(table.Fired(table.TakeTrigger(), events::Refused, logProblem).find("refused"), std::string::npos);
    const std::string log = ReadWholeFile(folder / "alarm.log");
    EXPECT_NE(log.find(" *** ALARM 1 ***\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" *** ALARM 2 *** [refused]\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.substr(4, 1), "-") << "each line begins with the date";
    // The two outcomes are counted apart, so two triggers give one of each and not two fired.
    EXPECT_EQ(table.TextEvents()[0].fired, 1);
    EXPECT_EQ(table.TextEvents()[0].refused, 1);
    EXPECT_EQ(logProblem, "");
}

// ---------------------------------------------------------------- the file

TEST(EventTableFile, WhatIsSavedLoadsAgain) {
    TempFolder folder;
    const std::string path = folder / "events.dat";
    EventTable table;
    std::string problem;
    ASSERT_TRUE(table.Load(path, problem)) << "no file yet: an empty table";
    int32_t index = 0;
    // The | separates the fields in the file and % begins an escape, so both have to be escaped
    // when they occur in a name or slogan. The flags are the reverse of the usual "NY", so that a
    // load which ignored them would be noticed.
    ASSERT_EQ(table.SetText("/s/a|b%.zls", "YNALARM", "A|B%C\tD", "x.log", index), events::Ok);
    ASSERT_EQ(table.SetTime("/s/clock.zls", "NYHOURLY", "20261218100000", "A1H", index), events::Ok);
    ASSERT_TRUE(table.Save(path));
    // A successful save leaves no temporary file behind.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    EventTable again;
    ASSERT_TRUE(again.Load(path, problem)) << problem;
    ASSERT_EQ(again.TextEvents().size(), 1u);
    const events::TextEvent& text = again.TextEvents()[0];
    EXPECT_EQ(text.slogan, "A|B%C\tD");
    EXPECT_EQ(text.fileName, "/s/a|b%.zls");
    EXPECT_TRUE(text.inhibited);
    EXPECT_FALSE(text.active);
    EXPECT_EQ(text.logFile, "x.log");
    ASSERT_EQ(again.TimeEvents().size(), 1u);
    EXPECT_EQ(again.TimeEvents()[0].startTime, "20261218100000");
    EXPECT_TRUE(again.TimeEvents()[0].reschedule);
    // The leading A of the schedule is held as `reschedule`; only the count and unit are kept as
    // the interval.
    EXPECT_EQ(again.TimeEvents()[0].interval, "1H");
    Feed(again, "A|B%C\tD");
    EXPECT_FALSE(again.HasTrigger()) << "still inhibited";
}

// A damaged file gives an empty table and a message naming it, and is kept
// aside so that the next save does not destroy it.
TEST(EventTableFile, ADamagedFileIsKeptAsideAndLoadsNothing) {
    // In turn: an empty file (unlike a missing one, this is damage), a wrong heading, missing
    // fields, a cut-off escape, a start time that is too short, an empty slogan, the same script
    // and label twice, and binary data.
    const std::vector<std::string> damaged = {
        "",
        "SOMETHING ELSE\n",
        "QORVANE EVENTS 1\nTEXT|N|Y|ALARM|a.zls\n",
        "QORVANE EVENTS 1\nTEXT|N|Y|AL%4|a.zls|L|\n",
        "QORVANE EVENTS 1\nTIME|N|Y|M||2026|a.zls|L\n",
        "QORVANE EVENTS 1\nTEXT|N|Y||a.zls|L|\n",
        "QORVANE EVENTS 1\nTEXT|N|Y|A|a.zls|L|\nTEXT|N|Y|B|a.zls|L|\n",
        "QORVANE EVENTS 1\n\x01\x02\xff binary",
    };
    for (const std::string& text : damaged) {
        SCOPED_TRACE(text);
        TempFolder folder;
        const std::string path = folder.WriteFile("events.dat", text);
        EventTable table;
        int32_t index = 0;
        // The table holds an event before the load, so the checks below show that a failed load
        // empties it and does not leave the old events standing.
        ASSERT_EQ(table.SetText("/s/a.zls", "NYOLD", "OLD", "", index), events::Ok);
        std::string problem;
        EXPECT_FALSE(table.Load(path, problem));
        EXPECT_TRUE(table.TextEvents().empty());
        EXPECT_TRUE(table.TimeEvents().empty());
        EXPECT_NE(problem.find("events.dat is damaged"), std::string::npos) << problem;
        EXPECT_EQ(ReadWholeFile(path + ".damaged"), text);
        // The damaged file is moved, not copied, so its own name is free for the next save.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

// A save must not touch the old file until the new one is completely written; otherwise a failure
// halfway would lose both.
TEST(EventTableFile, AFailedSaveLeavesTheOldFile) {
    TempFolder folder;
    const std::string path = folder / "events.dat";
    EventTable table;
    int32_t index = 0;
    ASSERT_EQ(table.SetText("/s/a.zls", "NYA", "A", "", index), events::Ok);
    ASSERT_TRUE(table.Save(path));
    const std::string before = ReadWholeFile(path);
    // A directory under the temporary file's name makes creating that file fail, also when the
    // tests run as root, where taking away write permission would not.
    std::filesystem::create_directory(platform::TemporaryFileFor(path));  // the temporary file cannot be made
    ASSERT_EQ(table.SetText("/s/a.zls", "NYB", "B", "", index), events::Ok);
    EXPECT_FALSE(table.Save(path));
    EXPECT_EQ(ReadWholeFile(path), before);
}

// An events file swapped for a link to a FIFO is not replaced by the save.
TEST(EventTableFile, ALinkToAFifoIsNotReplaced) {
    TempFolder folder;
    const std::string fifo = folder / "fifo";
    const std::string path = folder / "events.dat";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink(fifo.c_str(), path.c_str()), 0);
    EventTable table;
    int32_t index = 0;
    ASSERT_EQ(table.SetText("/s/a.zls", "NYA", "A", "", index), events::Ok);
    EXPECT_FALSE(table.Save(path));
    // Renaming a finished file onto this path would put a regular file in place of the link, so a
    // link still standing shows that no rename took place.
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

}  // namespace
