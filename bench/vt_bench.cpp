// Decoding speed of the terminal model on three kinds of host output, and
// libvterm on the same bytes for comparison. Input arrives in 4096-byte
// blocks, as reads from a connection do; bytes_per_second is the figure.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "Terminal/VT100Decoder.h"

extern "C" {
#include <vterm.h>
}

namespace {

constexpr std::size_t kInputSize = 8 << 20;
constexpr std::size_t kBlock = 4096;

// Printout lines as a network element sends them.
std::string PlainText() {
    std::string text;
    int line = 0;
    while (text.size() < kInputSize) {
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, "RLSBP:CELL=CELL%05d;  CELL SYSTEM BCCH NO %4d  STATE ACTIVE  TIME 12:%02d\r\n",
                      line, line % 1024, line % 60);
        text += buffer;
        ++line;
    }
    return text;
}

// Colour-heavy output: a rendition change every few characters.
std::string SgrHeavy() {
    std::string text;
    int line = 0;
    while (text.size() < kInputSize) {
        char buffer[256];
        std::snprintf(buffer, sizeof buffer,
                      "\x1b[1;32m%05d\x1b[0m \x1b[36mcell\x1b[0m=\x1b[1;33m%d\x1b[0m \x1b[31;44mALARM\x1b[0m "
                      "\x1b[7mstate\x1b[m \x1b[4mlink\x1b[0m ok\r\n",
                      line, line % 977);
        text += buffer;
        ++line;
    }
    return text;
}

// Full-screen output: every row of a 24 x 80 screen addressed and rewritten,
// the screen cleared now and then.
std::string CursorAddressing() {
    std::string text;
    int frame = 0;
    while (text.size() < kInputSize) {
        if (frame % 10 == 0) text += "\x1b[H\x1b[2J";
        for (int row = 1; row <= 24; ++row) {
            char buffer[160];
            std::snprintf(buffer, sizeof buffer, "\x1b[%d;1H%-70s%08d\x1b[K", row, "screen line of the status display",
                          frame * 24 + row);
            text += buffer;
        }
        ++frame;
    }
    return text;
}

// Hostile output: a scrolling region set once, then one short sequence
// repeated that scrolls it as far as it reaches (a cursor position below the
// region, above it, or both far past the screen and the line limit).
std::string Repeated(const std::string& once, const std::string& sequence) {
    std::string text = once;
    while (text.size() < kInputSize) text += sequence;
    return text;
}

const std::string& Input(int kind) {
    static const std::string inputs[] = {PlainText(),
                                         SgrHeavy(),
                                         CursorAddressing(),
                                         Repeated("\x1b[1;2048r", "\x1b[9999H"),
                                         Repeated("\x1b[1000;2048r", "\x1b[1H"),
                                         Repeated("\x1b[1;99999r", "\x1b[99999H")};
    return inputs[kind];
}

void Decoder(benchmark::State& state) {
    const std::string& input = Input(static_cast<int>(state.range(0)));
    VT100Decoder decoder;
    decoder.SetMaxLines(2730);
    for (auto _ : state) {
        for (std::size_t at = 0; at < input.size(); at += kBlock)
            decoder.Decode(input.data() + at, std::min(kBlock, input.size() - at));
        benchmark::DoNotOptimize(decoder.GetCursor().row);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void Libvterm(benchmark::State& state) {
    const std::string& input = Input(static_cast<int>(state.range(0)));
    VTerm* vt = vterm_new(24, 80);
    vterm_set_utf8(vt, 0);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    for (auto _ : state) {
        for (std::size_t at = 0; at < input.size(); at += kBlock)
            vterm_input_write(vt, input.data() + at, std::min(kBlock, input.size() - at));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
    vterm_free(vt);
}

void Kinds(benchmark::internal::Benchmark* b) {
    b->ArgNames({"input"});
    b->Arg(0)->Arg(1)->Arg(2);
    b->Unit(benchmark::kMillisecond);
}

// The hostile inputs must decode within ten times the time of plain text.
void HostileKinds(benchmark::internal::Benchmark* b) {
    b->ArgNames({"input"});
    b->Arg(0)->Arg(3)->Arg(4)->Arg(5);
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

// input 0: plain text, 1: SGR-heavy, 2: cursor addressing; hostile: 3:
// ESC[1;2048r then ESC[9999H, 4: ESC[1000;2048r then ESC[1H, 5: ESC[1;99999r
// then ESC[99999H
BENCHMARK(Decoder)->Apply(Kinds);
BENCHMARK(Libvterm)->Apply(Kinds);
BENCHMARK(Decoder)->Name("DecoderHostile")->Apply(HostileKinds);
