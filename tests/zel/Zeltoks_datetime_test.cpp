/*
 * Checks ZELdatetime from digit text through calendar arithmetic to POSIX time, mostly by
 * comparing its 17-digit text (YYYYMMDDhhmmssmmm) with a table of expected results. Values come in
 * by two routes: At demands that Parse accept the digits, while Fields takes them through the
 * constructor with no verdict, for dates too far from today or with fields out of range. The zone
 * is process-wide state, so tests whose results could depend on it hold a TimeZone object, built
 * before the values it should affect and kept until they have been used.
 */
#include "Zeltoks_datetime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Sets TZ for the life of the object and puts the old setting back.
class TimeZone {
public:
    // The old setting is copied into a string before setenv runs, because the pointer from getenv
    // may no longer be valid once the environment changes.
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            saved_ = old;
            hadZone_ = true;
        }
        setenv("TZ", zone, 1);
        // The C library keeps its own parsed copy of the zone, so changing the variable is not
        // enough; tzset makes the new rules take effect for later conversions.
        tzset();
    }
    ~TimeZone() {
        // An empty TZ and an absent one mean different things to the C library, so the flag, not
        // an empty saved_, decides between restoring and removing.
        if (hadZone_) {
            setenv("TZ", saved_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    // A copy would put the old setting back a second time, possibly in the middle of another
    // object's life.
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    std::string saved_;
    bool hadZone_ = false;
};

// POSIX rule text, which needs no installed zone database. The sign is reversed: CET-1 is one hour
// ahead of UTC. Summer time runs from the last Sunday of March (M3.5.0, at the default 02:00) to
// the last Sunday of October at 03:00.
constexpr const char* CentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";
// Here summer time starts in October and ends in April, so it spans the turn of the year and
// January is the summer case.
constexpr const char* EasternAustralia = "AEST-10AEDT,M10.1.0,M4.1.0/3";

// The characters are copied into the returned string before the full expression ends, so the
// result does not depend on how long GetText's own string lives.
std::string Text(const ZELdatetime& value) { return value.GetText().c_str(); }

// The constructor gives no verdict on its digits, so they are parsed a second time to obtain one.
// A refusal is recorded as a failure but the value is still returned and the test goes on. The
// year must lie within a hundred of the current one.
ZELdatetime At(const char* digits) {
    ZELdatetime value(digits);
    EXPECT_TRUE(value.Parse(digits)) << digits;
    return value;
}

// A value set from a digit text whatever its distance from the current year.
ZELdatetime Fields(const char* digits) { return ZELdatetime(digits); }

int CurrentYear() { return ZELdatetime(false).Year(); }

// Pads the year to four digits, so that year 2026 with "0101" gives the eight-digit form
// "20260101".
std::string YearText(int year, const char* rest) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d%s", year, rest);
    return text;
}

}  // namespace

TEST(ZELdatetime, ParseReadsEveryDigitForm) {
    // The table covers the accepted lengths 6, 8, 10, 12, 14, 15 and 17. Length alone picks the
    // layout: twelve digits are a four-digit year down to the minute, not a two-digit year down to
    // the second. Two-digit years up to 29 fall in the 2000s, so "290101" is 2029.
    TimeZone zone("UTC0");
    struct Case {
        const char* digits;
        bool valid;
        const char* canonical;
    };
    const Case cases[] = {
        {"240229", true, "20240229000000000"},
        {"230229", false, "20230229000000000"},
        {"290101", true, "20290101000000000"},
        {"20240101", true, "20240101000000000"},
        {"2403050708", true, "20240305070800000"},
        {"202403050708", true, "20240305070800000"},
        {"20240305070809", true, "20240305070809000"},
        {"240305070809123", true, "20240305070809123"},
        {"20240305070809123", true, "20240305070809123"},
        {"2024010112", false, "20202401011200000"},  // ten digits: YYMMDDhhmm, month 24
        {"20241301", false, "20241301000000000"},
        {"20240001", false, "20240001000000000"},
        {"20240100", false, "20240100000000000"},
        {"20240431", false, "20240431000000000"},
        {"20240101240000", false, "20240101240000000"},
        {"20240101236000", false, "20240101236000000"},
        {"20240101235960", false, "20240101235960000"},
    };
    for (const Case& c : cases) {
        // The value starts as the current time, so an exact match of the text also proves that
        // parts absent from the digits, such as the time in "20240101", are set to zero rather
        // than left over.
        ZELdatetime value(false);
        EXPECT_EQ(value.Parse(c.digits), c.valid) << c.digits;
        EXPECT_EQ(Text(value), c.canonical) << c.digits << ": the fields stay even when invalid";
    }
}

TEST(ZELdatetime, ParseLeavesTheValueAloneForOtherLengthsAndNonDigits) {
    // Two of these, "2024O101" (with a letter O) and "+2024010", have the accepted length of eight
    // and fail on a character. The others have 9, 13, 0 or 18 characters.
    const char* texts[] = {"202401011", "2024010112345", "", "2024O101", "20240101 ", "+2024010",
                           "123456789012345678"};
    for (const char* text : texts) {
        ZELdatetime value = At("20200202");
        EXPECT_FALSE(value.Parse(text)) << '"' << text << '"';
        EXPECT_EQ(Text(value), "20200202000000000") << '"' << text << '"';
    }
    ZELdatetime value = At("20200202");
    EXPECT_FALSE(value.Parse(nullptr));
}

TEST(ZELdatetime, ParseAcceptsYearsWithinAHundredOfTheCurrentOne) {
    // The limits are built from today's year so that the test does not age. Both ends are
    // inclusive: with 2026 as the current year, 1926 and 2126 pass while 1925 and 2127 are
    // refused.
    const int year = CurrentYear();
    struct Case {
        int offset;
        bool valid;
    };
    for (Case c : {Case{-101, false}, Case{-100, true}, Case{100, true}, Case{101, false}}) {
        ZELdatetime value(false);
        EXPECT_EQ(value.Parse(YearText(year + c.offset, "0101").c_str()), c.valid) << c.offset;
    }
    ZELdatetime nineteen(false);
    // The expected verdict is computed because 1930 drops out of the hundred-year window when the
    // current year reaches 2031. The year is stored either way, as the next check requires.
    EXPECT_EQ(nineteen.Parse("300101"), year - 1930 <= 100);
    EXPECT_EQ(nineteen.Year(), 1930) << "two-digit 30 is 1930";
}

TEST(ZELdatetime, FormatsAndNamesTheWeekday) {
    const ZELdatetime value = At("20240305070809");
    EXPECT_STREQ(value.Format().c_str(), "20240305070809Tue");
    EXPECT_STREQ(value.FormatShort().c_str(), "240305070809Tue");
    EXPECT_STREQ(value.GetText().c_str(), "20240305070809000");
    EXPECT_STREQ(At("20050102030405").FormatShort().c_str(), "050102030405Sun");

    const ZELdatetime millennium = At("20000101");
    // Julian days begin at noon, so midnight falls on a half. A half is exact in a double, which
    // allows comparison without a tolerance.
    EXPECT_EQ(millennium.Julian(), 2451544.5);
    struct Case {
        const char* digits;
        int weekday;
        const char* name;
    };
    // Weekdays count from Sunday as 0 to Saturday as 6.
    const Case cases[] = {
        {"20000101", 6, "Sat"}, {"20240229", 4, "Thu"}, {"19700101", 4, "Thu"},
        {"20231231", 0, "Sun"}, {"20240101", 1, "Mon"}, {"20240305", 2, "Tue"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(At(c.digits).DayOfWeek(), c.weekday) << c.digits;
        EXPECT_STREQ(At(c.digits).DayName(), c.name) << c.digits;
    }
}

TEST(ZELdatetime, DaysInMonthFollowsTheGregorianLeapYears) {
    struct Case {
        int month;
        int year;
        int days;
    };
    // 1900 divides by 100 but not by 400 and has 28 days in February; 2000 divides by 400 and has
    // 29. A month outside 1 to 12 yields 0 days instead of an error.
    const Case cases[] = {
        {2, 2024, 29}, {2, 2023, 28}, {2, 1900, 28}, {2, 2000, 29}, {1, 2023, 31},
        {4, 2023, 30}, {12, 2023, 31}, {0, 2023, 0},  {13, 2023, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ZELdatetime::DaysInMonth(c.month, c.year), c.days) << c.month << "/" << c.year;
}

TEST(ZELdatetime, DayByDayAgreesWithTheCivilCalendar) {
    TimeZone zone("UTC0");
    using namespace std::chrono;
    // Each run of 3294 days is a little over nine years and crosses a century year: 1900 and 2100
    // without a leap day, 2000 with one. The plain constructor is used because 1896 lies more than
    // a hundred years back.
    const char* starts[] = {"18960101", "19960101", "20960101"};
    for (const char* start : starts) {
        ZELdatetime value(start);
        for (int i = 0; i < 9 * 366; ++i) {
            // 2440587.5 is the Julian date of midnight on 1 January 1970, the zero day of
            // sys_days. The values stay at midnight, so the difference is a whole number and the
            // cast loses nothing, even for the negative counts before 1970.
            const year_month_day civil{sys_days{days{int64_t(value.Julian() - 2440587.5)}}};
            ASSERT_TRUE(civil.ok());
            ASSERT_EQ(int(civil.year()), value.Year()) << Text(value);
            ASSERT_EQ(unsigned(civil.month()), unsigned(value.Month())) << Text(value);
            ASSERT_EQ(unsigned(civil.day()), unsigned(value.Day())) << Text(value);
            ASSERT_EQ(value.DayOfWeek(), int(weekday{sys_days{civil}}.c_encoding())) << Text(value);
            ASSERT_TRUE(value.AddDays(1));
        }
    }
}

TEST(ZELdatetime, IntervalArithmeticInEveryUnit) {
    TimeZone zone("UTC0");
    struct Case {
        const char* start;
        bool (ZELdatetime::*add)(int64_t);
        int64_t n;
        const char* result;
    };
    // A day that the target month lacks is carried into the next month, not clipped: 31 January
    // 2023 plus one month is "31 February", three days past the 28th, hence 3 March. In 2024 it is
    // 2 March. By the same rule 29 February 2024 plus one year is 1 March 2025.
    const Case cases[] = {
        {"20240229235959999", &ZELdatetime::AddMilliseconds, 1, "20240301000000000"},
        {"20230228235959999", &ZELdatetime::AddMilliseconds, 1, "20230301000000000"},
        {"20240228235959999", &ZELdatetime::AddMilliseconds, 1, "20240229000000000"},
        {"20231231235959999", &ZELdatetime::AddMilliseconds, 1, "20240101000000000"},
        {"20240101000000000", &ZELdatetime::AddMilliseconds, -1, "20231231235959999"},
        {"20240228120000250", &ZELdatetime::AddSeconds, 90, "20240228120130250"},
        {"20240228120000250", &ZELdatetime::AddSeconds, -43201, "20240227235959250"},
        {"20240228120000250", &ZELdatetime::AddMinutes, -61, "20240228105900250"},
        {"20240228120000250", &ZELdatetime::AddHours, 36, "20240301000000250"},
        {"20240228120000250", &ZELdatetime::AddDays, 366, "20250228120000250"},
        {"20240228120000250", &ZELdatetime::AddDays, -59, "20231231120000250"},
        {"20231215000000000", &ZELdatetime::AddMonths, 1, "20240115000000000"},
        {"20240115000000000", &ZELdatetime::AddMonths, -1, "20231215000000000"},
        {"20230131000000000", &ZELdatetime::AddMonths, 1, "20230303000000000"},
        {"20240131000000000", &ZELdatetime::AddMonths, 1, "20240302000000000"},
        {"20240331000000000", &ZELdatetime::AddMonths, -1, "20240302000000000"},
        {"20240430000000000", &ZELdatetime::AddMonths, 14, "20250630000000000"},
        {"20240430000000000", &ZELdatetime::AddMonths, -16, "20221230000000000"},
        {"20241231000000000", &ZELdatetime::AddMonths, 0, "20241231000000000"},
        {"20240229000000000", &ZELdatetime::AddYears, 1, "20250301000000000"},
        {"20240229000000000", &ZELdatetime::AddYears, 4, "20280229000000000"},
        {"20240229000000000", &ZELdatetime::AddYears, -100, "19240229000000000"},
    };
    for (const Case& c : cases) {
        ZELdatetime value = At(c.start);
        EXPECT_TRUE((value.*c.add)(c.n)) << c.start << " " << c.n;
        EXPECT_EQ(Text(value), c.result) << c.start << " " << c.n;
    }
}

TEST(ZELdatetime, ArithmeticBeyondTheYears1To9999IsRefused) {
    struct Case {
        bool (ZELdatetime::*add)(int64_t);
        int64_t n;
    };
    // Adding 8000 years would reach 10024, and taking 2024 away would reach year 0. The counts
    // near the limits of int64_t check that an overflow while scaling or adding is refused too,
    // instead of wrapping round to a plausible date.
    const Case cases[] = {
        {&ZELdatetime::AddYears, 8000},         {&ZELdatetime::AddYears, -2024},
        {&ZELdatetime::AddDays, -800000},       {&ZELdatetime::AddMilliseconds, INT64_MAX},
        {&ZELdatetime::AddSeconds, INT64_MIN},  {&ZELdatetime::AddMonths, INT64_MIN},
        {&ZELdatetime::AddHours, INT64_MAX / 2},
    };
    for (const Case& c : cases) {
        ZELdatetime value = At("20240229123456789");
        EXPECT_FALSE((value.*c.add)(c.n)) << c.n;
        EXPECT_EQ(Text(value), "20240229123456789") << c.n;
    }
    ZELdatetime value = At("20240229");
    // Year 1 itself is still allowed: 2024 - 2023 = 1.
    EXPECT_TRUE(value.AddYears(-2023));
    EXPECT_EQ(value.Year(), 1);
}

TEST(ZELdatetime, AdvanceAndRegressOnceByAnIntervalText) {
    TimeZone zone("UTC0");
    struct Case {
        const char* interval;
        bool accepted;
        const char* advanced;
        const char* regressed;
    };
    // The 250 milliseconds show that no unit disturbs the part below a second.
    const char* start = "20240229120000250";
    // An interval is a count followed by a unit in either case. "MO" means months, but "2MONTHS"
    // is read as two minutes, and "1CAL" moves one month. A missing count is zero, which is
    // accepted and moves nothing, and the tail of "1D5" is ignored. "2147483647D" is refused,
    // since it would leave the years 1 to 9999, while the same count of seconds is about 68 years
    // and fits.
    const Case cases[] = {
        {"10S", true, "20240229120010250", "20240229115950250"},
        {"2MO", true, "20240429120000250", "20231229120000250"},
        {"2MONTHS", true, "20240229120200250", "20240229115800250"},
        {"3H", true, "20240229150000250", "20240229090000250"},
        {"1D", true, "20240301120000250", "20240228120000250"},
        {"1W", true, "20240307120000250", "20240222120000250"},
        {"1Y", true, "20250301120000250", "20230301120000250"},
        {"1CAL", true, "20240329120000250", "20240129120000250"},
        {"1d", true, "20240301120000250", "20240228120000250"},
        {"1D5", true, "20240301120000250", "20240228120000250"},
        {"2147483647S", true, "20920318151407250", "19560211084553250"},
        {"0D", true, start, start},
        {"D", true, start, start},
        {"5X", false, start, start},
        {"", false, start, start},
        {" 1D", false, start, start},
        {"1 D", false, start, start},
        {"99999999999D", false, start, start},
        {"2147483647D", false, start, start},
    };
    for (const Case& c : cases) {
        ZELdatetime forward = At(start);
        ZELdatetime backward = At(start);
        EXPECT_EQ(forward.Advance(c.interval, true), c.accepted) << '"' << c.interval << '"';
        EXPECT_EQ(backward.Regress(c.interval, true), c.accepted) << '"' << c.interval << '"';
        EXPECT_EQ(Text(forward), c.advanced) << '"' << c.interval << '"';
        EXPECT_EQ(Text(backward), c.regressed) << '"' << c.interval << '"';
    }
}

TEST(ZELdatetime, AdvanceFromYesterdayPassesNow) {
    ZELdatetime yesterday(false);
    // The extra hour keeps the series away from the current moment while the test runs: the values
    // lie 25 hours and 1 hour ago and 23 hours ahead.
    ASSERT_TRUE(yesterday.AddHours(-1));
    ASSERT_TRUE(yesterday.AddDays(-1));
    ZELdatetime today(yesterday);
    ZELdatetime tomorrow(yesterday);
    ASSERT_TRUE(today.AddDays(1));
    ASSERT_TRUE(tomorrow.AddDays(2));

    ZELdatetime repeated(yesterday);
    // With false the step repeats until the value has passed the current time, here two steps.
    // With true it is taken once, wherever that lands.
    EXPECT_TRUE(repeated.Advance("1D", false));
    EXPECT_EQ(Text(repeated), Text(tomorrow));
    ZELdatetime single(yesterday);
    EXPECT_TRUE(single.Advance("1D", true));
    EXPECT_EQ(Text(single), Text(today));

    ZELdatetime back(tomorrow);
    ASSERT_TRUE(back.AddDays(1));
    EXPECT_TRUE(back.Regress("1D", false));
    EXPECT_EQ(Text(back), Text(today)) << "the first day before now";
}

TEST(ZELdatetime, RepeatedStepsGiveWhatOneStepAfterAnotherGives) {
    TimeZone zone("UTC0");
    struct Case {
        const char* start;
        const char* interval;
        const char* reference;
    };
    // Month steps depend on the path: from 31 January 2024 they go to 2 March and then 2 April,
    // whereas two months added at once give 31 March. A shortcut that multiplies the interval must
    // reproduce the stepped result. The last case starts beyond its reference and still moves one
    // day, to 2 January 2030.
    const Case cases[] = {
        {"20240101000000000", "13S", "20240101061234567"},
        {"20240101000000000", "25H", "20260101000000000"},
        {"20240101000000000", "1W", "20260101000000000"},
        {"20240131000000000", "1MO", "20300101000000000"},
        {"20240131000000000", "6MO", "20500101000000000"},
        {"20240131000000000", "7MO", "20500101000000000"},
        {"20240330000000000", "1MO", "20700101000000000"},
        {"20240229000000000", "1Y", "20310101000000000"},
        {"20240229000000000", "4Y", "21200101000000000"},
        {"20240229000000000", "400Y", "29000101000000000"},
        {"20240229000000000", "48MO", "21200101000000000"},
        {"20300101000000000", "1D", "20240101000000000"},
    };
    for (const Case& c : cases) {
        const ZELdatetime reference = Fields(c.reference);
        ZELdatetime expected = At(c.start);
        ZELdatetime stepped = At(c.start);
        ASSERT_TRUE(stepped.Advance(c.interval, true));
        // Here stepped runs one step ahead of expected. The loop ends at the first value strictly
        // later than the reference, so landing exactly on it means one more step.
        do {
            expected = stepped;
            ASSERT_TRUE(stepped.Advance(c.interval, true));
        } while (!reference.Less(expected));
        ZELdatetime value = At(c.start);
        EXPECT_TRUE(value.Advance(c.interval, false, reference)) << c.start << " " << c.interval;
        EXPECT_EQ(Text(value), Text(expected)) << c.start << " " << c.interval;

        // Backwards from the result, down to the first value before the start.
        const ZELdatetime start = At(c.start);
        // Going back need not retrace the way forward. From 31 January 2024 by months the value
        // has settled on day 2, so it passes 2 February and stops at 2 January.
        ZELdatetime expectedBack = value;
        do {
            ASSERT_TRUE(expectedBack.Regress(c.interval, true));
        } while (!expectedBack.Less(start));
        ZELdatetime back = value;
        EXPECT_TRUE(back.Regress(c.interval, false, start)) << c.start << " " << c.interval;
        EXPECT_EQ(Text(back), Text(expectedBack)) << c.start << " " << c.interval;
    }
}

TEST(ZELdatetime, AdvanceBySecondsOverNinetyYearsLandsOnTheFirstStepPastTheReference) {
    TimeZone zone("UTC0");
    const ZELdatetime start = Fields("19300101000000500");
    const ZELdatetime reference = Fields("20260615123456789");
    // The reference is more than 434 million steps of seven seconds away, so the answer has to be
    // computed rather than reached step by step.
    ZELdatetime value = start;
    ASSERT_TRUE(value.Advance("7S", false, reference));
    EXPECT_TRUE(reference.Less(value));
    // One step earlier must not be past the reference, which proves that value is the first that
    // is. The remainder of 0 and the kept 500 milliseconds prove that it lies on the series from
    // the start.
    ZELdatetime previous = value;
    ASSERT_TRUE(previous.AddSeconds(-7));
    EXPECT_FALSE(reference.Less(previous));
    EXPECT_EQ((value.Epoch() - start.Epoch()) % 7, 0);
    EXPECT_EQ(value.Millisecond(), 500);
}

// Parse keeps fields out of range; stepping towards such a reference counts
// it carried into range and takes many steps at once, as for any other.
TEST(ZELdatetime, SteppingTowardsAReferenceWithFieldsOutOfRange) {
    TimeZone zone("UTC0");
    struct Case {
        const char* start;
        const char* interval;
        int direction;
        const char* reference;
        const char* expected;
    };
    const Case cases[] = {
        // Month 99 of 2000 is March 2008.
        {"20100101000000", "1S", -1, "20009901000000", "20080229235959000"},
        {"19900101000000", "1S", +1, "20009901000000", "20080301000001000"},
        // Day 40 of January is 9 February; hour 30 is 6 o'clock the next day.
        {"20200101000000", "1H", +1, "20200140300000", "20200210070000000"},
        {"20300101000000", "1MO", -1, "20251399000000", "20260401000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + c.reference);
        ZELdatetime value = Fields(c.start);
        // The constructor keeps such fields as they are. In the last case, month 13, day 99 of
        // 2025 is day 99 counted from 1 January 2026: 99 - 90 = 9 April. The first monthly step
        // before that is 1 April.
        const ZELdatetime reference = Fields(c.reference);
        const bool moved = c.direction > 0 ? value.Advance(c.interval, false, reference)
                                           : value.Regress(c.interval, false, reference);
        EXPECT_TRUE(moved);
        EXPECT_EQ(Text(value), c.expected);
    }
    // A reference whose year cannot be carried into range is refused.
    ZELdatetime value = Fields("20100101000000");
    EXPECT_FALSE(value.Advance("1D", false, Fields("00000001000000")));
    EXPECT_EQ(Text(value), "20100101000000000");
}

TEST(ZELdatetime, PosixTimeFollowsTheDaylightSavingOfTheDateItself) {
    struct Case {
        const char* zone;
        const char* digits;
        time_t epoch;
    };
    // Each zone has a January and a July date, so in whatever season the test runs, one of them
    // has the other offset from today's. Using the current offset for all dates would be an hour
    // out.
    const Case cases[] = {
        {CentralEurope, "20240701120000", 1719828000},     // summer, UTC+2
        {CentralEurope, "20240115120000", 1705316400},     // winter, UTC+1
        {EasternAustralia, "20240115120000", 1705280400},  // summer, UTC+11
        {EasternAustralia, "20240701120000", 1719799200},  // winter, UTC+10
    };
    for (const Case& c : cases) {
        TimeZone zone(c.zone);
        const ZELdatetime value = At(c.digits);
        EXPECT_EQ(value.Epoch(), c.epoch) << c.zone << " " << c.digits;
        EXPECT_EQ(value.MakeTime(), c.epoch) << c.zone << " " << c.digits;
        // The way back from a time_t must give the same local digits, with the milliseconds zero
        // because a time_t holds whole seconds.
        const ZELdatetime back(c.epoch);
        EXPECT_EQ(Text(back), std::string(c.digits) + "000") << c.zone << " " << c.digits;
        EXPECT_EQ(back.Epoch(), c.epoch);
    }
}

TEST(ZELdatetime, NowIsTheWallClockInLocalTimeOrUtc) {
    {
        TimeZone zone(CentralEurope);
        const time_t before = std::time(nullptr);
        const ZELdatetime local(false);
        const time_t after = std::time(nullptr);
        // time() reads a coarse clock that may lag the precise one by a tick,
        // so a second boundary between the readings is allowed for.
        EXPECT_GE(local.Epoch(), before);
        EXPECT_LE(local.Epoch(), after + 1);
    }
    {
        // Epoch reads the fields as local time. A value holding UTC fields therefore yields the
        // true instant only while the local zone is UTC.
        TimeZone zone("UTC0");
        const time_t before = std::time(nullptr);
        const ZELdatetime utc(true);
        const time_t after = std::time(nullptr);
        EXPECT_GE(utc.Epoch(), before);
        EXPECT_LE(utc.Epoch(), after + 1);
    }
}

TEST(ZELdatetime, ComparesByTheCanonicalText) {
    const ZELdatetime early = At("20240101000000000");
    const ZELdatetime late = At("20240101000000001");
    EXPECT_TRUE(early.Less(late));
    EXPECT_FALSE(late.Less(early));
    EXPECT_TRUE(early.Differs(late));
    // The fifteen-digit form with a two-digit year becomes the same canonical text, so it is
    // neither less than nor different from the seventeen-digit one.
    const ZELdatetime same = At("240101000000000");
    EXPECT_FALSE(early.Less(same));
    EXPECT_FALSE(early.Differs(same));
}
