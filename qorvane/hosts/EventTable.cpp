/*
 * Keeps the table of text and time events, from setting them to handing out what is due. Feed runs
 * arriving bytes through the slogan watchers and CheckClock compares planned times with the clock;
 * both put triggers into one queue. The caller drains it with TakeTrigger, reports the outcome to
 * Fired, and calls Started when a script begins. Text and time events draw their indexes from one
 * counter, so an index alone identifies an event in either list or in the queue. Save and Load
 * turn the table into lines of '|'-separated fields and back, and Load passes each event through
 * the same setters as a live request.
 */
#include "hosts/EventTable.h"

#include "RegularFile.h"
#include "SafeFiles.h"
#include "Zeltoks_datetime.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <sstream>

namespace events {

namespace {

// Stores the event over `existing` (the event of the same script and label),
// which keeps its index so the panes and the file go on naming it, or
// appends it under the next index; answers the event's index.
template <typename Event>
int32_t Store(std::vector<Event>& events, Event* existing, Event&& event, int32_t& nextIndex) {
    if (existing != nullptr) {
        // The old index has to be copied before the assignment overwrites it. Everything else
        // comes from the new event, so its fired and refused counts start again at 0.
        event.index = existing->index;
        *existing = std::move(event);
        return existing->index;
    }
    // The counter starts at 1 and is shared by both lists, which leaves 0 free to mean "no index
    // given" in Names.
    event.index = nextIndex++;
    events.push_back(std::move(event));
    return events.back().index;
}

// Slogans are written as the modes' patterns are: the wild cards * and ?,
// matched with regard to case.
constexpr int32_t kSloganLevel = 1;
// Load compares the first line of the file with this text exactly; a file with any other first
// line is treated as damaged and set aside.
constexpr const char* kFileHeader = "QORVANE EVENTS 1";

// Empty text fails as well as text that is too long, so an optional value such as the log file
// needs its own size check.
bool Fits(const std::string& text, size_t max) { return !text.empty() && text.size() <= max; }

// Letters must be capitals, and only the first two characters are judged: "NYSTART" passes here,
// and LabelOf then gives "START". The size test comes first so that flags[0] and flags[1] exist.
bool FlagsValid(const std::string& flags) {
    return flags.size() >= 2 && (flags[0] == 'Y' || flags[0] == 'N') && (flags[1] == 'Y' || flags[1] == 'N');
}

// The size test lets this be called before FlagsValid, because substr(2) throws on text shorter
// than two characters.
std::string LabelOf(const std::string& flags) { return flags.size() > 2 ? flags.substr(2) : std::string(); }

// The planned time of a start-time text: its leading digits (a weekday name
// may follow) read as a date and time, written back as YYYYMMDDhhmmss.
bool PlannedTime(const std::string& text, std::string& planned) {
    size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
    // Exactly 14 digits are required, so "20261218010000FRI" yields "20261218010000" while 13 or
    // 15 leading digits are refused. The fixed width is what lets CheckClock and NextSchedule
    // compare planned times as plain strings.
    if (digits != 14) return false;
    ZELdatetime when(false);
    if (!when.Parse(text.substr(0, digits).c_str())) return false;
    planned = text.substr(0, digits);
    return true;
}

// The interval as ADVANCE reads it: a count and a unit (S, M, H, D, W, MO,
// Y); a count alone is minutes, as operators type it in the pane.
std::string IntervalUnits(const std::string& interval) {
    // "15" becomes "15M", while "1H" contains a letter and stays as it is. The stored interval
    // keeps the form it was given in; the unit is added only when ADVANCE is called.
    const bool countOnly = std::all_of(interval.begin(), interval.end(),
                                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    return countOnly ? interval + "M" : interval;
}

// An interval with a count of at least 1 and a unit ADVANCE knows.
bool IntervalValid(const std::string& interval) {
    if (interval.empty() || interval.size() > kMaxInterval) return false;
    // The first character must be a digit, which shuts out signs and leading blanks; atoll then
    // reads the count up to the unit, so "0H" is refused.
    if (!std::isdigit(static_cast<unsigned char>(interval[0])) || std::atoll(interval.c_str()) < 1) return false;
    // The date is just a fixed starting point for a trial step; only whether Advance accepts the
    // interval matters, and the moved probe is dropped.
    ZELdatetime probe("20000101000000");
    return probe.Advance(IntervalUnits(interval).c_str(), true);
}

// Local time, used to stamp the lines Fired appends to a log file.
std::string Now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// Fields of the events file: '|' separates them, so it, '%' and the control
// bytes are written as %XX.
std::string Escape(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Line feeds count among the control bytes, so a value can't break the one-event-per-line
        // layout. Escaping '%' itself keeps the reading back unambiguous: "50%|A" is written as
        // "50%25%7CA". Bytes from 0x80 up pass unchanged.
        if (byte < 0x20 || byte == 0x7F || c == '|' || c == '%') {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", byte);
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

// Answers false when a '%' is not followed by two hexadecimal digits, in which case out holds only
// the part decoded so far.
bool Unescape(const std::string& text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text before they are looked at, and checking them here
        // keeps stoi from throwing. A '%' as the last or last but one character therefore fails.
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
            return false;
        out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        // Skips the two digits; the loop's own increment steps over the '%'.
        i += 2;
    }
    return true;
}

// Empty fields are kept, also at the end: "a||b|" gives "a", "", "b" and "". Load relies on this
// to check the number of fields when a log file or an interval is empty. Splitting has to come
// before Unescape, or an escaped '|' would be taken for a separator.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> fields;
    size_t from = 0;
    for (;;) {
        const size_t bar = line.find('|', from);
        fields.push_back(line.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
        if (bar == std::string::npos) return fields;
        from = bar + 1;
    }
}

std::string YesNo(bool flag) { return flag ? "Y" : "N"; }

// A path without a slash gives an empty folder, and Fired then uses a relative log file name as it
// stands.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

bool SameLabel(const std::string& a, const std::string& b) {
    // The sizes are compared first because std::equal walks b for the length of a and would run
    // past the end of a shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// ---------------------------------------------------------------- setting

TextEvent* EventTable::FindText(const std::string& fileName, const std::string& label) {
    for (TextEvent& event : text_)
        if (event.fileName == fileName && SameLabel(event.label, label)) return &event;
    return nullptr;
}

TimeEvent* EventTable::FindTime(const std::string& fileName, const std::string& label) {
    for (TimeEvent& event : time_)
        if (event.fileName == fileName && SameLabel(event.label, label)) return &event;
    return nullptr;
}

// Every check comes before Store, so a refused request leaves the table and index untouched. The
// label must not be empty, so flags of just "NY" give BadLabel.
Error EventTable::SetText(const std::string& fileName, const std::string& flags, const std::string& slogan,
                          const std::string& logFile, int32_t& index) {
    const std::string label = LabelOf(flags);
    if (!Fits(slogan, kMaxSlogan)) return BadSlogan;
    if (!Fits(fileName, kMaxFileName)) return BadFileName;
    if (!FlagsValid(flags) || !Fits(label, kMaxLabel)) return BadLabel;
    if (logFile.size() > kMaxLogFile) return BadLogFile;
    ZELstring pattern;
    pattern.SetBytes(slogan.data(), int32_t(slogan.size()));
    TextEvent event;
    if (!event.watcher.Compile(kSloganLevel, true, pattern)) return BadSlogan;
    TextEvent* existing = FindText(fileName, label);
    // The limit applies only to a new event; replacing an existing one still works when the table
    // holds 50.
    if (existing == nullptr && int32_t(text_.size()) >= kMaxTextEvents) return TableFull;
    event.inhibited = flags[0] == 'Y';
    event.active = flags[1] == 'Y';
    event.slogan = slogan;
    event.fileName = fileName;
    event.label = label;
    event.logFile = logFile;
    index = Store(text_, existing, std::move(event), nextIndex_);
    return Ok;
}

Error EventTable::SetTime(const std::string& fileName, const std::string& flags, const std::string& startTime,
                          const std::string& schedule, int32_t& index) {
    const std::string label = LabelOf(flags);
    if (!Fits(fileName, kMaxFileName)) return BadFileName;
    if (!FlagsValid(flags) || !Fits(label, kMaxLabel)) return BadLabel;
    TimeEvent event;
    if (!PlannedTime(startTime, event.startTime)) return BadStartTime;
    // A schedule of "A1H" splits into again = true and the interval "1H"; "M" alone leaves the
    // interval empty. The empty schedule is guarded on both lines because its refusal follows
    // below.
    const bool again = !schedule.empty() && schedule[0] == 'A';
    const std::string interval = schedule.empty() ? std::string() : schedule.substr(1);
    if (schedule.empty() || (schedule[0] != 'A' && schedule[0] != 'M')) return BadSchedule;
    if (again && !IntervalValid(interval)) return BadSchedule;
    // An interval after "M" is not checked for its form, only for its length, since it is stored
    // and saved although a once-only event never uses it.
    if (interval.size() > kMaxInterval) return BadSchedule;
    TimeEvent* existing = FindTime(fileName, label);
    if (existing == nullptr && int32_t(time_.size()) >= kMaxTimeEvents) return TableFull;
    event.inhibited = flags[0] == 'Y';
    event.active = flags[1] == 'Y';
    event.reschedule = again;
    event.interval = interval;
    event.fileName = fileName;
    event.label = label;
    index = Store(time_, existing, std::move(event), nextIndex_);
    return Ok;
}

// ---------------------------------------------------------------- asking

namespace {

// A template because text events, time events and triggers all carry an index, a file name and a
// label. A nonzero index decides alone and the names are ignored; otherwise the script name must
// match exactly and the label regardless of case.
template <typename Event>
bool Names(const Event& event, const std::string& fileName, const std::string& label, int32_t index) {
    if (index != 0) return event.index == index;
    return event.fileName == fileName && (label.empty() || SameLabel(event.label, label));
}

}  // namespace

int32_t EventTable::Delete(const std::string& fileName, const std::string& label, int32_t index) {
    const size_t before = text_.size() + time_.size();
    std::erase_if(text_, [&](const TextEvent& e) { return Names(e, fileName, label, index); });
    std::erase_if(time_, [&](const TimeEvent& e) { return Names(e, fileName, label, index); });
    // A removed event fires no more, also when it was already due.
    std::erase_if(triggers_, [&](const Trigger& t) { return Names(t, fileName, label, index); });
    // Only events are counted; triggers dropped from the queue do not add to the number.
    return int32_t(before - text_.size() - time_.size());
}

int32_t EventTable::Prioritise(const std::string& fileName, const std::string& label) {
    auto named = [&](const auto& e) { return Names(e, fileName, label, 0); };
    // The partition is stable, so both the moved events and the rest keep their order among
    // themselves: A1, B1, A2, B2 with B named becomes B1, B2, A1, A2. Save writes the lists in
    // this order, so the priority survives a reload.
    const auto texts = std::stable_partition(text_.begin(), text_.end(), named);
    const auto times = std::stable_partition(time_.begin(), time_.end(), named);
    return int32_t((texts - text_.begin()) + (times - time_.begin()));
}

int32_t EventTable::Loaded(const std::string& fileName, const std::string& label) const {
    auto named = [&](const auto& e) { return Names(e, fileName, label, 0); };
    return int32_t(std::count_if(text_.begin(), text_.end(), named) +
                   std::count_if(time_.begin(), time_.end(), named));
}

std::string EventTable::NextSchedule(const std::string& fileName) const {
    std::string earliest;
    // Inactive and inhibited events count here too, since CheckClock moves them on like the
    // others.
    for (const TimeEvent& event : time_)
        if (event.fileName == fileName && (earliest.empty() || event.startTime < earliest)) earliest = event.startTime;
    return earliest;
}

// ---------------------------------------------------------------- watching

void EventTable::Queue(Trigger trigger) {
    // The trigger already waiting wins, with its own line of output. Once TakeTrigger has removed
    // it, the same event can be queued again.
    for (const Trigger& waiting : triggers_)
        if (waiting.index == trigger.index) return;
    triggers_.push_back(std::move(trigger));
}

std::string EventTable::LineAround(const char* bytes, int32_t n, int32_t at) const {
    int32_t begin = at;
    while (begin > 0 && bytes[begin - 1] != '\r' && bytes[begin - 1] != '\n') --begin;
    int32_t end = at;
    while (end < n && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    const std::string own(bytes + begin, size_t(end - begin));
    // Reaching the start of the block without a line break means the line began in earlier output,
    // so the remembered part goes in front: "LOG" followed by an arrival of "ON OK" gives "LOGON
    // OK".
    return begin == 0 ? lineSoFar_ + own : own;
}

void EventTable::RememberLine(const char* bytes, int32_t n) {
    int32_t begin = n;
    while (begin > 0 && bytes[begin - 1] != '\r' && bytes[begin - 1] != '\n') --begin;
    // A line break in this block ends the remembered line, so it is dropped; without one the new
    // bytes extend it. When the block ends in a break, nothing is left to remember.
    if (begin > 0) lineSoFar_.clear();
    lineSoFar_.append(bytes + begin, size_t(n - begin));
    // Keeps the last 255 bytes, so output that never breaks its line can't make the text grow
    // without limit.
    if (lineSoFar_.size() > 255) lineSoFar_.erase(0, lineSoFar_.size() - 255);
}

// Events fall due in the order their slogans end in the output; the list's
// order (EVSETPRI's priority) decides only between slogans ending together.
void EventTable::Feed(const char* bytes, int32_t n) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes);
    std::vector<std::pair<int32_t, Trigger>> due;
    for (TextEvent& event : text_) {
        int32_t at = 0, start = 0;
        while (at < n) {
            // The result is counted from data + at, and adding it to at gives the position in the
            // whole block. With "OK..OK" and the slogan "OK" the results 2 and 4 move at to 2 and
            // then to 6.
            const int32_t completed = event.watcher.FeedBlock(data + at, n - at, start);
            if (completed == 0) break;
            at += completed;
            if (event.inhibited || !event.active) continue;
            due.emplace_back(at, Trigger{true, event.index, event.fileName, event.label,
                                         "text event '" + event.slogan + "'", LineAround(bytes, n, at - 1),
                                         event.logFile});
        }
    }
    // Triggers were gathered event by event, so they need sorting by end position; the stable sort
    // leaves ties in list order.
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [at, trigger] : due) Queue(std::move(trigger));
    // Must come after the loop, because LineAround needs the line as it stood before this block.
    RememberLine(bytes, n);
}

bool EventTable::CheckClock(time_t now) {
    const std::string current = ZELdatetime(now).GetText().c_str();
    const std::string nowText = current.substr(0, 14);
    bool changed = false;
    for (auto event = time_.begin(); event != time_.end();) {
        // Both sides are 14 digits from year down to second, so string order is time order, and an
        // event planned for this very second is due.
        if (event->startTime > nowText) {
            ++event;
            continue;
        }
        changed = true;
        // Queued before the event is erased or replanned, since the trigger copies its names and
        // the time it was planned for.
        if (event->active && !event->inhibited)
            Queue(Trigger{false, event->index, event->fileName, event->label, "time event " + event->startTime, "", ""});
        if (!event->reschedule) {
            event = time_.erase(event);
            continue;
        }
        ZELdatetime planned(event->startTime.c_str());
        ZELdatetime reference(now);
        // With now as the reference, missed steps are passed over in one go: planned for 08:00
        // with "1H" and checked at 10:30, the event fires once and is next planned for 11:00.
        if (!planned.Advance(IntervalUnits(event->interval).c_str(), false, reference)) {
            // Beyond the calendar: nothing more to plan.
            event = time_.erase(event);
            continue;
        }
        event->startTime = std::string(planned.GetText().c_str()).substr(0, 14);
        ++event;
    }
    return changed;
}

// The caller must have seen HasTrigger answer true; front on an empty deque is undefined.
Trigger EventTable::TakeTrigger() {
    Trigger next = std::move(triggers_.front());
    triggers_.pop_front();
    return next;
}

std::string EventTable::Fired(const Trigger& trigger, int32_t answer, std::string& logProblem) {
    const bool taken = answer != Refused;
    auto count = [&](auto& events) {
        // Counting looks the event up by index, so nothing is counted for a once-only time event,
        // which CheckClock has already erased. The log and the message work from the trigger's own
        // copies instead.
        for (auto& event : events)
            if (event.index == trigger.index) ++(taken ? event.fired : event.refused);
    };
    count(text_);
    count(time_);
    logProblem.clear();
    if (trigger.text && !trigger.logFile.empty()) {
        const std::string path =
            trigger.logFile[0] == '/' || folder_.empty() ? trigger.logFile : folder_ + "/" + trigger.logFile;
        // A refused event is logged too, marked " [refused]", so the log shows slogans whose
        // script did not run.
        const std::string line = Now() + ' ' + trigger.line + (taken ? "" : " [refused]") + "\r\n";
        std::string error;
        switch (platform::AppendToRegularFile(path, line, error)) {
        case platform::FileRefusal::None: break;
        case platform::FileRefusal::NotRegular:
            logProblem = "The log file " + path + " is not a regular file (a FIFO or a device): nothing is written to it";
            break;
        default: logProblem = "The log file " + path + " cannot be written: " + error; break;
        }
    }
    const std::string script = trigger.fileName + (trigger.label.empty() ? "" : " at " + trigger.label);
    if (answer == Runs) return "The " + trigger.what + " runs " + script;
    if (answer == Waits) return "The " + trigger.what + " waits: " + script + " runs once the script engine is free";
    return "The " + trigger.what + " was refused (the queue of waiting events is full); " + script + " does not run";
}

// The log file is cleared first, so starting a time event, or one that has left the table, leaves
// it empty.
void EventTable::Started(int32_t index) {
    lastLog_.clear();
    for (const TextEvent& event : text_)
        if (event.index == index) lastLog_ = event.logFile;
}

// ---------------------------------------------------------------- the file

bool EventTable::Save(const std::string& path) const {
    // The text is built completely in memory and then handed over in one piece. Indexes and counts
    // are not written; startTime needs no escaping because it is 14 digits.
    std::ostringstream out;
    out << kFileHeader << '\n';
    for (const TextEvent& e : text_)
        out << "TEXT|" << YesNo(e.inhibited) << '|' << YesNo(e.active) << '|' << Escape(e.slogan) << '|'
            << Escape(e.fileName) << '|' << Escape(e.label) << '|' << Escape(e.logFile) << '\n';
    for (const TimeEvent& e : time_)
        out << "TIME|" << YesNo(e.inhibited) << '|' << YesNo(e.active) << '|' << (e.reschedule ? 'A' : 'M') << '|'
            << Escape(e.interval) << '|' << e.startTime << '|' << Escape(e.fileName) << '|' << Escape(e.label)
            << '\n';
    return platform::WriteFileReplacing(path, out.str());
}

bool EventTable::Load(const std::string& path, std::string& problem) {
    *this = EventTable();
    // Set after the reset, which clears it, and kept even if loading fails, so later log files
    // still go to the events file's folder.
    folder_ = FolderOf(path);
    std::string bytes, error;
    switch (platform::ReadRegularFile(path, kMaxEventsFileBytes, bytes, error)) {
    case platform::FileRefusal::None: break;
    // A file that can't be opened counts as a missing one: the table stays empty and problem is
    // not touched.
    case platform::FileRefusal::CannotOpen: return true;
    case platform::FileRefusal::NotRegular:
        problem = "The events file " + path + " is not a regular file (a FIFO or a device); no events are loaded.";
        return false;
    case platform::FileRefusal::TooLarge:
        problem = "The events file " + path + " is larger than " + std::to_string(kMaxEventsFileBytes / 1024) +
                  " KB; it is kept as " + path + ".damaged and no events are loaded.";
        std::rename(path.c_str(), (path + ".damaged").c_str());
        return false;
    }
    std::istringstream in(bytes);
    // Events are read into a separate table that replaces this one only after the last line, so a
    // damaged line can't leave half of them loaded. Indexes are given out afresh from 1 in file
    // order.
    EventTable read;
    read.folder_ = folder_;
    std::string line;
    int32_t number = 0;
    // Captures number by reference, so the message names the line being read at the time of the
    // failure.
    auto damaged = [&](const std::string& why) {
        problem = "The events file " + path + " is damaged (line " + std::to_string(number) + ": " + why +
                  "); it is kept as " + path + ".damaged and no events are loaded.";
        std::rename(path.c_str(), (path + ".damaged").c_str());
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        if (number == 1) {
            if (line != kFileHeader) return damaged("not an events file");
            continue;
        }
        if (line.empty()) continue;
        const std::vector<std::string> raw = Split(line);
        std::vector<std::string> f(raw.size());
        for (size_t i = 0; i < raw.size(); ++i)
            if (!Unescape(raw[i], f[i])) return damaged("bad escape");
        int32_t index = 0;
        Error error;
        // Each flag field must be one letter on its own; joined, "NY" and "" would pass FlagsValid
        // just as "N" and "Y" do.
        if (f[0] == "TEXT" && f.size() == 7 && FlagsValid(f[1] + f[2]) && f[1].size() == 1 && f[2].size() == 1) {
            // Without this test the setter would silently replace the earlier event.
            if (read.FindText(f[4], f[5]) != nullptr) return damaged("a text event twice");
            error = read.SetText(f[4], f[1] + f[2] + f[5], f[3], f[6], index);
        } else if (f[0] == "TIME" && f.size() == 8 && FlagsValid(f[1] + f[2]) && f[1].size() == 1 &&
                   f[2].size() == 1 && (f[3] == "A" || f[3] == "M")) {
            if (read.FindTime(f[6], f[7]) != nullptr) return damaged("a time event twice");
            // The fields are joined back into the setter's form: "A" and "1H" become the schedule
            // "A1H".
            error = read.SetTime(f[6], f[1] + f[2] + f[7], f[5], f[3] + f[4], index);
        } else {
            return damaged("not an event");
        }
        if (error != Ok) return damaged("an event out of bounds (error " + std::to_string(error) + ")");
    }
    // A file of zero bytes never enters the loop, so the header check there can't catch it.
    if (number == 0) return damaged("empty");
    *this = std::move(read);
    return true;
}

}  // namespace events
