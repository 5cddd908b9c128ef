/*
 * Carries out named calls by decoding registers into arguments for one event table and writing the
 * answers back into the same registers, so a branch has to read its inputs before it overwrites
 * them. EVLOAD sets the path that later changes are saved to and must come before any change that
 * should reach a file. Firing takes several calls: EVFEED and EVCLOCK report a waiting trigger,
 * EVNEXT takes it from the table and keeps it, and EVFIRED passes the window's answer on for that
 * kept trigger.
 */
#include "hosts/EventHostCalls.h"

#include "zel_codes.h"

#include <algorithm>
#include <ctime>

namespace {

constexpr const char* kNone = "NONE";

std::string Text(const ZELstring& r) { return std::string(r.Data(), size_t(r.Length())); }

// Text longer than a register can hold is cut off at MaxLength bytes.
void SetText(ZELstring& r, const std::string& text) {
    r.SetBytes(text.data(), int32_t(std::min(text.size(), size_t(ZELstring::MaxLength))));
}

// An inhibited, inactive event labelled LOGON gives YNLOGON.
std::string Flags(bool inhibited, bool active, const std::string& label) {
    return std::string(inhibited ? "Y" : "N") + (active ? "Y" : "N") + label;
}

}  // namespace

EventHostCalls::EventHostCalls(std::function<std::string()> sessionSettingsFile)
    : sessionSettingsFile_(std::move(sessionSettingsFile)) {}

// The list has to match the names that Call handles.
bool EventHostCalls::Serves(const std::string& name) {
    for (const char* call : {"EVLOAD", "EVTEXTSET", "EVTIMESET", "EVDELETE", "EVSETPRI", "EVLOADED", "EVSCHED",
                             "EVLOG", "EVTEXTENTRY", "EVTIMEENTRY", "EVFEED", "EVCLOCK", "EVNEXT", "EVFIRED",
                             "EVSTARTED"})
        if (name == call) return true;
    return false;
}

// Without a session there is no file: the events then last as long as the run.
bool EventHostCalls::Store() { return path_.empty() || table_.Save(path_); }

// An edit of an event names the event it replaces: that one goes only with
// the new record's success, so a refused edit leaves the old event as it was.
void EventHostCalls::Set(bool text, std::vector<ZELstring>& r) {
    // The copy undoes both steps below, the removal of the old event and the set itself, when the
    // set is refused or the file cannot be written.
    const events::EventTable before = table_;
    // A register that is not exactly four bytes long counts as 0, so no event is replaced.
    const int32_t replaced = r[4].Length() == 4 ? r[4].IntegerBytes() : 0;
    if (replaced != 0) table_.Delete(std::string(), std::string(), replaced);
    int32_t index = 0;
    events::Error error = text ? table_.SetText(Text(r[0]), Text(r[1]), Text(r[2]), Text(r[3]), index)
                               : table_.SetTime(Text(r[0]), Text(r[1]), Text(r[2]), Text(r[3]), index);
    if (error == events::Ok && !Store()) error = events::NotSaved;
    if (error != events::Ok) table_ = before;
    r[0] = error == events::Ok ? ZELanswer::Ok : ZELanswer::Failed;
    r[1].SetIntegerBytes(error);
    r[2].SetIntegerBytes(index);
}

// A caller can list the events by counting n up from 1 until NONE comes back; that answer leaves
// the other registers as they were.
void EventHostCalls::Entry(bool text, std::vector<ZELstring>& r) const {
    const int32_t n = r[0].IntegerBytes();
    const size_t count = text ? table_.TextEvents().size() : table_.TimeEvents().size();
    // Without the lower bound, n = 0 would pass the second test and index before the first event.
    if (n < 1 || size_t(n) > count) {
        r[0] = kNone;
        return;
    }
    r[0] = ZELanswer::Ok;
    if (text) {
        const events::TextEvent& e = table_.TextEvents()[size_t(n - 1)];
        SetText(r[1], Flags(e.inhibited, e.active, e.label));
        SetText(r[2], e.slogan);
        SetText(r[3], e.fileName);
        SetText(r[4], e.logFile);
        r[5].SetIntegerBytes(e.index);
    } else {
        const events::TimeEvent& e = table_.TimeEvents()[size_t(n - 1)];
        SetText(r[1], Flags(e.inhibited, e.active, e.label));
        SetText(r[2], e.startTime);
        SetText(r[3], e.fileName);
        // An interval of 5 gives A5 when the event reschedules and M5 when it does not.
        SetText(r[4], (e.reschedule ? "A" : "M") + e.interval);
        r[5].SetIntegerBytes(e.index);
    }
}

// The vector must hold at least six registers, since answers go up to r[5].
bool EventHostCalls::Call(const std::string& name, std::vector<ZELstring>& r) {
    if (name == "EVLOAD") {
        const std::string settings = sessionSettingsFile_ ? sessionSettingsFile_() : std::string();
        const size_t slash = settings.find_last_of('/');
        // /home/me/a.ini gives /home/me/events.dat. A name without a slash leaves the path empty,
        // so nothing is loaded and Store succeeds without writing.
        path_ = slash == std::string::npos ? std::string() : settings.substr(0, slash) + "/events.dat";
        std::string problem;
        const bool loaded = path_.empty() || table_.Load(path_, problem);
        r[0] = loaded ? ZELanswer::Ok : ZELanswer::Failed;
        SetText(r[1], problem);
    } else if (name == "EVTEXTSET" || name == "EVTIMESET") {
        Set(name == "EVTEXTSET", r);
    } else if (name == "EVDELETE") {
        const int32_t removed = table_.Delete(Text(r[0]), Text(r[1]), r[2].Length() == 4 ? r[2].IntegerBytes() : 0);
        if (removed > 0) Store();
        r[0] = ZELanswer::Ok;
        r[1].SetIntegerBytes(removed);
    } else if (name == "EVSETPRI") {
        const int32_t moved = table_.Prioritise(Text(r[0]), Text(r[1]));
        if (moved > 0) Store();
        r[0] = ZELanswer::Ok;
        r[1].SetIntegerBytes(moved);
    } else if (name == "EVLOADED") {
        // r[0] still holds the file name here, so its answer has to be written last.
        r[1].SetIntegerBytes(table_.Loaded(Text(r[0]), Text(r[1])));
        r[0] = ZELanswer::Ok;
    } else if (name == "EVSCHED") {
        SetText(r[1], table_.NextSchedule(Text(r[0])));
        r[0] = ZELanswer::Ok;
    } else if (name == "EVLOG") {
        SetText(r[1], table_.LastEventLog());
        r[2].SetIntegerBytes(table_.LastEventLog().empty() ? 0 : 1);
        r[0] = ZELanswer::Ok;
    } else if (name == "EVTEXTENTRY" || name == "EVTIMEENTRY") {
        Entry(name == "EVTEXTENTRY", r);
    } else if (name == "EVFEED") {
        table_.Feed(r[0].Data(), r[0].Length());
        // This only looks: the trigger stays in the table until EVNEXT takes it.
        r[1].SetIntegerBytes(table_.HasTrigger() ? 1 : 0);
        r[0] = ZELanswer::Ok;
    } else if (name == "EVCLOCK") {
        const bool changed = table_.CheckClock(std::time(nullptr));
        if (changed) Store();
        r[1].SetIntegerBytes(changed ? 1 : 0);
        r[2].SetIntegerBytes(table_.HasTrigger() ? 1 : 0);
        r[0] = ZELanswer::Ok;
    } else if (name == "EVNEXT") {
        if (!table_.HasTrigger()) {
            r[0] = kNone;
            return true;
        }
        // Kept for EVFIRED, whose registers do not name the event. Another EVNEXT replaces it, so
        // EVFIRED has to come before the next one.
        firing_ = table_.TakeTrigger();
        r[0] = ZELanswer::Ok;
        SetText(r[1], firing_.fileName);
        SetText(r[2], firing_.label);
        r[3].SetIntegerBytes(firing_.index);
        SetText(r[4], firing_.what);
        r[5].SetIntegerBytes(firing_.text ? 1 : 0);
    } else if (name == "EVFIRED") {
        std::string logProblem;
        SetText(r[1], table_.Fired(firing_, r[0].IntegerBytes(), logProblem));
        SetText(r[2], logProblem);
        r[0] = ZELanswer::Ok;
    } else if (name == "EVSTARTED") {
        // The index comes from the caller and not from firing_, since a script that had to wait
        // may start after a later EVNEXT has replaced that trigger.
        table_.Started(r[0].IntegerBytes());
        r[0] = ZELanswer::Ok;
    } else {
        return false;
    }
    return true;
}
