// Feeding speed of the older terminal's emulations, byte by byte as the
// component feeds them: the varied printout lines the terminal model's
// benchmark feeds, beside hostile sequences, which must stay within ten
// times the time of plain text.
#include <benchmark/benchmark.h>

#include <string>

#include "MyVT/MyVTEmulation.h"
#include "terminal_output.h"

namespace {

constexpr std::size_t kInputSize = 2 << 20;
constexpr int kTeletypeRows = 10000;  // the largest buffer the component allows

const std::string& Input(int kind) {
    using termbench::Repeated;
    static const std::string inputs[] = {
        termbench::PlainLines(kInputSize),
        Repeated("", "\x1bM", kInputSize),                        // reverse index
        Repeated("", "\x1b[9999H", kInputSize),                   // cursor to the last row, deep in the buffer
        Repeated("\x1b[9999B.", "\x1b[2J", kInputSize),           // erase the whole buffer
        Repeated("\x1b[9999B.", "\x1b[1;1H\x1b[0J", kInputSize),  // erase below the top row
    };
    return inputs[kind];
}

template <typename Emulation>
void Feed(benchmark::State& state, Emulation& emulation) {
    const std::string& input = Input(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (const char c : input) emulation.Put(static_cast<std::uint8_t>(c));
        benchmark::DoNotOptimize(emulation.CursorRow());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void Teletype(benchmark::State& state) {
    MyVTSettings settings;
    dumbemul emulation(kTeletypeRows, settings);
    Feed(state, emulation);
}

void Screen(benchmark::State& state) {
    MyVTSettings settings;
    vt100emul emulation(settings);
    Feed(state, emulation);
}

void Kinds(benchmark::internal::Benchmark* b) {
    b->ArgNames({"input"});
    b->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4);
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

// input 0: plain text; hostile: 1: ESC M, 2: ESC[9999H, 3: ESC[2J after a
// row deep in the buffer, 4: ESC[1;1H ESC[0J after a row deep in the buffer
BENCHMARK(Teletype)->Apply(Kinds);
BENCHMARK(Screen)->Apply(Kinds);
