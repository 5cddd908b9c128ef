// Host output passes through the script's patterns byte by byte as it
// arrives; this measures that path over a few megabytes of terminal-like text.
#include "Zelpats.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Lines of exchange printout: words, numbers, prompts, CR LF.
std::string MakeHostOutput(size_t bytes) {
    static const char* words[] = {"ALARM", "CLEARED", "<", "EXCHANGE", "DATA", "END", "NOT", "ACCEPTED",
                                  "-->", "BLOCK", "STATE", "WO", "AB", "12", "0450", ";", "--"};
    std::mt19937 random(7);
    std::string out;
    out.reserve(bytes + 64);
    while (out.size() < bytes) {
        for (int w = 0; w < 8; ++w) {
            out += words[random() % std::size(words)];
            out += ' ';
        }
        out += "\r\n";
    }
    out.resize(bytes);
    return out;
}

const std::string& HostOutput() {
    static const std::string data = MakeHostOutput(4 << 20);
    return data;
}

// Feeds all of the output byte by byte, as a stream wait does.
void FeedAll(benchmark::State& state, int32_t level, std::vector<ZELstring> texts) {
    ZELpattern pattern(level, false, int32_t(texts.size()), texts.data());
    const std::string& data = HostOutput();
    int64_t matches = 0;
    for (auto _ : state) {
        pattern.Reset();
        int32_t start = 0;
        for (char c : data) matches += pattern.Feed(uint8_t(c), start) != 0;
        benchmark::DoNotOptimize(matches);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void BM_PlainPrompt(benchmark::State& state) { FeedAll(state, 0, {ZELstring("-->")}); }
void BM_PlainThreeAlternatives(benchmark::State& state) {
    FeedAll(state, 0, {ZELstring("NOT ACCEPTED"), ZELstring("EXCHANGE DATA"), ZELstring("<")});
}
void BM_WildCards(benchmark::State& state) {
    FeedAll(state, 1, {ZELstring("ALARM*CLEARED"), ZELstring("BLOCK ?? STATE"), ZELstring("END*;")});
}

// A buffer scan over the whole output: the wait ends at the first match, so
// the pattern looks for text that never comes.
void BM_ScanWithoutMatch(benchmark::State& state) {
    ZELstring texts[] = {ZELstring("NO SUCH TEXT"), ZELstring("ALARM*NEVER")};
    ZELpattern pattern(1, true, 2, texts);
    const std::string& data = HostOutput();
    for (auto _ : state) {
        pattern.Reset();
        int32_t start = 0, end = 0;
        benchmark::DoNotOptimize(pattern.Scan(data.data(), int32_t(data.size()), start, end));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

}  // namespace

BENCHMARK(BM_PlainPrompt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainThreeAlternatives)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WildCards)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanWithoutMatch)->Unit(benchmark::kMillisecond);
