// Command history files: the input as the file's bytes, split into lines and
// loaded into the rows of a history as a start-up does. Loading never
// faults, keeps at most the history's rows, leaves a valid current row, and
// the text a save would write loads back into the same rows.
#include "CommandHistory/CommandHistoryList.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The rows of the history the tests load into.
constexpr int kRows = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CommandHistoryList history(kRows);
    history.LoadLines(SplitTextLines(bytes));
    if (history.RowCount() != kRows) std::abort();
    if (history.CurrentRow() < 0 || history.CurrentRow() >= history.RowCount()) std::abort();

    CommandHistoryList again(kRows);
    again.LoadLines(SplitTextLines(history.SaveText()));
    for (int row = 0; row < kRows; ++row)
        if (again.Cell(row) != history.Cell(row)) std::abort();
    if (again.CurrentRow() != history.CurrentRow()) std::abort();
    return 0;
}
