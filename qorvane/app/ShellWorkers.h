// The worker side as the main window uses it: the shell's hosts and
// threads, and the user-script host as the dispatcher answers it.
#pragma once

#include "app/TForm1.h"
#include "app/UserScriptPort.h"
#include "hosts/ThreadShell.h"

#include <memory>

// The user-script host as the dispatcher writes its answers.
class ScriptHostPort : public UserScriptPort {
public:
    explicit ScriptHostPort(qorscriptzel& host) : host_(host) {}
    ZEL& Host() override { return host_; }
    void SetRequestOk(bool ok) override { host_.requestOk = ok; }
    void RewindLine() override { host_.RewindLine(); }
    qorscriptzel* ScriptHost() override { return &host_; }

private:
    qorscriptzel& host_;
};
