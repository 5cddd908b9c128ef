// Terminal decoder: host output fed in blocks (sizes taken from the input's
// first byte) to one decoder and byte by byte to another, with the view's
// moves now and then (the cursor just past the row, as ScrollToEnd leaves
// it), then the scripts' screen reading. Both must leave the same rows within
// their bounds, and no input may cost more than its bytes.
#include "TimeBudget.h"
#include "Terminal/VT100Decoder.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void CheckBounds(const VT100Decoder& decoder) {
    const TermLines& rows = decoder.GetRows();
    if (rows.size() < 1 || rows.size() > decoder.GetMaxLines()) std::abort();
    for (int r = 0; r < rows.size(); ++r)
        if (static_cast<int>(rows[r].size()) > VT100Decoder::kMaxColumns) std::abort();
    if (decoder.GetCursor().row < 0 || decoder.GetCursor().row >= decoder.GetMaxLines()) std::abort();
}

bool SameRows(const VT100Decoder& a, const VT100Decoder& b) {
    if (a.GetRows().size() != b.GetRows().size()) return false;
    for (int r = 0; r < a.GetRows().size(); ++r)
        if (!(a.GetRows()[r] == b.GetRows()[r])) return false;
    return a.GetCursor().row == b.GetCursor().row && a.GetCursor().col == b.GetCursor().col;
}

void ReadScreen(VT100Decoder& decoder, std::uint8_t how) {
    decoder.SetMark(static_cast<int>(how % 7) - 3);
    (void)decoder.GetRow(static_cast<int>(how % 5) - 1);
    (void)decoder.GetLinesSinceMark();
    int row = 0, col = 0;
    decoder.Scan("OK", row, col);
}

// The view puts the cursor at the end of the last row (ScrollToEnd).
void ScrollToEnd(VT100Decoder& decoder) {
    auto& cursor = decoder.GetCursor();
    cursor.row = decoder.GetRows().size() - 1;
    cursor.col = static_cast<int>(decoder.GetRows()[cursor.row].size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const TimeBudget budget(size, "fuzz_terminal");
    const std::size_t block = 1 + data[0] % 64;
    const bool viewMoves = (data[1] & 1) != 0;
    data += 2;
    size -= 2;
    VT100Decoder blocks;
    VT100Decoder bytes;
    blocks.SetMaxLines(2730);
    bytes.SetMaxLines(2730);
    blocks.SetInsertMode(false);
    bytes.SetInsertMode(false);
    for (std::size_t at = 0; at < size; at += block) {
        const std::size_t count = std::min(block, size - at);
        blocks.Decode(reinterpret_cast<const char*>(data + at), count);
        for (std::size_t i = 0; i < count; ++i) bytes.Decode(data[at + i]);
        if (viewMoves && data[at] == '!') {
            ScrollToEnd(blocks);
            ScrollToEnd(bytes);
        }
    }
    budget.Check();
    if (!SameRows(blocks, bytes)) std::abort();
    CheckBounds(blocks);
    ReadScreen(blocks, size > 0 ? data[0] : 0);
    return 0;
}
