// Decoding speed of the terminal model on varied host output: plain
// printout lines, colour-heavy lines and full-screen cursor addressing, each
// beside libvterm on the same bytes in the same run (the counter
// "x_libvterm" is how many times faster the model decodes them). Input
// arrives in 4096-byte blocks, as reads from a connection do;
// bytes_per_second is the model's figure. Also: hostile sequences, and the
// cost of dropping the oldest line at the scroll-back limit, whatever the
// limit.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "Terminal/VT100Decoder.h"
#include "terminal_output.h"

extern "C" {
#include <vterm.h>
}

namespace {

constexpr std::size_t kInputSize = 8 << 20;
constexpr std::size_t kBlock = 4096;
constexpr int kScrollback = 20000;

const std::string& Input(int kind) {
    using namespace termbench;
    static const std::string inputs[] = {PlainLines(kInputSize),
                                         SgrHeavyLines(kInputSize),
                                         CursorHeavyScreens(kInputSize),
                                         Repeated("\x1b[1;2048r", "\x1b[9999H", kInputSize),
                                         Repeated("\x1b[1000;2048r", "\x1b[1H", kInputSize),
                                         Repeated("\x1b[1;99999r", "\x1b[99999H", kInputSize),
                                         Repeated("", "\x1b[2J\x1b[9999H", kInputSize)};
    return inputs[kind];
}

template <typename Feed>
double SecondsToFeed(const std::string& input, Feed feed) {
    const auto begin = std::chrono::steady_clock::now();
    for (std::size_t at = 0; at < input.size(); at += kBlock) feed(input.data() + at, std::min(kBlock, input.size() - at));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

double LibvtermSeconds(const std::string& input) {
    VTerm* vt = vterm_new(24, 80);
    vterm_set_utf8(vt, 0);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    const double seconds =
        SecondsToFeed(input, [vt](const char* data, std::size_t length) { vterm_input_write(vt, data, length); });
    vterm_free(vt);
    return seconds;
}

void Decoder(benchmark::State& state) {
    const std::string& input = Input(static_cast<int>(state.range(0)));
    VT100Decoder decoder;
    decoder.SetMaxLines(kScrollback);
    double decoded = 0, libvterm = 0;
    for (auto _ : state) {
        decoded += SecondsToFeed(input, [&decoder](const char* data, std::size_t length) { decoder.Decode(data, length); });
        benchmark::DoNotOptimize(decoder.GetCursor().row);
        state.PauseTiming();
        libvterm += LibvtermSeconds(input);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
    if (decoded > 0) state.counters["x_libvterm"] = libvterm / decoded;
}

void DecoderHostile(benchmark::State& state) {
    const std::string& input = Input(static_cast<int>(state.range(0)));
    VT100Decoder decoder;
    decoder.SetMaxLines(kScrollback);
    for (auto _ : state) {
        for (std::size_t at = 0; at < input.size(); at += kBlock)
            decoder.Decode(input.data() + at, std::min(kBlock, input.size() - at));
        benchmark::DoNotOptimize(decoder.GetCursor().row);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

// A full store of the given number of lines; each line fed drops the
// oldest. The time per line must not grow with the store.
void TrimAtTheLimit(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    VT100Decoder decoder;
    decoder.SetMaxLines(lines);
    const std::string line = "ALARM 0450 STATE WO  EXCHANGE DATA  BLOCK 12 CLEARED\r\n";
    std::string fill;
    for (int i = 0; i < lines; ++i) fill += line;
    decoder.Decode(fill.data(), fill.size());
    for (auto _ : state) decoder.Decode(line.data(), line.size());
    state.SetItemsProcessed(state.iterations());
}

void Kinds(benchmark::internal::Benchmark* b) {
    b->ArgNames({"input"});
    b->Arg(0)->Arg(1)->Arg(2);
    b->Unit(benchmark::kMillisecond);
}

// The hostile inputs must decode within ten times the time of plain text.
void HostileKinds(benchmark::internal::Benchmark* b) {
    b->ArgNames({"input"});
    b->Arg(0)->Arg(3)->Arg(4)->Arg(5)->Arg(6);
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

// input 0: plain lines, 1: SGR-heavy lines, 2: cursor-heavy screens;
// hostile: 3: ESC[1;2048r then ESC[9999H, 4: ESC[1000;2048r then ESC[1H,
// 5: ESC[1;99999r then ESC[99999H, 6: ESC[2J ESC[9999H
BENCHMARK(Decoder)->Apply(Kinds);
BENCHMARK(DecoderHostile)->Apply(HostileKinds);
BENCHMARK(TrimAtTheLimit)->ArgName("lines")->Arg(1000)->Arg(20000)->Arg(100000);
