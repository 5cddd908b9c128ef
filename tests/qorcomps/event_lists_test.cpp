// Time and text events without a display: start-time forms and checks, the
// panes' rows and messages, and what the scheduler and the slogan watcher
// make of the records the dialogs build.
#include "TextEventGrid/TextEvent.h"
#include "TimeEventGrid/TimeEvent.h"

#include "Zelpats.h"
#include "Zeltoks_datetime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

TEST(StartTime, CompactAndDisplayFormsConvertBothWays) {
    // The compact form is year, month, day, hour, minute and second in 14 digits. The display form
    // puts the day first, uses a twelve-hour clock and has two spaces before AM or PM. Hour 00
    // becomes 12 AM and hour 12 stays 12 PM; the year keeps four digits, as in 0099.
    const std::pair<const char*, const char*> cases[] = {
        {"20240305143007", "5/3/2024 2:30:07  PM"},
        {"20241231000000", "31/12/2024 12:00:00  AM"},
        {"20240101120000", "1/1/2024 12:00:00  PM"},
        {"00990101235959", "1/1/0099 11:59:59  PM"},
    };
    for (const auto& [compact, display] : cases) {
        EXPECT_EQ(StartTimeToText(compact), display);
        EXPECT_EQ(StartTimeFromText(display), compact);
    }
    // The compact form needs exactly 14 digits: one short, one letter and one too many are all
    // refused.
    for (const char* bad : {"", "2024030514300", "2024030514300x", "202403051430071"})
        EXPECT_EQ(StartTimeToText(bad), std::nullopt) << bad;
    // A five-digit year or a three-digit minute cannot fit the fixed places of the compact form,
    // so there is no result instead of a shifted one.
    EXPECT_EQ(StartTimeFromText("5/3/20245 2:30:07 PM"), std::nullopt);
    EXPECT_EQ(StartTimeFromText("5/3/2024 2:300:07 PM"), std::nullopt);
}

TEST(StartTime, DialogCheckNamesTheFirstFault) {
    // The day is judged against the month and the year, so 29/2 passes in 2024 and fails in 2023.
    // A text that stops early is reported by the first part it lacks: "1/1" has no year. An empty
    // expectation means the entry is accepted.
    const std::pair<const char*, const char*> cases[] = {
        {"31/2/2024 1:00:00 PM", "Number of Days Invalid"},
        {"29/2/2023 1:00:00 PM", "Number of Days Invalid"},
        {"29/2/2024 1:00:00 PM", ""},
        {"0/1/2024 1:00:00 PM", "Number of Days Invalid"},
        {"1/13/2024 1:00:00 PM", "Month Should Be Between 1 and 12"},
        {"1/1", "Date/Time Incorrect : Check Year"},
        {"1", "Date/Time Incorrect : Check Month"},
        {"1/1/2024", "Date/Time Incorrect : Check Hours"},
        {"1/1/2024 13:00:00 PM", "Hour Should Be Between 1 and 12"},
        {"1/1/2024 0:00:00 PM", "Hour Should Be Between 1 and 12"},
        {"1/1/2024 1", "Date/Time Incorrect : Check Minutes"},
        {"1/1/2024 1:60:00 PM", "Minute Should Be Between 0 and 59"},
        {"1/1/2024 1:00", "Date/Time Incorrect : Check Seconds"},
        {"1/1/2024 1:00:60 PM", "Second Should Be Between 0 and 59"},
        {"1/1/2024 1:00:00", "Date/Time Incorrect : Check AM/PM"},
        {"1/1/2024 1:00:00   ", "Date/Time Incorrect : Check AM/PM"},
        {"1/1/2024 1:00:00 XM", "You must specify AM or PM"},
        {"1/1/2024 1:00:00  am", ""},
        // Passes every field check but has no compact form.
        {"1/1/20245 1:00:00 AM", "Date/Time Entered Incorrectly"},
        {"1/1/2024 1:005:00 AM", "Date/Time Entered Incorrectly"},
    };
    for (const auto& [text, message] : cases) {
        const std::vector<std::string> messages = CheckTimeEventEntry(text, "run.zls");
        EXPECT_EQ(messages.empty() ? std::string() : messages.front(), message) << text;
        // For these entries the check stops at its first fault, so the operator gets one message
        // and not a chain that follows from it.
        EXPECT_LE(messages.size(), 1u) << text;
    }
    EXPECT_EQ(CheckTimeEventEntry("", "x.zls"), (std::vector<std::string>{"Start Time and File Name are mandatory fields."}));
    EXPECT_EQ(CheckTimeEventEntry("1/1/2024 1:00:00 AM", "").front(), "Start Time and File Name are mandatory fields.");
    // A missing day is reported and the check goes on.
    EXPECT_EQ(CheckTimeEventEntry("//", "x.zls"),
              (std::vector<std::string>{"Date/Time Entered Incorrectly", "Date/Time Incorrect : Check Month"}));
}

TEST(TimeEventList, AddModifyRemoveKeepTitlesAndBlankLastRow) {
    TimeEventList list;
    std::vector<std::string> messages;
    list.OnMessage = [&](const std::string& m) { messages.push_back(m); };
    // An empty list has two rows: the titles in row 0 and a blank last row that receives the next
    // event.
    EXPECT_EQ(list.GetRowCount(), 2);
    EXPECT_EQ(list.GetCell(4, 0), "StartTime");

    TTimeEvent event(false, true, true, "1DAY", "20240305143007", "run.zls", "START", 7);
    ASSERT_TRUE(list.AddTimeEvent(event));
    // Adding rewrites the caller's record: the compact start time passed in comes back in display
    // form, the same text the grid shows.
    EXPECT_EQ(event.StartTime(), "5/3/2024 2:30:07  PM");
    EXPECT_EQ(list.GetRowCount(), 3);
    EXPECT_EQ(list.GetCell(0, 1), "N");
    EXPECT_EQ(list.GetCell(2, 1), "A");
    EXPECT_EQ(list.GetCell(4, 1), "5/3/2024 2:30:07  PM");
    EXPECT_EQ(list.GetCell(7, 1), "7");
    EXPECT_EQ(list.GetCell(4, 2), "");
    // An add fills the blank last row through a modification, so two messages arrive: first the
    // change from '' to the new start time, then the addition.
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "Time Event watching startTime '' successfully modified to watch startTime '5/3/2024 2:30:07  PM'.",
                            "Time Event watching startTime '5/3/2024 2:30:07  PM' successfully added."}));

    messages.clear();
    TTimeEvent same(false, true, false, "", "20240305143007", "other.zls", "", 7);
    ASSERT_TRUE(list.ModifyTimeEvent(1, same));
    // With the start time unchanged the shorter message is used, although the file name and the
    // other fields differ.
    EXPECT_EQ(messages.back(), "Time Event watching startTime '5/3/2024 2:30:07  PM' successfully modified.");

    TTimeEvent again(false, true, false, "", "20240305143007", "x", "", 0);
    // Row 0 holds the titles and the row count is one past the end; both are refused.
    EXPECT_FALSE(list.ModifyTimeEvent(0, again));
    EXPECT_FALSE(list.ModifyTimeEvent(list.GetRowCount(), again));
    TTimeEvent bad(false, true, false, "", "2024-03-05", "x", "", 0);
    EXPECT_FALSE(list.ModifyTimeEvent(1, bad));
    EXPECT_FALSE(list.AddTimeEvent(bad));  // malformed: refused, the grid unchanged
    EXPECT_EQ(messages.back(), "Failed to add Time Event watching startTime '2024-03-05'.");
    TTimeEvent empty;
    EXPECT_FALSE(list.AddTimeEvent(empty));
    // An event without a start time is refused as well, and the failure message quotes what was
    // given, here nothing.
    EXPECT_EQ(messages.back(), "Failed to add Time Event watching startTime ''.");
    EXPECT_EQ(list.GetRowCount(), 3);

    // Replacing the blank last row is allowed, and a new blank row follows it.
    ASSERT_TRUE(list.ModifyTimeEvent(2, again));
    EXPECT_EQ(list.GetRowCount(), 4);
    EXPECT_EQ(list.GetCell(4, 3), "");

    EXPECT_FALSE(list.RemoveTimeEvent(3));  // the blank last row
    EXPECT_FALSE(list.RemoveTimeEvent(0));
    // The rows below move up, so the event with file "x" goes from row 2 to row 1.
    ASSERT_TRUE(list.RemoveTimeEvent(1));
    EXPECT_EQ(messages.back(), "Time Event successfully removed");
    EXPECT_EQ(list.GetCell(5, 1), "x");
    list.Clear();
    EXPECT_EQ(list.GetRowCount(), 2);
}

TEST(TimeEventList, RowRecordReadsTheFlagsAndRefusesABadIndex) {
    TimeEventList list;
    TTimeEvent event(true, false, true, "2H", "20240101000000", "f", "L", 12);
    list.AddTimeEvent(event);
    const std::optional<TTimeEvent> record = list.RowRecord(1);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->Inhibited());
    EXPECT_FALSE(record->Active());
    EXPECT_TRUE(record->Reschedule());
    EXPECT_EQ(record->EventIndex(), 12);
    // Row 2 is the blank last row here, so there is no record to build.
    EXPECT_FALSE(list.RowRecord(2));

    TTimeEvent odd(std::vector<std::string>{"Y", "Y", "A", "", "20240101000000", "f", "", "12x"});
    list.AddTimeEvent(odd);
    // The event index has to be a whole number. Text such as "12x" gives no record; it is not read
    // as 12.
    EXPECT_FALSE(list.RowRecord(2));
}

TEST(TextEventList, AddModifyRemoveAndTheirMessages) {
    TextEventList list;
    std::vector<std::string> messages;
    list.OnMessage = [&](const std::string& m) { messages.push_back(m); };

    // A temporary is enough here, whereas adding a time event needs a named record whose start
    // time can be rewritten.
    ASSERT_TRUE(list.AddTextEvent(TTextEvent(false, true, "ALARM", "alarm.zls", "GO", "", 3)));
    EXPECT_EQ(messages, (std::vector<std::string>{"Text Event watching slogan '' successfully modified to watch slogan 'ALARM'.",
                                                  "Text Event watching slogan 'ALARM' successfully added."}));
    EXPECT_EQ(list.GetCell(2, 1), "ALARM");
    EXPECT_EQ(list.GetCell(6, 1), "3");

    // Whether the slogan changed decides the message: the same slogan gives the short form, while
    // going from 'ALARM' to 'FAULT' names both.
    ASSERT_TRUE(list.ModifyTextEvent(1, TTextEvent(false, true, "ALARM", "other.zls", "GO", "a.log", 3)));
    EXPECT_EQ(messages.back(), "Text Event watching slogan 'ALARM' successfully modified.");
    ASSERT_TRUE(list.ModifyTextEvent(1, TTextEvent(false, true, "FAULT", "other.zls", "GO", "a.log", 3)));
    EXPECT_EQ(messages.back(), "Text Event watching slogan 'ALARM' successfully modified to watch slogan 'FAULT'.");

    // The blank last row cannot be modified here, unlike in the time event list, where replacing
    // it adds an event.
    EXPECT_FALSE(list.ModifyTextEvent(list.GetRowCount() - 1, TTextEvent(false, false, "X", "", "", "", 0)));
    // A record without a slogan is refused, both as a replacement and as a new event.
    EXPECT_FALSE(list.ModifyTextEvent(1, TTextEvent()));
    EXPECT_FALSE(list.AddTextEvent(TTextEvent()));
    EXPECT_EQ(messages.back(), "Failed to add Text Event watching slogan ''.");
    EXPECT_EQ(list.GetRowCount(), 3);

    // Row 2 is the blank last row and stays; row 1 holds the one event that can be removed.
    EXPECT_FALSE(list.RemoveTextEvent(2));
    ASSERT_TRUE(list.RemoveTextEvent(1));
    EXPECT_EQ(messages.back(), "Text Event successfully removed");
    EXPECT_EQ(list.GetRowCount(), 2);
}

// ---------------------------------------------------------------------------
// The scheduler reads a time event's compact start time and interval with the
// script date-time arithmetic; these show where an event built by the dialog
// falls due next.

class LocalZone {
public:
    // Puts the process into a given time zone for the lifetime of the object, so that local-time
    // results do not depend on the machine. tzset makes the C library take up the changed
    // variable.
    explicit LocalZone(const char* zone) {
        // The old value is copied into a string at once, since the pointer from getenv may become
        // invalid when the variable is set.
        if (const char* tz = std::getenv("TZ")) saved_ = tz, had_ = true;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Restores the old zone at the end of the scope, also when a test leaves early. A variable
    // that was not set before is removed, not left behind as an empty string.
    ~LocalZone() {
        if (had_) ::setenv("TZ", saved_.c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::string saved_;
    bool had_ = false;
};

// The next due time after `now` of an event entered in the dialog.
std::string NextDue(const std::string& typedStart, const std::string& interval, const char* now) {
    const std::optional<std::string> compact = StartTimeFromText(typedStart);
    EXPECT_TRUE(compact.has_value()) << typedStart;
    // A failed expectation does not stop the helper, so value_or keeps it from reading an empty
    // optional.
    TTimeEvent event(false, true, true, interval, compact.value_or(""), "run.zls", "", 0);
    ZELdatetime due(event.StartTime().c_str());
    EXPECT_TRUE(due.Advance(event.Interval().c_str(), false, ZELdatetime(now)));
    // The first 14 characters are the date and time down to the second, the form the expectations
    // are written in.
    return std::string(due.GetText().c_str()).substr(0, 14);
}

TEST(TimeEventSchedule, NextDueTimeCrossesMonthAndYearEnds) {
    // The zone has to be set before any time is converted, and it stays in force until the test
    // ends.
    LocalZone zone("Europe/Stockholm");
    EXPECT_EQ(NextDue("31/1/2024 9:00:00  AM", "1DAY", "20240131100000"), "20240201090000");
    // 28 February plus one day is the 29th in the leap year 2024; in 2023 it is 1 March.
    EXPECT_EQ(NextDue("28/2/2024 9:00:00  AM", "1DAY", "20240228100000"), "20240229090000");
    EXPECT_EQ(NextDue("28/2/2023 9:00:00  AM", "1DAY", "20230228100000"), "20230301090000");
    EXPECT_EQ(NextDue("31/12/2023 11:30:00  PM", "1HOUR", "20231231234500"), "20240101003000");
    EXPECT_EQ(NextDue("31/12/2023 11:30:00  PM", "1DAY", "20231231234500"), "20240101233000");
    // The interval is applied as often as needed: eleven weeks, 77 days, lead from 1 January to 18
    // March, the first such date after 15 March.
    EXPECT_EQ(NextDue("1/1/2024 12:00:00  AM", "1WEEK", "20240315120000"), "20240318000000");
    // Months are counted on the calendar, not in days: 15 November, 15 December, then 15 January
    // at the same hour.
    EXPECT_EQ(NextDue("15/11/2023 8:00:00  AM", "1MO", "20240101000000"), "20240115080000");
}

TEST(TimeEventSchedule, DailyEventKeepsItsClockTimeOverDaylightSavingChanges) {
    LocalZone zone("Europe/Stockholm");
    // Spring forward on 31 March 2024: the day has 23 hours.
    ZELdatetime before("20240330080000");
    EXPECT_EQ(NextDue("30/3/2024 8:00:00  AM", "1DAY", "20240330090000"), "20240331080000");
    // The clock time matches on both days, yet the epochs differ by 23 hours. Adding a fixed 24
    // hours would have given 09:00.
    EXPECT_EQ(ZELdatetime("20240331080000").Epoch() - before.Epoch(), 23 * 3600);
    // Fall back on 27 October 2024: 25 hours.
    EXPECT_EQ(NextDue("26/10/2024 8:00:00  AM", "1DAY", "20241026090000"), "20241027080000");
    // The repeated hour makes this day 25 hours long, and the event still falls due at 08:00.
    EXPECT_EQ(ZELdatetime("20241027080000").Epoch() - ZELdatetime("20241026080000").Epoch(), 25 * 3600);
    // An hourly event steps over the missing hour by clock time.
    EXPECT_EQ(NextDue("31/3/2024 1:30:00  AM", "1HOUR", "20240331014500"), "20240331023000");
    // With `now` at 03:00 the 02:30 step has passed, so the next one is 03:30.
    EXPECT_EQ(NextDue("31/3/2024 1:30:00  AM", "1HOUR", "20240331030000"), "20240331033000");
}

// The slogan watcher matches a text event's slogan against the host output as
// it arrives, a byte at a time, so a slogan split over reads is still found.
TEST(TextEventSlogan, MatchesTextSplitOverChunks) {
    const TTextEvent event(false, true, "ALARM REPORT", "alarm.zls", "GO", "", 1);
    // The watcher is given a pointer to this string, so the string is declared first and outlives
    // it.
    const ZELstring slogan(event.Slogan().c_str());
    ZELpattern watcher(0, true, 1, &slogan);
    ASSERT_FALSE(watcher.Error());

    // The slogan is spread over all four pieces, and its last letters "ORT" come in the one with
    // index 3.
    const char* chunks[] = {"<ALLIP;\r\nALA", "RM", " REP", "ORT\r\nCLASS A1\r\n"};
    int matches = 0;
    int chunkOfMatch = -1;
    for (int c = 0; c < 4; ++c) {
        for (const char* p = chunks[c]; *p != '\0'; ++p) {
            int32_t start = 0;
            // Feed reports a match on the byte that completes the slogan. The cast keeps bytes
            // above 127 from turning negative where char is signed.
            if (watcher.Feed(uint8_t(*p), start) != 0) {
                ++matches;
                chunkOfMatch = c;
            }
        }
    }
    // One occurrence counts once; the text that follows the slogan in the same piece does not
    // raise a second match.
    EXPECT_EQ(matches, 1);
    EXPECT_EQ(chunkOfMatch, 3);

    // A near miss that restarts inside itself ("ALALARM REPORT") still matches.
    watcher.Reset();
    int32_t start = 0, end = 0;
    // After "ALA" the second L breaks the match, but the last "AL" can still begin a new one. That
    // partial match is carried into the next Scan, where "ARM REPORT" completes it.
    EXPECT_EQ(watcher.Scan(ZELstring("xxALAL"), start, end), 0);
    EXPECT_EQ(watcher.Scan(ZELstring("ARM REPORT"), start, end), 1);
}

}  // namespace
