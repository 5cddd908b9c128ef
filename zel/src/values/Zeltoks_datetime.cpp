#include "Zeltoks_datetime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* DayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr int MonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

constexpr int64_t MsPerSecond = 1000;
constexpr int64_t MsPerMinute = 60 * MsPerSecond;
constexpr int64_t MsPerHour = 60 * MsPerMinute;
constexpr int64_t MsPerDay = 24 * MsPerHour;
// More than the whole span of the years 1 to 9999; a larger shift is refused
// before it is computed, so no product below can overflow.
constexpr int64_t LongestShiftMs = int64_t(ZELdatetime::MaxYear + 1) * 366 * MsPerDay;
constexpr int64_t LongestShiftMonths = int64_t(ZELdatetime::MaxYear + 1) * 12;

// Julian day number of 1 March of year 0, less half a day: the epoch of the
// March-based year that the conversions below count in.
constexpr double JulianBase = 1721118.5;

int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

int64_t FloorMod(int64_t a, int64_t b) { return a - b * FloorDiv(a, b); }

struct CalendarDate {
    int64_t year;
    int64_t month;
    int64_t day;
};

bool InYearRange(int64_t year) { return year >= ZELdatetime::MinYear && year <= ZELdatetime::MaxYear; }

// The date of a Julian day number, in exact integer arithmetic: the
// computation b = a - 0.25, c = floor(b / 36524.25), year = floor((b + c) /
// 365.25) multiplied out by 4.
CalendarDate FromJulian(double julian) {
    const int64_t a = int64_t(std::floor(julian - JulianBase));
    int64_t c = FloorDiv(4 * a - 1, 146097);
    c -= FloorDiv(c, 4);
    int64_t year = FloorDiv(4 * (a + c) - 1, 1461);
    const int64_t d = a + c - FloorDiv(1461 * year, 4);
    int64_t month = FloorDiv(5 * d + 456, 153);
    const int64_t day = d - FloorDiv(153 * month - 457, 5);
    if (month > 12) {
        month -= 12;
        ++year;
    }
    return {year, month, day};
}

// The digit texts that Parse reads, told apart by their length.
struct DigitForm {
    size_t length;
    int yearDigits;
    int timeFields;  // 0: none, 2: hhmm, 3: hhmmss, 4: hhmmss and milliseconds
};

constexpr DigitForm DigitForms[] = {
    {6, 2, 0}, {8, 4, 0}, {10, 2, 2}, {12, 4, 2}, {14, 4, 3}, {15, 2, 4}, {17, 4, 4},
};

int ReadDigits(const char*& p, int width) {
    int value = 0;
    for (int i = 0; i < width; ++i) value = value * 10 + (*p++ - '0');
    return value;
}

// Interval units by the first letter of their word.
struct UnitLetter {
    char letter;
    int64_t unitMs;
    int64_t unitMonths;
};

constexpr UnitLetter UnitLetters[] = {
    {'S', MsPerSecond, 0}, {'M', MsPerMinute, 0}, {'H', MsPerHour, 0},
    {'D', MsPerDay, 0},    {'W', 7 * MsPerDay, 0}, {'Y', 0, 12},
};

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

ZELdatetime::ZELdatetime(bool utc) { SetNow(utc); }

ZELdatetime::ZELdatetime(time_t t) {
    Recompute();
    FromTimeT(t);
}

ZELdatetime::ZELdatetime(const char* digits) {
    Recompute();
    Parse(digits);
}

void ZELdatetime::SetNow(bool utc) {
    using namespace std::chrono;
    const auto sinceEpoch = system_clock::now().time_since_epoch();
    const auto wholeSeconds = floor<seconds>(sinceEpoch);
    const time_t t = time_t(wholeSeconds.count());
    std::tm parts{};
    if ((utc ? gmtime_r(&t, &parts) : localtime_r(&t, &parts)) == nullptr) return;
    year_ = parts.tm_year + 1900;
    month_ = parts.tm_mon + 1;
    day_ = parts.tm_mday;
    hour_ = parts.tm_hour;
    minute_ = parts.tm_min;
    second_ = parts.tm_sec;
    millisecond_ = int(floor<milliseconds>(sinceEpoch - wholeSeconds).count());
    Recompute();
}

void ZELdatetime::FromTimeT(time_t t) {
    // The local time of t as the C library gives it, daylight saving included:
    // the offset in force at t, not the one in force today.
    std::tm parts{};
    if (localtime_r(&t, &parts) == nullptr) return;
    year_ = parts.tm_year + 1900;
    month_ = parts.tm_mon + 1;
    day_ = parts.tm_mday;
    hour_ = parts.tm_hour;
    minute_ = parts.tm_min;
    second_ = parts.tm_sec;
    millisecond_ = 0;
    Recompute();
    epoch_ = t;
}

bool ZELdatetime::Parse(const char* digits) {
    if (digits == nullptr) return false;
    const size_t length = strnlen(digits, 18);
    const DigitForm* form = std::find_if(std::begin(DigitForms), std::end(DigitForms),
                                         [length](const DigitForm& f) { return f.length == length; });
    if (form == std::end(DigitForms) || !std::all_of(digits, digits + length, IsDigit)) return false;

    const char* p = digits;
    int year = ReadDigits(p, form->yearDigits);
    if (form->yearDigits == 2) year += year < 30 ? 2000 : 1900;
    year_ = year;
    month_ = ReadDigits(p, 2);
    day_ = ReadDigits(p, 2);
    hour_ = form->timeFields >= 2 ? ReadDigits(p, 2) : 0;
    minute_ = form->timeFields >= 2 ? ReadDigits(p, 2) : 0;
    second_ = form->timeFields >= 3 ? ReadDigits(p, 2) : 0;
    millisecond_ = form->timeFields >= 4 ? ReadDigits(p, 3) : 0;
    Recompute();

    const int currentYear = ZELdatetime(false).year_;
    return month_ >= 1 && month_ <= 12 && day_ >= 1 && day_ <= DaysInMonth(month_, year_) &&
           hour_ <= 23 && minute_ <= 59 && second_ <= 59 && millisecond_ <= 999 &&
           std::abs(year_ - currentYear) <= 100;
}

time_t ZELdatetime::MakeTime() const {
    std::tm parts{};
    parts.tm_year = year_ - 1900;
    parts.tm_mon = month_ - 1;
    parts.tm_mday = day_;
    parts.tm_hour = hour_;
    parts.tm_min = minute_;
    parts.tm_sec = second_;
    parts.tm_isdst = -1;  // in force or not at that date: the time-zone rules decide
    return std::mktime(&parts);
}

void ZELdatetime::Recompute() {
    julian_ = JulianDay(year_, month_, day_);
    epoch_ = MakeTime();
    std::snprintf(text_, sizeof text_, "%4u%02u%02u%02u%02u%02u%03u", unsigned(year_), unsigned(month_),
                  unsigned(day_), unsigned(hour_), unsigned(minute_), unsigned(second_),
                  unsigned(millisecond_));
}

ZELstring ZELdatetime::GetText() const { return ZELstring(text_); }

ZELstring ZELdatetime::Format() const {
    char text[80];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%s", year_, month_, day_, hour_, minute_,
                  second_, DayName());
    return ZELstring(text);
}

ZELstring ZELdatetime::FormatShort() const {
    char text[80];
    std::snprintf(text, sizeof text, "%02d%02d%02d%02d%02d%02d%s", int(FloorMod(year_, 100)), month_, day_,
                  hour_, minute_, second_, DayName());
    return ZELstring(text);
}

const char* ZELdatetime::DayName() const { return DayNames[DayOfWeek()]; }

int ZELdatetime::DayOfWeek() const { return int(FloorMod(int64_t(std::floor(julian_ + 1.5)), 7)); }

int ZELdatetime::DaysInMonth(int month, int year) {
    if (month < 1 || month > 12) return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return MonthDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

double ZELdatetime::JulianDay(int year, int month, int day) {
    const int64_t y = month > 2 ? year : int64_t(year) - 1;
    const int64_t m = month > 2 ? month : int64_t(month) + 12;
    const int64_t days = FloorDiv(y, 4) + day + FloorDiv(153 * m - 457, 5) + 365 * y - FloorDiv(y, 100) +
                         FloorDiv(y, 400);
    return double(days) + JulianBase;
}

bool ZELdatetime::ShiftMilliseconds(int64_t n) {
    const int64_t total = n + millisecond_ + second_ * MsPerSecond + minute_ * MsPerMinute + hour_ * MsPerHour;
    const int64_t days = FloorDiv(total, MsPerDay);
    const CalendarDate date = FromJulian(julian_ + double(days));
    if (!InYearRange(date.year)) return false;
    int64_t rest = total - days * MsPerDay;
    year_ = int(date.year);
    month_ = int(date.month);
    day_ = int(date.day);
    hour_ = int(rest / MsPerHour);
    rest %= MsPerHour;
    minute_ = int(rest / MsPerMinute);
    rest %= MsPerMinute;
    second_ = int(rest / MsPerSecond);
    millisecond_ = int(rest % MsPerSecond);
    Recompute();
    return true;
}

bool ZELdatetime::CarryIntoRange() {
    const int64_t months = int64_t(year_) * 12 + (month_ - 1);
    year_ = int(FloorDiv(months, 12));
    month_ = int(FloorMod(months, 12)) + 1;
    if (!InYearRange(year_)) return false;
    // The Julian day counts a day beyond the month's end on into the next
    // ones; a shift by nothing carries the clock fields into the date.
    julian_ = JulianDay(year_, month_, day_);
    return ShiftMilliseconds(0);
}

bool ZELdatetime::AddUnits(int64_t n, int64_t unitMs) {
    if (n > LongestShiftMs / unitMs || n < -(LongestShiftMs / unitMs)) return false;
    return ShiftMilliseconds(n * unitMs);
}

bool ZELdatetime::AddMilliseconds(int64_t n) { return AddUnits(n, 1); }
bool ZELdatetime::AddSeconds(int64_t n) { return AddUnits(n, MsPerSecond); }
bool ZELdatetime::AddMinutes(int64_t n) { return AddUnits(n, MsPerMinute); }
bool ZELdatetime::AddHours(int64_t n) { return AddUnits(n, MsPerHour); }
bool ZELdatetime::AddDays(int64_t n) { return AddUnits(n, MsPerDay); }

bool ZELdatetime::AddMonths(int64_t n) {
    if (n > LongestShiftMonths || n < -LongestShiftMonths) return false;
    const int64_t x = month_ + n;
    const int64_t q = FloorDiv(x, 12);
    const int64_t year = year_ + q;
    if (year < MinYear - 1 || year > MaxYear + 1) return false;
    // The day is not clamped: a day the month lacks runs on into the next month.
    const CalendarDate date = FromJulian(JulianDay(int(year), int(x - 12 * q), day_));
    if (!InYearRange(date.year)) return false;
    year_ = int(date.year);
    month_ = int(date.month);
    day_ = int(date.day);
    Recompute();
    return true;
}

bool ZELdatetime::AddYears(int64_t n) {
    if (n > MaxYear + 1 || n < -(MaxYear + 1)) return false;
    return AddMonths(n * 12);
}

bool ZELdatetime::ParseInterval(const char* text, Interval& interval) {
    if (text == nullptr) return false;
    const char* p = text;
    int64_t count = 0;
    for (; IsDigit(*p); ++p) {
        count = count * 10 + (*p - '0');
        if (count > INT32_MAX) return false;
    }
    // The unit word: every character behind the count that is not a digit.
    char word[3] = {};
    size_t wordLength = 0;
    for (; *p != '\0'; ++p) {
        if (IsDigit(*p)) continue;
        if (wordLength < sizeof word) word[wordLength] = UpperAscii(*p);
        ++wordLength;
    }
    interval.count = count;
    if ((wordLength == 2 && word[0] == 'M' && word[1] == 'O') || word[0] == 'C') {
        interval.unitMs = 0;
        interval.unitMonths = 1;
        return true;
    }
    for (const UnitLetter& unit : UnitLetters) {
        if (unit.letter == word[0]) {
            interval.unitMs = unit.unitMs;
            interval.unitMonths = unit.unitMonths;
            return true;
        }
    }
    return false;
}

bool ZELdatetime::Step(const Interval& interval, int64_t steps) {
    if (interval.unitMs > 0) return AddUnits(steps * interval.count, interval.unitMs);
    return AddMonths(steps * interval.count * interval.unitMonths);
}

int64_t ZELdatetime::ClockMilliseconds() const {
    return int64_t(std::floor(julian_)) * MsPerDay + hour_ * MsPerHour + minute_ * MsPerMinute +
           second_ * MsPerSecond + millisecond_;
}

int64_t ZELdatetime::StepsShortOf(const Interval& interval, int direction,
                                  const ZELdatetime& reference) const {
    int64_t gap;
    int64_t step;
    if (interval.unitMs > 0) {
        gap = direction * (reference.ClockMilliseconds() - ClockMilliseconds());
        step = interval.count * interval.unitMs;
    } else {
        gap = direction * ((int64_t(reference.year_) * 12 + reference.month_) - (int64_t(year_) * 12 + month_));
        step = interval.count * interval.unitMonths;
    }
    // One step fewer than the gap holds, so that the last steps are taken one
    // by one and the first result past the reference is found exactly.
    return std::max<int64_t>(0, gap / step - 1);
}

bool ZELdatetime::MonthStepsKeepDay(int64_t months) const {
    if (day_ <= 28) return true;
    for (int64_t i = 0; i < 12; ++i) {
        const int month = int(FloorMod(month_ - 1 + i * months, 12)) + 1;
        // February counts with 28 days: its 29th exists only in leap years.
        if (day_ > (month == 2 ? 28 : DaysInMonth(month, 1))) return false;
    }
    return true;
}

bool ZELdatetime::StepPast(const Interval& interval, int direction, const ZELdatetime& reference) {
    auto past = [&] { return direction > 0 ? reference.Less(*this) : Less(reference); };
    while (!past()) {
        // Many steps at once where that gives the same as one step after
        // another: always for units of fixed length, and for months while no
        // step can run the day on into the next month.
        const int64_t skip = StepsShortOf(interval, direction, reference);
        const bool linear = interval.unitMs > 0 || MonthStepsKeepDay(interval.count * interval.unitMonths);
        if (skip > 0 && linear && !Step(interval, direction * skip)) return false;
        if (!Step(interval, direction)) return false;
    }
    return true;
}

bool ZELdatetime::Move(const char* interval, bool single, int direction, const ZELdatetime& reference) {
    Interval parsed;
    if (!ParseInterval(interval, parsed)) return false;
    if (parsed.count == 0) return true;
    // Parse keeps fields out of range (month 99, hour 30); the reference is
    // compared by its canonical text and measured by its Julian day, which
    // agree only for a real date, so it is normalised first.
    ZELdatetime bound(reference);
    if (!single && !bound.CarryIntoRange()) return false;
    ZELdatetime result(*this);
    if (!result.Step(parsed, direction)) return false;
    if (!single && !result.StepPast(parsed, direction, bound)) return false;
    *this = result;
    return true;
}

bool ZELdatetime::Advance(const char* interval, bool single) {
    return Advance(interval, single, ZELdatetime(false));
}

bool ZELdatetime::Advance(const char* interval, bool single, const ZELdatetime& reference) {
    return Move(interval, single, +1, reference);
}

bool ZELdatetime::Regress(const char* interval, bool single) {
    return Regress(interval, single, ZELdatetime(false));
}

bool ZELdatetime::Regress(const char* interval, bool single, const ZELdatetime& reference) {
    return Move(interval, single, -1, reference);
}

bool ZELdatetime::Less(const ZELdatetime& other) const { return std::strcmp(text_, other.text_) < 0; }

bool ZELdatetime::Differs(const ZELdatetime& other) const { return std::strcmp(text_, other.text_) != 0; }
