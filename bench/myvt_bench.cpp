// Feeding speed of the older terminal's emulations, byte by byte as the
// component feeds them: plain printout lines beside hostile sequences, which
// must stay within ten times the time of plain text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "MyVT/MyVTEmulation.h"

namespace {

constexpr std::size_t kInputSize = 2 << 20;
constexpr int kTeletypeRows = 10000;  // the largest buffer the component allows

std::string PlainText() {
    std::string text;
    int line = 0;
    while (text.size() < kInputSize) {
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, "RLSBP:CELL=CELL%05d;  CELL SYSTEM BCCH NO %4d  STATE ACTIVE\r\n", line,
                      line % 1024);
        text += buffer;
        ++line;
    }
    return text;
}

std::string Repeated(const std::string& once, const std::string& sequence) {
    std::string text = once;
    while (text.size() < kInputSize) text += sequence;
    return text;
}

const std::string& Input(int kind) {
    static const std::string inputs[] = {
        PlainText(),
        Repeated("", "\x1bM"),                      // reverse index
        Repeated("", "\x1b[9999H"),                 // cursor to the last row, deep in the buffer
        Repeated("\x1b[9999B.", "\x1b[2J"),         // erase the whole buffer
        Repeated("\x1b[9999B.", "\x1b[1;1H\x1b[0J"), // erase below the top row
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
