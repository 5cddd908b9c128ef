// qorcommszel: the script host of the communications program. Its output and
// debug lines go to the main window (MAIN 101 and 100), its application
// keywords are the host calls below (settings files, the shared table), and
// its stream factory makes the telnet and serial streams, whose notices come
// to COMM. COMM is its message queue, so the program's message keywords read
// COMM and post to the other queues.
//
// Host calls (DOCMD, compared exactly; rN is register N; the names are
// ZELrequest's and the answer words ZELanswer's, in zel_codes.h):
//   SETALLOK                               sets the all-OK event
//   GETQORVANEINIINFO r0 section, r1 key   r0 "OK" or "BADKEY" (value begins
//   GETSESSIONINIINFO                      with "*" or is missing), r1 value
//   GETUMODINIINFO                           (user's qorvane.ini, the session's
//                                            session.ini, the machine's umodule.ini)
//   SETQORVANEINIINFO r0 section, r1 key, r2 value
//   SETSESSIONINIINFO                      refused (r0 "FAILED", false) when the
//                                            value cannot be kept in the file
//   GETSHARED r0 key            found: r0 "OK", r1 value, r2 value2; else r1 "BADKEY"
//   SETSHARED r0 key, r1 value, r2 value2     stored: r0 "OK"; else r1 "FAILED"
//   LDAPSEARCH r0 server, r1 entry name, r2 attribute, [r3 "user:password"]
//                               found: r0 "OK", r1 the attribute's first
//                               value; else r0 the error text, r1 empty
//   EV...                       the events (EventHostCalls.h)
// Any other name or kind: r0 "FAILED", false.
#pragma once

#include "Event.h"
#include "hosts/EventHostCalls.h"
#include "hosts/sharedmem.h"
#include "session/SessionSnapshot.h"
#include "zel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class MessageQueue;

class qorcommszel : public ZEL {
public:
    static constexpr int32_t kRegisterCount = 100;

    struct Setup {
        // The current session, read at each settings call (none: no
        // session settings).
        std::shared_ptr<const session::CurrentSession> session;
        std::string qorvaneIni;   // the user's qorvane.ini
        std::string umoduleIni;   // the machine's umodule.ini
        // Shows a box (text, caption) on the GUI thread; may be empty.
        std::function<void(const std::string& text, const std::string& caption)> showBox;
        // Opening the shared table (see sharedmem).
        sharedmem::Opening sharedOpening;
        std::string sharedBlockName = sharedmem::kBlockName;
    };

    // The communications program beside the main program: the program's
    // path with its extension (if any) replaced by ".zel".
    static std::string ProgramPathFor(const std::string& executable);

    // Opens the shared table at once. comm is the COMM queue of the bus.
    qorcommszel(::MessageQueue* comm, std::string programPath, Setup setup);
    ~qorcommszel() override;

    void Output(const ZELstring& text, bool lineEnd, int32_t target) override;
    void Debug(int32_t level, const ZELstring& text, bool lineEnd) override;
    bool HostRequest(int32_t group, const ZELstring& keyword, int32_t count) override;
    ZELbasestream* CreateStream(const ZELstring& type, const ZELstring& destination, const ZELstring& options,
                                const ZELstring& further) override;

    const std::string& ProgramPath() const { return programPath_; }
    ::MessageQueue* Queue() const { return comm_; }
    sharedmem& SharedTable() { return *shared_; }

    platform::Event allOk{platform::EventReset::Auto};

private:
    // Posts a message of the type with a0 := text to MAIN.
    void PostText(int32_t type, const ZELstring& text);
    // The current session's session.ini; empty without a session.
    std::string SessionSettingsFile() const;
    void ReadIni(const std::string& file);
    bool WriteIni(const std::string& file);
    // LDAPSEARCH: count is the number of registers the call gives.
    bool SearchDirectory(int32_t count);
    void GetShared();
    void SetShared();

    ::MessageQueue* const comm_;
    const std::string programPath_;
    const Setup setup_;
    std::unique_ptr<sharedmem> shared_;
    EventHostCalls events_;
};
