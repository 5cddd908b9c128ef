// Compiled image: loaded with the CRC check off and run for a moment. The
// loader refuses what it cannot lay out; the machine ends a run on any
// operand it cannot trust; nothing is read or written outside the image.
#include "FuzzHost.h"
#include "Watchdog.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    EnterFuzzFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteInput("input.zel", data, size);
    FuzzHost host;
    // Only images: a source is the other target's input.
    host.CompileSource = false;
    if (!host.Load("input.zel")) return 0;
    RunBriefly(host);
    return 0;
}
