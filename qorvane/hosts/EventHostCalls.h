// The host calls (DOCMD) through which the communications program keeps its
// events in an EventTable of the comms host. The table's file is
// events.dat in the folder of the session's settings file.
//
// Calls (rN is register N; strings as text, "int" four bytes):
//   EVLOAD                                   reads the session's file: r0 "OK", or
//                                            r0 "FAILED", r1 what was wrong
//   EVTEXTSET r0 file, r1 flags, r2 slogan, r3 log file, r4 int index replaced
//   EVTIMESET r0 file, r1 flags, r2 start time, r3 schedule, r4 int index replaced
//                                            r0 "OK" or "FAILED", r1 int error,
//                                            r2 int the event's index; a
//                                            replaced index (0: none) is
//                                            removed only when the set succeeds
//   EVDELETE r0 file, r1 label, r2 int index r1 int the number removed
//   EVSETPRI r0 file, r1 label               r1 int the number moved to the front
//   EVLOADED r0 file, r1 label               r1 int the number of events
//   EVSCHED r0 file                          r1 the next planned time or empty
//   EVLOG                                    r1 the fired text event's log file,
//                                            r2 int 1 when it has one
//   EVTEXTENTRY r0 int n (from 1)            r0 "OK", r1 flags, r2 slogan, r3 file,
//                                            r4 log file, r5 int index; else "NONE"
//   EVTIMEENTRY r0 int n                     r0 "OK", r1 flags, r2 start time,
//                                            r3 file, r4 schedule, r5 int index
//   EVFEED r0 host output                    r1 int 1 when a trigger is waiting
//   EVCLOCK                                  r1 int 1 when the time events changed,
//                                            r2 int 1 when a trigger is waiting
//   EVNEXT                                   r0 "OK", r1 file, r2 label, r3 int
//                                            index, r4 what it is for the messages
//                                            ("text event 'SLOGAN'"), r5 int 1 for
//                                            a text event; "NONE" when nothing is due
//   EVFIRED r0 int the window's answer       r1 the line for the messages pane,
//           (-1 runs, 1 waits, 0 refused)    r2 why the log file was not written
//                                            (empty: it was, or there is none)
//   EVSTARTED r0 int index                   the window started that event's
//                                            script: EVLOG gives its log file
// A change of the table is written to the file at once; a set that cannot
// be written is undone and fails with NotSaved.
#pragma once

#include "hosts/EventTable.h"
#include "Zelcomon_string.h"

#include <functional>
#include <string>
#include <vector>

class EventHostCalls {
public:
    explicit EventHostCalls(std::function<std::string()> sessionSettingsFile);

    static bool Serves(const std::string& name);
    // Carries out the call on the registers; false only for a name it does
    // not serve.
    bool Call(const std::string& name, std::vector<ZELstring>& registers);

    const events::EventTable& Table() const { return table_; }

private:
    void Set(bool text, std::vector<ZELstring>& r);
    void Entry(bool text, std::vector<ZELstring>& r) const;
    bool Store();

    std::function<std::string()> sessionSettingsFile_;
    std::string path_;
    events::EventTable table_;
    events::Trigger firing_;
};
