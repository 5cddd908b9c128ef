// The exit statuses of the main program. A start that cannot go on ends
// with a status other than 0, so that whoever started the program (a
// desktop launcher, an automation client, a test) can tell.
#pragma once

#include <cstdint>

namespace session {

enum ExitStatus : int32_t {
    kExitOk = 0,
    kExitBothModes = 2,             // "-kavane6" and "-qorvane" together
    kExitSessionBelowMinimum = 3,   // SessionError 3
    kExitNoSession = 4,             // SessionError 4: a folder is missing or every session is taken
    kExitSessionNotAvailable = 5,   // SessionError 5
    kExitSessionDeclined = 6,       // SessionError 6: the operator would not take another session
    kExitCommsProgramMissing = 7,   // the communications program is missing or outdated
    kExitStartupFailed = 8,         // any other fatal error at start-up
};

// The exit status for a SessionError code.
inline int32_t ExitStatusForSessionError(int32_t code) {
    return code >= kExitSessionBelowMinimum && code <= kExitSessionDeclined ? code : kExitStartupFailed;
}

}  // namespace session
