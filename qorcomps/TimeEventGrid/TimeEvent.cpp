/*
 * Keeps the time event rows, converts start times between the compact and the display form, and
 * checks what the operator typed. A record is a fixed list of text lines that goes into a grid row
 * unchanged, so its line order and the column titles must agree. ModifyTimeEvent turns a compact
 * start time into the display form before storing it, and AddTimeEvent uses it to fill a freshly
 * inserted row. CheckTimeEventEntry tests ranges and the calendar, which the two conversions do
 * not, so a typed entry should pass it before it is converted.
 */
#include "TimeEventGrid/TimeEvent.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

TTimeEvent::TTimeEvent() : lines_(LineCount) {}

// The resize guarantees that each Line index is valid, whatever the length of the list handed in:
// missing lines become empty and surplus ones are dropped.
TTimeEvent::TTimeEvent(std::vector<std::string> lines) : lines_(std::move(lines)) { lines_.resize(LineCount); }

TTimeEvent::TTimeEvent(bool inhibited, bool active, bool reschedule, const std::string& interval,
                       const std::string& startTime, const std::string& fileName, const std::string& label,
                       int32_t eventIndex)
    : lines_(LineCount) {
    SetInhibited(inhibited);
    SetActive(active);
    SetReschedule(reschedule);
    SetInterval(interval);
    SetStartTime(startTime);
    SetFileName(fileName);
    SetLabel(label);
    SetEventIndex(eventIndex);
}

int32_t TTimeEvent::EventIndex() const { return ReadDecimal(lines_[EventIndexLine]).value_or(0); }

// The whole text must be the number: "42", "-7" and "+7" are read, while "42x", " 42" and
// "2147483648" give nothing.
std::optional<int32_t> ReadDecimal(const std::string& text) {
    if (text.empty()) return std::nullopt;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX ||
        std::isspace((unsigned char)text[0]))
        return std::nullopt;
    return int32_t(value);
}

// ---------------------------------------------------------------------------

std::optional<std::string> StartTimeToText(const std::string& compact) {
    // Length and digits are all that is checked here; a month of 13 would pass into the text. For
    // example, "20240305140709" becomes "5/3/2024 2:07:09  PM", with the day before the month.
    if (compact.size() != 14) return std::nullopt;
    for (char c : compact)
        if (!std::isdigit((unsigned char)c)) return std::nullopt;
    auto field = [&](size_t at, size_t length) { return std::atoi(compact.substr(at, length).c_str()); };
    const int year = field(0, 4), month = field(4, 2), day = field(6, 2);
    int hour = field(8, 2);
    const int minute = field(10, 2), second = field(12, 2);
    // The suffix must be chosen before the hour is reduced to the 12-hour clock. Hour 0 gives 12
    // AM, 12 gives 12 PM and 14 gives 2 PM.
    const char* suffix = hour < 12 ? " AM" : " PM";
    hour %= 12;
    if (hour == 0) hour = 12;
    char text[64];
    std::snprintf(text, sizeof text, "%d/%d/%.4d %d:%.2d:%.2d %s", day, month, year, hour, minute, second, suffix);
    return std::string(text);
}

namespace {

// Reads an unsigned decimal number of 1..maxDigits digits at text[at].
bool ReadNumber(const std::string& text, size_t& at, size_t maxDigits, int& value) {
    size_t digits = 0;
    value = 0;
    while (at < text.size() && std::isdigit((unsigned char)text[at])) {
        // Too many digits fail the read instead of leaving the rest for the next step. The limit
        // also keeps value from overflowing. After a failure the position may stand inside the
        // number, so callers give up at once.
        if (++digits > maxDigits) return false;
        value = value * 10 + (text[at++] - '0');
    }
    return digits > 0;
}

bool Expect(const std::string& text, size_t& at, char c) {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
}

void SkipBlanks(const std::string& text, size_t& at) {
    while (at < text.size() && std::isspace((unsigned char)text[at])) ++at;
}

}  // namespace

// Checks the pattern but not the ranges. Blanks are skipped before the day, before the hour and
// before the AM/PM mark, so both one and two spaces before the mark are read. Short numbers are
// padded: "5/3/2024 2:07:09 PM" becomes "20240305140709".
std::optional<std::string> StartTimeFromText(const std::string& display) {
    size_t at = 0;
    int day, month, year, hour, minute, second;
    SkipBlanks(display, at);
    if (!ReadNumber(display, at, 2, day) || !Expect(display, at, '/') || !ReadNumber(display, at, 2, month) ||
        !Expect(display, at, '/') || !ReadNumber(display, at, 4, year))
        return std::nullopt;
    SkipBlanks(display, at);
    if (!ReadNumber(display, at, 2, hour) || !Expect(display, at, ':') || !ReadNumber(display, at, 2, minute) ||
        !Expect(display, at, ':') || !ReadNumber(display, at, 2, second))
        return std::nullopt;
    SkipBlanks(display, at);
    // The first letter alone decides, in either case. Without a mark the hour stays as typed, so
    // 14:07:09 is read as a 24-hour time.
    const char mark = at < display.size() ? char(std::toupper((unsigned char)display[at])) : '\0';
    // 12 AM is hour 0 and 12 PM stays 12; other PM hours gain 12, so 2 PM becomes 14.
    if (mark == 'A' && hour == 12) hour = 0;
    if (mark == 'P' && hour != 12) hour += 12;
    char text[64];
    std::snprintf(text, sizeof text, "%.4d%.2d%.2d%.2d%.2d%.2d", year, month, day, hour, minute, second);
    return std::string(text);
}

// ---------------------------------------------------------------------------

namespace {

// strtok's way of cutting: leading delimiters are skipped, the token runs to
// the next delimiter (which is consumed); nothing when only delimiters remain.
std::optional<std::string> NextToken(const std::string& text, size_t& at, char delimiter) {
    while (at < text.size() && text[at] == delimiter) ++at;
    if (at >= text.size()) return std::nullopt;
    const size_t end = text.find(delimiter, at);
    std::string token = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // At the end of the text the position moves to its size, so later calls find nothing and the
    // caller reports the missing field.
    at = end == std::string::npos ? text.size() : end + 1;
    return token;
}

// The leading digits of a token, optionally signed; 0 when there are none.
int LeadingNumber(const std::string& token) {
    errno = 0;
    const long value = std::strtol(token.c_str(), nullptr, 10);
    // Values too large for int are clamped to its limits instead of wrapping round, so the range
    // checks that follow still refuse them.
    if (errno == ERANGE || value > INT_MAX || value < INT_MIN) return value < 0 ? INT_MIN : INT_MAX;
    return int(value);
}

// Month lengths and leap years are taken into account: 29/2/2024 is real and 29/2/2023 is not. A
// negative day is turned into 0, which no month has, before the conversion to unsigned.
bool RealDay(int day, int month, int year) {
    using namespace std::chrono;
    return year_month_day{std::chrono::year{year}, std::chrono::month{unsigned(month)}, std::chrono::day{unsigned(day < 0 ? 0 : day)}}.ok();
}

}  // namespace

// Cuts the text from left to right, each call to NextToken going on where the last one stopped.
// "5/3/2024 2:07:09  PM" gives 5, 3, 2024, 2, 07 and 09, and the rest is the mark.
std::vector<std::string> CheckTimeEventEntry(const std::string& startTime, const std::string& fileName) {
    std::vector<std::string> messages;
    if (startTime.empty() || fileName.empty()) return {"Start Time and File Name are mandatory fields."};

    size_t at = 0;
    const std::optional<std::string> dayToken = NextToken(startTime, at, '/');
    // The day is missing when the text holds nothing but slashes. The month is then missing too,
    // so "//" gives this message followed by the one for the month.
    if (!dayToken) messages.push_back("Date/Time Entered Incorrectly");
    const int day = dayToken ? LeadingNumber(*dayToken) : 0;

    auto fail = [&](const char* message) {
        messages.push_back(message);
        return messages;
    };
    const std::optional<std::string> monthToken = NextToken(startTime, at, '/');
    if (!monthToken) return fail("Date/Time Incorrect : Check Month");
    const int month = LeadingNumber(*monthToken);
    // Must come before RealDay, which converts the month to unsigned.
    if (month < 1 || month > 12) return fail("Month Should Be Between 1 and 12");
    const std::optional<std::string> yearToken = NextToken(startTime, at, ' ');
    if (!yearToken) return fail("Date/Time Incorrect : Check Year");
    const int year = LeadingNumber(*yearToken);
    if (!RealDay(day, month, year)) return fail("Number of Days Invalid");
    const std::optional<std::string> hourToken = NextToken(startTime, at, ':');
    if (!hourToken) return fail("Date/Time Incorrect : Check Hours");
    const int hour = LeadingNumber(*hourToken);
    // The entry must use the 12-hour clock, so 14:07:09 is refused here although StartTimeFromText
    // could read it.
    if (hour < 1 || hour > 12) return fail("Hour Should Be Between 1 and 12");
    const std::optional<std::string> minuteToken = NextToken(startTime, at, ':');
    if (!minuteToken) return fail("Date/Time Incorrect : Check Minutes");
    const int minute = LeadingNumber(*minuteToken);
    // A token without digits counts as 0 and passes this range, as it does for the seconds; the
    // conversion at the end refuses it.
    if (minute < 0 || minute > 59) return fail("Minute Should Be Between 0 and 59");
    // The seconds run to the next space, so "2:07:09PM" leaves no text for the mark and is
    // refused.
    const std::optional<std::string> secondToken = NextToken(startTime, at, ' ');
    if (!secondToken) return fail("Date/Time Incorrect : Check Seconds");
    const int second = LeadingNumber(*secondToken);
    if (second < 0 || second > 59) return fail("Second Should Be Between 0 and 59");

    SkipBlanks(startTime, at);
    if (at >= startTime.size()) return fail("Date/Time Incorrect : Check AM/PM");
    std::string mark = startTime.substr(at, 2);
    for (char& c : mark) c = char(std::toupper((unsigned char)c));
    if (mark != "AM" && mark != "PM") return fail("You must specify AM or PM");
    // What passes here is converted to the compact form: a text whose year,
    // minutes or seconds have too many digits cannot be, so it is refused.
    if (messages.empty() && !StartTimeFromText(startTime)) return fail("Date/Time Entered Incorrectly");
    return messages;
}

// ---------------------------------------------------------------------------

const std::vector<std::string>& TimeEventList::Titles() {
    // The order must match TTimeEvent::Line, because a record's lines are put into the columns by
    // position.
    static const std::vector<std::string> titles = {"Inhibited", "Active",    "Reschedule", "Interval",
                                                    "StartTime", "File Name", "Label",      "Event Index"};
    return titles;
}

TimeEventList::TimeEventList() : rows_(Titles()) {}

bool TimeEventList::AddTimeEvent(TTimeEvent& event) {
    const int row = rows_.InsertBlankAboveLast();
    // Filling the row goes through ModifyTimeEvent, which sends its own message before the one for
    // the addition. When it fails, the inserted row is taken out again.
    if (ModifyTimeEvent(row, event)) {
        Report("Time Event watching startTime '" + event.StartTime() + "' successfully added.");
        return true;
    }
    rows_.Delete(row);
    Report("Failed to add Time Event watching startTime '" + event.StartTime() + "'.");
    return false;
}

bool TimeEventList::ModifyTimeEvent(int index, TTimeEvent& event) {
    // Row 0 holds the titles. All checks come before the first change, so a refused call leaves
    // both the row and the caller's record as they were.
    if (event.StartTime().empty() || index <= 0 || index >= rows_.RowCount()) return false;
    const std::optional<std::string> display = StartTimeToText(event.StartTime());
    if (!display) return false;
    // Read before Replace overwrites the cell, since the report names the old start time.
    const std::string old = rows_.Cell(TTimeEvent::StartTimeLine, index);
    event.SetStartTime(*display);
    rows_.Replace(index, event.Lines());
    if (old == *display)
        Report("Time Event watching startTime '" + old + "' successfully modified.");
    else
        Report("Time Event watching startTime '" + old + "' successfully modified to watch startTime '" + *display + "'.");
    return true;
}

bool TimeEventList::RemoveTimeEvent(int index) {
    if (!rows_.IsEventRow(index) || rows_.Cell(TTimeEvent::StartTimeLine, index).empty()) return false;
    rows_.Delete(index);
    Report("Time Event successfully removed");
    return true;
}

std::optional<TTimeEvent> TimeEventList::RowRecord(int row) const {
    if (!rows_.IsEventRow(row)) return std::nullopt;
    TTimeEvent record(rows_.RowAt(row));
    const std::optional<int32_t> index = ReadDecimal(record.Lines()[TTimeEvent::EventIndexLine]);
    if (!index) return std::nullopt;
    // Setting each flag to its own value normalises the letters: any text but "Y" becomes "N", and
    // any reschedule text but "A" becomes "M".
    record.SetInhibited(record.Inhibited());
    record.SetActive(record.Active());
    record.SetReschedule(record.Reschedule());
    return record;
}
