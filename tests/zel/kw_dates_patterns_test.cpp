// Date keywords, text patterns by handle and the computed jumps, as keyword
// calls run on the virtual machine.
#include "zel_codes.h"
#include "kw_script.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

using kw::I;
using kw::Result;
using kw::S;

// The tests of this file read dates in UTC.
class UtcZone {
public:
    // The old value is copied before setenv runs, because the pointer from getenv may not survive
    // a change of the environment. tzset makes the C library take up the new zone at once.
    UtcZone() {
        const char* old = std::getenv("TZ");
        if (old != nullptr) saved_ = old;
        hadZone_ = old != nullptr;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    // Puts the variable back as it was found, so tests that run later in the process see the zone
    // they started with.
    ~UtcZone() {
        if (hadZone_)
            ::setenv("TZ", saved_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::string saved_;
    // Tells a TZ that was not set from one set to an empty text; the first has to be removed
    // again, not restored as empty.
    bool hadZone_ = false;
};

// One row of the date table: the keyword, its arguments, the text it must return and the last
// error code, 0 when none is raised.
struct DateCase {
    const char* name;
    int32_t opcode;
    std::vector<kw::Arg> args;
    std::string expected;
    int32_t error;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const DateCase& c, std::ostream* out) { *out << c.name; }

// The third argument makes ADVANCE move by one interval and stop. Without it the keyword keeps
// going until it is past the present, which would make fixed expected dates impossible.
const std::vector<kw::Arg> Advance(const std::string& date, const std::string& interval) {
    return {S(date), S(interval), S("")};
}

// Results are 14 digits and the weekday, and that 17-character form is accepted as input too. M
// means minutes and MO months, in either case of letters. A month step keeps the day number and
// lets it run over: January 31 plus one month is February 31, which in 2024 is March 2. A bad date
// (519) or interval (505) returns the date text unchanged, without a weekday.
const DateCase kDates[] = {
    {"advance a second", OP_ADVANCE, Advance("20240131120000", "1S"), "20240131120001Wed", 0},
    {"advance minutes", OP_ADVANCE, Advance("20240131120000", "2M"), "20240131120200Wed", 0},
    {"advance hours", OP_ADVANCE, Advance("20240131120000", "3h"), "20240131150000Wed", 0},
    {"advance a day", OP_ADVANCE, Advance("20240131120000", "1D"), "20240201120000Thu", 0},
    {"advance a week", OP_ADVANCE, Advance("20240131120000", "1W"), "20240207120000Wed", 0},
    {"advance a month", OP_ADVANCE, Advance("20240131120000", "1MO"), "20240302120000Sat", 0},
    {"advance a year", OP_ADVANCE, Advance("20240131120000", "1Y"), "20250131120000Fri", 0},
    {"advance the script form", OP_ADVANCE, Advance("20240131120000Wed", "1D"), "20240201120000Thu", 0},
    {"advance an invalid date", OP_ADVANCE, Advance("20241332", "1D"), "20241332", 519},
    {"advance by a bad interval", OP_ADVANCE, Advance("20240131120000", "1Q"), "20240131120000", 505},
    {"regress a second", OP_REGRESS, {S("20240131120000"), S("1S")}, "20240131115959Wed", 0},
    {"regress a minute", OP_REGRESS, {S("20240131120000"), S("1M")}, "20240131115900Wed", 0},
    {"regress an hour", OP_REGRESS, {S("20240131120000"), S("1H")}, "20240131110000Wed", 0},
    {"regress a day", OP_REGRESS, {S("20240131120000"), S("1D")}, "20240130120000Tue", 0},
    {"regress a week", OP_REGRESS, {S("20240131120000"), S("1W")}, "20240124120000Wed", 0},
    {"regress a month", OP_REGRESS, {S("20240131120000"), S("1MO")}, "20231231120000Sun", 0},
    {"regress a year", OP_REGRESS, {S("20240131120000"), S("1Y")}, "20230131120000Tue", 0},
    {"regress an invalid date", OP_REGRESS, {S("2024"), S("1Y")}, "2024", 519},
    {"EPOCHTOSTR", OP_EPOCHTOSTR, {I(86400)}, "19700102000000Fri", 0},
};

class ZELrtengDateKeywords : public ::testing::TestWithParam<DateCase> {};

TEST_P(ZELrtengDateKeywords, MoveByTheirUnits) {
    // Has to exist before the script runs, since the conversions depend on the zone.
    UtcZone utc;
    const DateCase& c = GetParam();
    ZelTestHost host;
    kw::Script script;
    script.Call(c.opcode, c.args, c.opcode == OP_ADVANCE, Result::String);
    const kw::Outcome outcome = script.Run(host);
    EXPECT_TRUE(outcome.Balanced());
    EXPECT_EQ(outcome["result"], c.expected);
    EXPECT_EQ(outcome.lastError, c.error);
}

INSTANTIATE_TEST_SUITE_P(Table, ZELrtengDateKeywords, ::testing::ValuesIn(kDates));

TEST(ZELrtengDates, AdvanceWithoutSingleLandsJustAfterNow) {
    // Starts in the year 2000 with steps of a day, so the result must be the first midnight after
    // the present.
    UtcZone utc;
    ZelTestHost host;
    kw::Script script;
    script.Call(OP_ADVANCE, {S("20000101000000"), S("1D")}, true, Result::String);
    // Read before the run, so the result can be compared with a moment that is certainly not later
    // than the keyword's own clock.
    const std::time_t before = std::time(nullptr);
    const kw::Outcome outcome = script.Run(host);
    ASSERT_EQ(outcome["result"].size(), 17u);
    // Zeroed because strptime fills just the fields its format names.
    std::tm fields{};
    ::strptime(outcome["result"].substr(0, 14).c_str(), "%Y%m%d%H%M%S", &fields);
    // timegm reads the fields as UTC, whatever the zone.
    const std::time_t result = ::timegm(&fields);
    EXPECT_GT(result, before);
    // One whole step is the furthest the result can lie ahead; the 5 seconds allow for the time
    // between reading the clock and running the keyword.
    EXPECT_LE(result, before + 86400 + 5);
}

TEST(ZELrtengDates, DaysEpochsAndHistory) {
    UtcZone utc;
    ZelTestHost host;
    kw::Script script;
    // The start value -5 is no weekday, so a variable that a keyword left alone can be recognised:
    // badDay must still hold it after the invalid date.
    const int32_t day = script.IntVar("day", -5);
    const int32_t badDay = script.IntVar("badDay", -5);
    const int32_t now = script.StrVar("now");
    const int32_t today = script.IntVar("today", -5);
    // January 31, 2024 is a Wednesday, day 3 when Sunday is 0. The next call uses February 30,
    // which has the right form but does not exist.
    script.Call(OP_GETDAY, {S("20240131120000"), kw::Ref(day)}, true, Result::String, "name");
    script.Call(OP_GETDAY, {S("20240230"), kw::Ref(badDay)}, true, Result::String, "badName");
    script.Call(OP_GETDAY, {}, true, Result::String, "todayName");
    script.Call(OP_STRTOEPOCH, {S("19700102000000")}, false, Result::Integer, "epoch");
    // An unreadable date gives -1 here without raising a code, and INHISTORY below answers it with
    // 0, the same as for a future date.
    script.Call(OP_STRTOEPOCH, {S("junk")}, false, Result::Integer, "badEpoch");
    script.Call(OP_INHISTORY, {S("20000101000000")}, false, Result::Integer, "past");
    script.Call(OP_INHISTORY, {S("20990101000000")}, false, Result::Integer, "future");
    script.Call(OP_INHISTORY, {S("junk")}, false, Result::Integer, "junk");
    script.Call(OP_GETDATE, {kw::Ref(now), kw::Ref(today)}, true);
    // The argument is an offset in milliseconds: 86400000 is one day ahead.
    script.Call(OP_GETDATETIME, {I(86400000)}, true, Result::String, "tomorrow");
    script.Call(OP_GETEPOCH, {}, false, Result::Integer, "nowEpoch");
    const std::time_t clock = std::time(nullptr);
    const kw::Outcome outcome = script.Run(host);
    EXPECT_TRUE(outcome.Balanced());
    EXPECT_EQ(outcome["name"], "Wed");
    EXPECT_EQ(outcome["day"], "3");
    EXPECT_EQ(outcome["badName"], "");
    EXPECT_EQ(outcome["badDay"], "-5");
    EXPECT_EQ(outcome["epoch"], "86400");
    EXPECT_EQ(outcome["badEpoch"], "-1");
    EXPECT_EQ(outcome["past"], "-1");
    EXPECT_EQ(outcome["future"], "0");
    EXPECT_EQ(outcome["junk"], "0");
    EXPECT_EQ(outcome.errors, std::vector<int32_t>{ZELerror::BadDateTime}) << "only the invalid GETDAY raises";

    const std::string date = outcome["now"];
    ASSERT_EQ(date.size(), 17u);
    static const char* names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    // The weekday number from GETDATE has to agree with the name at the end of the text it
    // returned, both being read by one call.
    EXPECT_EQ(date.substr(14), names[outcome.Int("today")]);
    // GETDAY read the clock before GETDATE did: midnight may lie between.
    const int32_t weekday = outcome.Int("today");
    // Adding 6 modulo 7 steps back one day without going negative: Sunday, 0, becomes 6, Saturday.
    EXPECT_TRUE(outcome["todayName"] == names[weekday] || outcome["todayName"] == names[(weekday + 6) % 7])
        << outcome["todayName"];
    EXPECT_NEAR(double(outcome.Int("nowEpoch")), double(clock), 5.0);
    ASSERT_EQ(outcome["tomorrow"].size(), 17u);
    // The day after the clock read before the run, or after the run (the
    // run may pass midnight).
    auto dayAfter = [](std::time_t t) {
        std::tm fields{};
        // In UTC a day is 86400 seconds, with no summer time to shift it, so adding them lands on
        // the next date.
        const std::time_t next = t + 86400;
        ::gmtime_r(&next, &fields);
        char text[16];
        std::strftime(text, sizeof text, "%Y%m%d", &fields);
        return std::string(text);
    };
    const std::string tomorrow = outcome["tomorrow"].substr(0, 8);
    EXPECT_TRUE(tomorrow == dayAfter(clock) || tomorrow == dayAfter(std::time(nullptr))) << tomorrow;
}

// ---------------------------------------------------------------- patterns

class LevelHost : public ZelTestHost {
public:
    // Records what the keywords tell the host in place of acting on it, so a test can check the
    // order of the calls and the values of each.
    void SetPatternLevel(int32_t level, bool caseFlag) override {
        told.push_back({level, caseFlag});
    }
    std::vector<std::pair<int32_t, bool>> told;
};

TEST(ZELrtengPatterns, MatchSpansTwoCallsAndCountsFromCreation) {
    ZelTestHost host;
    kw::Script script;
    // The handle variable is filled by PTTRNCREATE at run time, so later calls read it when they
    // run and not when the script is put together. The -7 below is a value neither position can
    // take.
    const int32_t handle = script.IntVar("handle");
    const int32_t end = script.IntVar("end", -7);
    const int32_t start = script.IntVar("start", -7);
    // The texts are numbered from 1 in the order given, so a match of "ERROR" returns 2.
    script.Call(OP_PTTRNCREATE, {S("OK"), S("ERROR")}, true, Result::None, "", handle);
    script.Call(OP_PTTRNMATCH, {kw::IVal(handle), S("xxERR"), kw::Ref(end), kw::Ref(start)}, true,
                Result::Integer, "first");
    script.Call(OP_PTTRNMATCH, {kw::IVal(handle), S("ORyy"), kw::Ref(end), kw::Ref(start)}, true,
                Result::Integer, "second");
    const kw::Outcome outcome = script.Run(host);
    EXPECT_TRUE(outcome.Balanced());
    EXPECT_EQ(outcome["handle"], "1");
    // The first data ends within "ERROR": no match yet, but the handle remembers the part already
    // seen.
    EXPECT_EQ(outcome["first"], "0");
    EXPECT_EQ(outcome["second"], "2");
    // In "ORyy" the final R is byte 2. The start counts over both calls, and in "xxERRORyy" the E
    // is byte 3.
    EXPECT_EQ(outcome["end"], "2") << "the byte that completed it, in this data";
    EXPECT_EQ(outcome["start"], "3") << "counted over every byte fed since creation";
    EXPECT_TRUE(outcome.errors.empty());
}

TEST(ZELrtengPatterns, ArrayMatchResetsAndRefusesFreeHandles) {
    ZelTestHost host;
    kw::Script script;
    const int32_t handle = script.IntVar("handle");
    const int32_t end = script.IntVar("end");
    // The first element is filled to its full 255 characters, so "xyOK" follows directly and the K
    // is character 255 + 4 = 259 of the joined text.
    const int32_t array = script.StrArray("a", 2, {std::string(255, '-'), "xyOK"});
    script.Call(OP_PTTRNCREATE, {S("OK")}, true, Result::None, "", handle);
    // Leaves a half match in the handle, which the array match below has to drop before it begins.
    script.Call(OP_PTTRNMATCH, {kw::IVal(handle), S("O")}, true, Result::Integer, "half");
    script.Call(OP_STRARRPMATCH, {kw::IVal(handle), kw::Ref(array), kw::Ref(end)}, true, Result::Integer,
                "whole");
    script.Call(OP_STRARRPMATCH, {I(7), kw::Ref(array), kw::Ref(end)}, true, Result::Integer, "free");
    script.Call(OP_PTTRNMATCH, {I(0), S("OK"), kw::Ref(end)}, true, Result::Integer, "zero");
    // Handle 7 is in range but free, which is accepted, whereas 201 lies past the 200 possible
    // handles and is an error.
    script.Call(OP_PTTRNDESTROY, {I(7)}, false);
    script.Call(OP_PTTRNDESTROY, {I(201)}, false);
    script.Call(OP_PTTRNDESTROY, {kw::IVal(handle)}, false);
    script.Call(OP_PTTRNMATCH, {kw::IVal(handle), S("OK")}, true, Result::Integer, "destroyed");
    const kw::Outcome outcome = script.Run(host);
    EXPECT_TRUE(outcome.Balanced());
    EXPECT_EQ(outcome["half"], "0");
    EXPECT_EQ(outcome["whole"], "1");
    EXPECT_EQ(outcome["end"], "259") << "from the start of the array's text, the half match forgotten";
    EXPECT_EQ(outcome["free"], "0");
    EXPECT_EQ(outcome["zero"], "0");
    EXPECT_EQ(outcome["destroyed"], "0");
    // The four come from the array match on free handle 7, the match on handle 0, the destroy of
    // 201 and the match on the handle just destroyed.
    EXPECT_EQ(outcome.errors, (std::vector<int32_t>{ZELerror::BadPatternHandle, ZELerror::BadPatternHandle, ZELerror::BadPatternHandle, ZELerror::BadPatternHandle}))
        << "a free handle in range may be destroyed";
}

TEST(ZELrtengPatterns, TwoHundredHandlesAtMost) {
    ZelTestHost host;
    kw::Script script;
    // Handles are given out from 1, so h0 holds 1 and h199 holds 200. The last round, h200, is the
    // 201st request and has to fail with 0.
    for (int i = 0; i < 201; ++i)
        script.Call(OP_PTTRNCREATE, {S("p" + std::to_string(i))}, true, Result::Integer, "h" + std::to_string(i));
    script.Call(OP_PTTRNDESTROYALL, {}, false);
    script.Call(OP_PTTRNCREATE, {S("again")}, true, Result::Integer, "again");
    const kw::Outcome outcome = script.Run(host);
    EXPECT_TRUE(outcome.Balanced());
    EXPECT_EQ(outcome["h0"], "1");
    EXPECT_EQ(outcome["h199"], "200");
    EXPECT_EQ(outcome["h200"], "0");
    EXPECT_EQ(outcome.errors, std::vector<int32_t>{ZELerror::TooManyPatterns});
    // Destroying them all frees the numbers as well, so counting starts at 1 again.
    EXPECT_EQ(outcome["again"], "1");
}

TEST(ZELrtengPatterns, LevelsAndCase) {
    // Level and case setting stay in force for the calls after them, so the order of this script
    // matters. Level 1 reads a star as a wildcard; at level 0 it is an ordinary character.
    LevelHost host;
    kw::Script script;
    script.Call(OP_PTTRNLEVEL, {I(1)}, true);
    script.Call(OP_PTTRNCREATE, {S("*x")}, true, Result::Integer, "leadingStar");
    script.Call(OP_PTTRNCREATE, {S("a*c")}, true, Result::Integer, "wild");
    script.Call(OP_PTTRNMATCH, {I(1), S("zzabbbc")}, true, Result::Integer, "wildMatch");
    // Level 2 is refused and level 1 stays. The next call is refused as well, but its negative
    // level falls back to 0 and its second argument still switches off case.
    script.Call(OP_PTTRNLEVEL, {I(2)}, true);
    script.Call(OP_PTTRNLEVEL, {I(-1), I(0)}, true);
    script.Call(OP_STRPOS, {S("B"), S("abc")}, true, Result::Integer, "caseBlind");
    script.Call(OP_PTTRNCREATE, {S("a*c")}, true, Result::Integer, "plain");
    // With the star taken literally and case ignored, "A*C" matches "a*c".
    script.Call(OP_PTTRNMATCH, {I(2), S("A*C")}, true, Result::Integer, "plainMatch");
    const kw::Outcome outcome = script.Run(host);
    EXPECT_TRUE(outcome.Balanced());
    EXPECT_EQ(outcome["leadingStar"], "0") << "a level-1 text may not start with *";
    EXPECT_EQ(outcome["wild"], "1") << "the refused pattern used no handle";
    EXPECT_EQ(outcome["wildMatch"], "1");
    EXPECT_EQ(outcome["caseBlind"], "2");
    EXPECT_EQ(outcome["plain"], "2");
    EXPECT_EQ(outcome["plainMatch"], "1") << "level 0 and case-blind";
    EXPECT_EQ(outcome.errors, (std::vector<int32_t>{ZELerror::BadPattern, ZELerror::BadPatternLevel, ZELerror::BadPatternLevel}));
    // The host is told after each of the three calls, refused or not, and hears the setting then
    // in force: level 1 again after the refused 2, level 0 without case after the -1.
    EXPECT_EQ(host.told, (std::vector<std::pair<int32_t, bool>>{{1, true}, {1, true}, {0, false}}));
}

// ---------------------------------------------------------------- computed jumps

TEST(ZELrtengComputedJumps, GotoAndGosubByName) {
    ZelTestHost host;
    kw::Script script;
    ZelAssembler& a = script.a;
    // The labels get their names before they are bound to a place, so code can be assembled that
    // jumps forward to them by name.
    auto there = a.NewLabel(), sub = a.NewLabel(), done = a.NewLabel();
    a.AddLabel("SUB", sub, 'R');
    a.AddLabel("THERE", there);
    // Written in other letter case than the registered THERE, as "sub" is for SUB, to check that
    // names are found regardless of case.
    script.PushText("There");
    a.Op(OP_DGOTO, {1});
    script.KeepText("goto", "fell through");
    a.Bind(there);
    script.KeepText("goto", "jumped");
    script.PushText("sub");
    a.Op(OP_DGOSUB, {1});
    script.KeepText("gosub", "returned");
    // Steps over the subroutine, which would otherwise be entered a second time by running on into
    // it, with no return address for its RTS.
    a.Jump(OP_JMPi, done);
    a.Bind(sub);
    script.KeepText("inside", "yes");
    a.Op(OP_RTS);
    a.Bind(done);
    script.PushText("nowhere");
    // A name that is not registered raises BadLabel and the script goes on with the next
    // instruction.
    a.Op(OP_DGOTO, {1});
    script.KeepText("unknown", "went on");
    const kw::Outcome outcome = script.Run(host);
    // Holds for the unknown name too: its text must be off the stack although no jump took place.
    EXPECT_TRUE(outcome.Balanced());
    EXPECT_EQ(outcome["unknown"], "went on");
    EXPECT_EQ(outcome["goto"], "jumped");
    EXPECT_EQ(outcome["inside"], "yes");
    EXPECT_EQ(outcome["gosub"], "returned");
    EXPECT_EQ(outcome.errors, std::vector<int32_t>{ZELerror::BadLabel});
}

}  // namespace
