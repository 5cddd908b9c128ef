// A settings file of many thousand keys (a large session.ini, a keyword
// table kept as settings): writing every key and saving the file should cost
// about the same per key whatever the number of keys.
#include "TVelmundIniFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "TempFolder.h"

namespace {

// Writes state.range(0) keys over a few sections, then saves.
void WriteAndSave(benchmark::State& state) {
    const int64_t keys = state.range(0);
    TempFolder folder;
    const std::string path = folder / "session.ini";
    for (auto _ : state) {
        std::remove(path.c_str());
        platform::TVelmundIniFile file(path);
        for (int64_t n = 0; n < keys; ++n)
            file.WriteString("section" + std::to_string(n % 16), "key" + std::to_string(n), "value " + std::to_string(n));
        benchmark::DoNotOptimize(file.UpdateFile());
    }
    state.SetItemsProcessed(state.iterations() * keys);
}
BENCHMARK(WriteAndSave)->Arg(1000)->Arg(16000)->Unit(benchmark::kMillisecond);

// Reads every key of a file of state.range(0) keys.
void ReadAll(benchmark::State& state) {
    const int64_t keys = state.range(0);
    TempFolder folder;
    const std::string path = folder / "session.ini";
    {
        platform::TVelmundIniFile file(path);
        for (int64_t n = 0; n < keys; ++n) file.WriteInteger("section", "key" + std::to_string(n), int32_t(n));
        file.UpdateFile();
    }
    for (auto _ : state) {
        const platform::TVelmundIniFile file(path);
        int64_t sum = 0;
        for (int64_t n = 0; n < keys; ++n) sum += file.ReadInteger("section", "KEY" + std::to_string(n), 0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * keys);
}
BENCHMARK(ReadAll)->Arg(1000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace
