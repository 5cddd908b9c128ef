// LOADXML: the input as the document, read into variables under a prefix
// with a size limit of 64 K characters. A document is either refused with a
// reason or stored; keys and values stay within a script string, and no
// document costs more than its bytes (entities expand at most to the limit).
#include "TimeBudget.h"
#include "Zelxml.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

// Loads the reader module and sets its parser up before the first unit is
// timed.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::map<ZELstring, ZELstring> variables;
    std::string error;
    ZELXML::Load("<r/>", ZELstring("X."), variables, error, 64 * 1024);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const TimeBudget budget(size, "fuzz_loadxml", 50.0, 200.0);
    std::map<ZELstring, ZELstring> variables;
    variables[ZELstring("X.r.1")] = ZELstring("taken");
    std::string error;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool loaded = ZELXML::Load(text, ZELstring("X."), variables, error, 64 * 1024);
    if (!loaded && error.empty()) std::abort();
    if (variables[ZELstring("X.r.1")] != ZELstring("taken")) std::abort();  // never overwritten
    budget.Check();
    return 0;
}
