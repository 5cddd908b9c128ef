// The virtual machine's fetch loop on a loop-heavy image: integer arithmetic,
// a conditional branch, array element access and a subroutine call per round.
#include "../tests/support/ZelAssembler.h"
#include "zel.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

constexpr int32_t Rounds = 100000;
// Instructions executed per round of the loop below.
constexpr int64_t InstructionsPerRound = 17;

std::string SaveLoopImage() {
    ZelAssembler a;
    const int32_t i = a.Integer(Rounds), sum = a.Integer(0), cells = a.Array(4, {0, 15});
    auto top = a.NewLabel(), done = a.NewLabel(), sub = a.NewLabel();
    a.Bind(top).Op(OP_iPUSHd, {i}).Branch(OP_BIFZi, done);                           // 3
    a.Op(OP_iPUSHd, {sum}).Op(OP_iPUSHd, {i}).Op(OP_iADD).Op(OP_iPOPd, {sum});       // 4
    a.Op(OP_iPUSHd, {i}).Op(OP_iPUSHd, {i}).Int(15).Op(OP_iAND).Op(OP_aiPOPd, {cells});  // 5
    a.Jump(OP_JSRi, sub).Op(OP_iDECd, {i}).Branch(OP_BRAi, top);                     // 3 (+2 in sub)
    a.Bind(done).Op(OP_iPUSHd, {sum}).Int(1).Op(OP_QUIT).Op(OP_EOF);
    a.Bind(sub).Op(OP_iINCd, {sum}).Op(OP_RTS);
    const std::string path = "/tmp/qorvane-vm-bench-" + std::to_string(::getpid()) + ".zel";
    return a.Save(path);
}

class QuietHost : public ZEL {
public:
    QuietHost() : ZEL(10, ZEL::EngineZel) { CheckDefault = false; }
};

void BM_FetchLoop(benchmark::State& state) {
    const std::string path = SaveLoopImage();
    QuietHost host;
    for (auto _ : state) {
        if (!host.Load(path.c_str())) {
            state.SkipWithError("the image did not load");
            break;
        }
        host.Run(1);
        benchmark::DoNotOptimize(host.ExitStatus);
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * Rounds * InstructionsPerRound);
}
BENCHMARK(BM_FetchLoop)->Unit(benchmark::kMillisecond);

}  // namespace
