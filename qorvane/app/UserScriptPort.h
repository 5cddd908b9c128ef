// What the main window reaches of the user-script host while the script
// thread waits in a request: the base host (registers, last error, engine,
// message table, exit request) and the host's request-succeeded answer.
// The script thread is blocked for the whole time, so nothing else guards
// these fields; the window writes them before it signals USER.
#pragma once

class ZEL;
class qorscriptzel;

class UserScriptPort {
public:
    virtual ~UserScriptPort() = default;
    virtual ZEL& Host() = 0;
    virtual void SetRequestOk(bool ok) = 0;
    // The engine steps back to the start of the current line and halts.
    virtual void RewindLine() = 0;
    // The user-script host itself, for the run control's pause, step and
    // position calls; null where the window runs without one.
    virtual qorscriptzel* ScriptHost() { return nullptr; }
};
