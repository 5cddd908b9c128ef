// Source text: compiled in memory, then, when it compiles, run for a moment.
// Every parse loop must take a token or stop, and a run of any program the
// compiler accepts must stay inside its image.
#include "FuzzHost.h"
#include "Watchdog.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    EnterFuzzFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteInput("input.zls", data, size);
    FuzzHost host;
    host.MaxErrors = 10;
    if (!host.Load("input.zls")) return 0;
    RunBriefly(host);
    return 0;
}
