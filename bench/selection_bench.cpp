// Select All and Copy over a long scroll-back: the time grows with the text
// copied, and the selection itself holds a few ranges whatever the number of
// rows (the counter "selection_bytes" is what it allocates for them).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <string>

#include "Terminal/TerminalSelection.h"
#include "Terminal/VT100Decoder.h"

namespace {

// Bytes allocated while a counted block runs.
std::size_t allocated = 0;
bool counting = false;

TermLines Filled(int rowCount, int width) {
    TermLines rows(rowCount);
    for (int r = 0; r < rowCount; ++r) {
        TermRow& row = rows.push_back();
        for (int c = 0; c < width; ++c) row.push_back(TermChar{0, static_cast<std::uint8_t>('a' + (r + c) % 26)});
    }
    return rows;
}

void SelectAllAndCopy(benchmark::State& state) {
    const int rowCount = static_cast<int>(state.range(0));
    const int width = static_cast<int>(state.range(1));
    const TermLines rows = Filled(rowCount, width);
    std::size_t copied = 0;
    std::size_t selectionBytes = 0;
    for (auto _ : state) {
        TerminalSelection selection;
        allocated = 0;
        counting = true;
        selection.ToggleWholeRows(0, rowCount - 1);
        counting = false;
        selectionBytes = allocated;
        const std::string text = selection.Text(rows);
        copied += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(copied));
    state.counters["selection_bytes"] = static_cast<double>(selectionBytes);
}
BENCHMARK(SelectAllAndCopy)->Args({20'000, 80})->Args({100'000, 80})->Args({100'000, 200})->Unit(benchmark::kMillisecond);

}  // namespace

void* operator new(std::size_t size) {
    if (counting) allocated += size;
    if (void* block = std::malloc(size != 0 ? size : 1)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
