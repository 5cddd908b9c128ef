// ZELdatetime: the script date-time value.
//
// Scripts write dates as digit texts (YYYYMMDDhhmmss and a weekday name) and
// schedule, wait and compare with them. A ZELdatetime holds the calendar
// fields of one moment, to the millisecond, and the values derived from them:
// the Julian day number of the date at midnight, the POSIX time of the fields
// read as local time, and the canonical text "YYYYMMDDhhmmssmmm". Every change
// recomputes the derived values in that order. Values compare by their
// canonical text, which orders them chronologically for years 1000 to 9999.
//
// Arithmetic works on the fields, not on POSIX time: adding a day adds 24
// hours of clock time whatever the daylight-saving rules do, and adding a
// month keeps the day number, so 31 January plus one month is 3 March (2 March
// in a leap year). An addition that would take the date outside the years 1
// to 9999 is refused and leaves the value unchanged.
//
// The current time is read from the wall clock: this value says what date and
// time it is, it never measures a wait.
#pragma once

#include "Zelcomon_string.h"

#include <cstdint>
#include <ctime>

class ZELdatetime {
public:
    static constexpr int MinYear = 1;
    static constexpr int MaxYear = 9999;

    // The current time, in UTC or local time.
    explicit ZELdatetime(bool utc);
    // The local time of a POSIX time (FromTimeT).
    explicit ZELdatetime(time_t t);
    // The value of a digit text (Parse); ask Parse itself whether it is valid.
    explicit ZELdatetime(const char* digits);
    ZELdatetime(const ZELdatetime&) = default;
    ZELdatetime& operator=(const ZELdatetime&) = default;

    // The system clock to the millisecond, in UTC (true) or local time (false).
    void SetNow(bool utc);
    // The local calendar fields of t, millisecond 0; the POSIX time stays t.
    // A t the C library cannot convert leaves the value unchanged.
    void FromTimeT(time_t t);
    // Sets the value from a digit text of 6, 8, 10, 12, 14, 15 or 17 digits
    // (YYMMDD, YYYYMMDD, YYMMDDhhmm, YYYYMMDDhhmm, YYYYMMDDhhmmss, YYMMDDhhmmss
    // with milliseconds, YYYYMMDDhhmmss with milliseconds); a two-digit year
    // below 30 is 20YY, else 19YY. True when the fields form a real date and
    // time within 100 years of the current local year. Fields out of range
    // are kept all the same; a text of another length or with a character
    // that is not a digit leaves the value unchanged.
    bool Parse(const char* digits);
    // The POSIX time of the fields read as local time; the C library decides
    // whether daylight saving is in force at that moment.
    time_t MakeTime() const;

    // The canonical 17 digits YYYYMMDDhhmmssmmm.
    ZELstring GetText() const;
    // YYYYMMDDhhmmss and the weekday name: the form scripts see.
    ZELstring Format() const;
    // The same with a two-digit year.
    ZELstring FormatShort() const;
    // "Sun" to "Sat".
    const char* DayName() const;
    // 0 (Sunday) to 6 (Saturday).
    int DayOfWeek() const;

    // Interval arithmetic; false (value unchanged) when the result would lie
    // outside the years 1 to 9999.
    bool AddMilliseconds(int64_t n);
    bool AddSeconds(int64_t n);
    bool AddMinutes(int64_t n);
    bool AddHours(int64_t n);
    bool AddDays(int64_t n);
    bool AddMonths(int64_t n);
    bool AddYears(int64_t n);

    // Adds an interval text: a count (the leading digits, none meaning 0) and
    // a unit word: MO or a word starting with C for months, else by its first
    // letter S, M, H, D, W (7 days) or Y. With single the result is the value
    // plus the interval; without, the first of value + k x interval (k >= 1)
    // that lies strictly after the reference, by default the current local
    // time. A reference with fields out of range is first carried into range
    // (month 13 is January of the next year, hour 24 the next day's
    // midnight). A count of 0 leaves the value as it is. False, value unchanged,
    // for a unit it does not know, a count beyond 2^31 - 1, or a result
    // outside the years 1 to 9999.
    bool Advance(const char* interval, bool single);
    bool Advance(const char* interval, bool single, const ZELdatetime& reference);
    // The same backwards: without single, the first result strictly before the reference.
    bool Regress(const char* interval, bool single);
    bool Regress(const char* interval, bool single, const ZELdatetime& reference);

    bool Less(const ZELdatetime& other) const;
    bool Differs(const ZELdatetime& other) const;

    // 28 to 31 days for the months 1 to 12 (Gregorian leap years); 0 for any other month.
    static int DaysInMonth(int month, int year);
    // The Julian day number of a date at midnight (it ends in .5). A month of
    // 0 is December of the year before.
    static double JulianDay(int year, int month, int day);

    int Year() const { return year_; }
    int Month() const { return month_; }
    int Day() const { return day_; }
    int Hour() const { return hour_; }
    int Minute() const { return minute_; }
    int Second() const { return second_; }
    int Millisecond() const { return millisecond_; }
    double Julian() const { return julian_; }
    time_t Epoch() const { return epoch_; }

private:
    // A count of units of fixed length (unitMs) or of calendar months (unitMonths).
    struct Interval {
        int64_t count = 0;
        int64_t unitMs = 0;
        int64_t unitMonths = 0;
    };

    static bool ParseInterval(const char* text, Interval& interval);

    // Julian day, POSIX time and canonical text from the fields.
    void Recompute();
    // Carries fields out of range into the next larger ones (month 13 is
    // January of the next year, day 32 of January is 1 February); false,
    // value undefined, when the year then lies outside 1 to 9999.
    bool CarryIntoRange();
    // Moves the value by n milliseconds of clock time.
    bool ShiftMilliseconds(int64_t n);
    // n units of unitMs milliseconds, refused when n x unitMs cannot be reached.
    bool AddUnits(int64_t n, int64_t unitMs);
    // Adds `steps` whole intervals (negative: subtracts).
    bool Step(const Interval& interval, int64_t steps);
    // Steps (direction +1 or -1) until the value lies strictly past the reference.
    bool StepPast(const Interval& interval, int direction, const ZELdatetime& reference);
    // Whole intervals that surely do not reach past the reference.
    int64_t StepsShortOf(const Interval& interval, int direction, const ZELdatetime& reference) const;
    // True when any number of month steps keeps the day number, so that many
    // steps at once give what one step after another would.
    bool MonthStepsKeepDay(int64_t months) const;
    bool Move(const char* interval, bool single, int direction, const ZELdatetime& reference);
    int64_t ClockMilliseconds() const;

    int year_ = 1970;
    int month_ = 1;
    int day_ = 1;
    int hour_ = 0;
    int minute_ = 0;
    int second_ = 0;
    int millisecond_ = 0;
    double julian_ = 0;
    char text_[52] = {};
    time_t epoch_ = 0;
};
