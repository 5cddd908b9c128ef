// The events of the communications program: text events, which fire when
// their slogan shows up in the host output, and time events, which fire at
// their planned time and, when rescheduled, again at their interval.
//
// The table holds both kinds, checks what is set against fixed bounds,
// watches the host output as it arrives (each slogan is a pattern engine fed
// every byte once, so a slogan split across two arrivals still matches and
// nothing is scanned twice), keeps the triggers that are due until the
// program fires them one at a time, and keeps itself in a file of the session
// folder. It knows nothing of the bus: the communications program asks it
// through host calls (EventHostCalls) and does the messaging itself.
#pragma once

#include "Zelpats.h"

#include <cstdint>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

namespace events {

// Bounds of the table; what lies beyond them is refused, nothing stored.
constexpr int32_t kMaxTextEvents = 50;
constexpr int32_t kMaxTimeEvents = 50;
constexpr size_t kMaxSlogan = 128;
constexpr size_t kMaxFileName = 200;
constexpr size_t kMaxLabel = 64;
constexpr size_t kMaxLogFile = 200;
constexpr size_t kMaxInterval = 16;

// Error numbers of refused requests; the communications program declares
// their texts under the same numbers (comms_events.lib).
enum Error : int32_t {
    Ok = 0,
    BadSlogan = 1120,
    BadFileName = 1121,
    BadLabel = 1122,
    BadStartTime = 1123,
    BadSchedule = 1124,
    TableFull = 1125,
    BadLogFile = 1126,
    NotSaved = 1127,
};

struct TextEvent {
    bool inhibited = false;
    bool active = true;
    std::string slogan, fileName, label, logFile;
    int32_t index = 0;
    int32_t fired = 0, refused = 0;
    ZELpatternengine watcher;
};

struct TimeEvent {
    bool inhibited = false;
    bool active = true;
    bool reschedule = false;
    std::string interval;  // a count and a unit as ADVANCE reads them ("15M", "1H", "1D"); a count alone is minutes
    std::string startTime; // the next planned time, YYYYMMDDhhmmss
    std::string fileName, label;
    int32_t index = 0;
    int32_t fired = 0, refused = 0;
};

// The window's answer to a fired event.
enum Answer : int32_t {
    Refused = 0,   // not taken: the window's queue of waiting events is full
    Runs = -1,     // its script runs now
    Waits = 1,     // it waits in the window's queue until the script engine is free
};

// The most bytes an events file may have; a larger one is not read.
constexpr size_t kMaxEventsFileBytes = 1024 * 1024;

// An event that is due, waiting to be fired.
struct Trigger {
    bool text = false;
    int32_t index = 0;
    std::string fileName, label;
    std::string what;  // for the messages: "text event 'SLOGAN'", "time event 20261218010000"
    std::string line;  // a text event's line of host output
    std::string logFile;
};

class EventTable {
public:
    // The flags text is the inhibited letter, the active letter ("Y" or
    // "N") and the label. An event with the same script and label as one of
    // its kind replaces it and keeps its index. Ok, or the error; index
    // receives the event's index.
    Error SetText(const std::string& fileName, const std::string& flags, const std::string& slogan,
                  const std::string& logFile, int32_t& index);
    // schedule: "M" (once) or "A" followed by the interval. The start time
    // is YYYYMMDDhhmmss, optionally followed by a weekday name.
    Error SetTime(const std::string& fileName, const std::string& flags, const std::string& startTime,
                  const std::string& schedule, int32_t& index);

    // Removes the event of that index when index is not 0, else every event
    // of the script with that label (every one of the script when the label
    // is empty); the number removed.
    int32_t Delete(const std::string& fileName, const std::string& label, int32_t index);
    // Moves the script's events (with that label, or all) to the front of
    // their lists: when several are due at once they fire first. The number
    // moved.
    int32_t Prioritise(const std::string& fileName, const std::string& label);
    // The number of events of the script (with that label, or all).
    int32_t Loaded(const std::string& fileName, const std::string& label) const;
    // The earliest planned time of the script's time events, or empty.
    std::string NextSchedule(const std::string& fileName) const;
    // The log file of the text event fired last, empty when it has none.
    const std::string& LastEventLog() const { return lastLog_; }

    // Host output as it arrives: every active, not inhibited text event whose
    // slogan completes in it becomes due, in the order the slogans complete
    // (once: a trigger already waiting is not queued twice).
    void Feed(const char* bytes, int32_t n);
    // The time events planned at or before now become due: a rescheduled one
    // is planned again at the first step of its interval after now, counted
    // from its planned time; a once-only one leaves the table. One that is
    // inactive or inhibited is not fired but moves on the same way. True when
    // the table changed.
    bool CheckClock(time_t now);

    bool HasTrigger() const { return !triggers_.empty(); }
    // The next due event, taken from the queue.
    Trigger TakeTrigger();
    // Records the window's answer to a trigger (an Answer): counts it,
    // appends to a text event's log file, and gives the line for the
    // messages pane; logProblem says why the log file was not written
    // (empty when it was, or when there is none).
    std::string Fired(const Trigger& trigger, int32_t answer, std::string& logProblem);
    // The window has started the script of the event of that index (at
    // once or after waiting): its log file is the one GETEVENTLOG gives.
    void Started(int32_t index);

    const std::vector<TextEvent>& TextEvents() const { return text_; }
    const std::vector<TimeEvent>& TimeEvents() const { return time_; }

    // The table from a file written by Save. A missing file is an empty
    // table; a damaged one, or one over kMaxEventsFileBytes, leaves the
    // table empty, is kept aside under its name with ".damaged" appended,
    // and problem says what was wrong. Anything but a regular file (a FIFO,
    // a device) is not opened for reading at all: the table stays empty and
    // problem says so. False for all of these.
    bool Load(const std::string& path, std::string& problem);
    // Writes the table through the one writer of whole files, so a reader
    // never sees half a table and only a regular file is replaced.
    bool Save(const std::string& path) const;

private:
    TextEvent* FindText(const std::string& fileName, const std::string& label);
    TimeEvent* FindTime(const std::string& fileName, const std::string& label);
    void Queue(Trigger trigger);
    // The part of the current line of output seen before this arrival.
    std::string LineAround(const char* bytes, int32_t n, int32_t at) const;
    void RememberLine(const char* bytes, int32_t n);

    std::vector<TextEvent> text_;
    std::vector<TimeEvent> time_;
    std::deque<Trigger> triggers_;
    int32_t nextIndex_ = 1;
    std::string lineSoFar_;
    std::string lastLog_;
    // The folder of the events file: log files named without a folder go there.
    std::string folder_;
};

// True when the two labels name the same label (labels are case-blind).
bool SameLabel(const std::string& a, const std::string& b);

}  // namespace events
