// Kavane command file: run for a moment as a script, and its first line read
// once as an expression and once as a parameter list. Every reader and scanner
// loop must take a character or stop, and no text may take the evaluator
// deeper than its nesting limit or a substitution on for ever.
#include "FuzzHost.h"
#include "Kaiengine.h"
#include "Kairteng.h"
#include "Watchdog.h"

#include <algorithm>

namespace {

// Variables whose values name each other or themselves, in braces or bare.
void DefineVariables(KAIrteng& engine) {
    KAIvariablelist& variables = engine.Variables();
    variables.Create("A", 0, 0)->Value() = "1";
    variables.Create("B", 0, 0)->Value() = "A";
    variables.Create("C", 0, 0)->Value() = "{C}";
    variables.Create("D", 0, 0)->Value() = "{A}{D}x";
    variables.Create("E", 0, 0)->Value() = "E";
}

void EvaluateFirstLine(KAIrteng& engine, const uint8_t* data, size_t size) {
    const size_t length = std::min<size_t>(size, ZELstring::MaxLength);
    ZELstring line;
    line.SetBytes(data, int32_t(length));
    int32_t count = 0;
    ZELstring expression = line;
    if (engine.EvaluateExpression(&expression, &count, 0, 3, false) >= 0) engine.valueStack->discard(count);
    ZELstring list = line;
    if (engine.EvaluateParameters(&list, &count, 0, nullptr) > 0 &&
        engine.CheckParameters(count, nullptr) >= 0)
        engine.valueStack->reset();
    engine.valueStack->reset();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    EnterFuzzFolder();
    RegisterKavaneEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteInput("input.cmd", data, size);
    FuzzHost host(ZEL::EngineKavane);
    host.WarnImplicitHostCommands = false;
    KAIrteng& engine = *static_cast<KAIrteng*>(host.GetEngine());
    if (!host.Load("input.cmd")) return 0;
    DefineVariables(engine);
    EvaluateFirstLine(engine, data, size);
    RunBriefly(host);
    return 0;
}
