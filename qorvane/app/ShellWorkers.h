// What the main window owns of the worker side: the script hosts, the
// threads that run them and the automation thread's start event.
#pragma once

#include "app/TForm1.h"
#include "app/UserScriptPort.h"
#include "Event.h"
#include "hosts/qorcommszel.h"
#include "hosts/qorscriptzel.h"
#include "hosts/thread_qorauto.h"
#include "hosts/thread_qorcomms.h"
#include "hosts/thread_qorscript.h"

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

// Declared in the order of need: each thread ends before what it uses.
struct TForm1::Workers {
    platform::Event autoStart{platform::EventReset::Manual, false};
    std::unique_ptr<qorcommszel> commsHost;
    std::unique_ptr<qorscriptzel> scriptHost;
    std::unique_ptr<ScriptHostPort> scriptPort;
    std::unique_ptr<thread_qorcomms> commsThread;
    std::unique_ptr<thread_qorscript> scriptThread;
    std::unique_ptr<thread_qorauto> autoThread;
};

