// The script's request that a window of the main window answers (INPUT,
// INKEY, PROMPT, SELFILE, MENU, FORM and DIALOG): it gets an identity when
// its window opens, and the window's answer carries that identity back. Only
// the answer of the request still pending is taken; a request withdrawn
// (the script paused or stopped) or replaced by a later one answers
// nothing, so a window left open can never answer another request.
#pragma once

#include "app/RequestIdentity.h"

#include <cstdint>

class WindowRequest {
public:
    using Identity = uint32_t;

    // A new request, now the pending one.
    Identity Open() {
        last_ = NextRequestIdentity(last_);
        pending_ = last_;
        return pending_;
    }
    void Withdraw() { pending_ = 0; }
    bool IsPending(Identity identity) const { return identity != 0 && identity == pending_; }
    // True for the first answer of the pending request, which is then no
    // longer pending; false for any other answer.
    bool Take(Identity identity) {
        if (!IsPending(identity)) return false;
        pending_ = 0;
        return true;
    }

private:
    Identity last_ = 0;
    Identity pending_ = 0;
};
