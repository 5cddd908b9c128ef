// The older terminal's emulations: the teletype (100 or 1000 rows, after the
// input's first byte) and the 25-row screen,
// fed byte by byte, then read as scripts and copying read them. Cells stay
// in the grid and no input costs more than its bytes.
#include "MyVT/MyVTEmulation.h"
#include "TimeBudget.h"

#include <cstdint>

namespace {

void Read(baseemulation& emulation) {
    emulation.SetMark(-1);
    int line = 0, column = 0;
    emulation.Scan("OK", line, column);
    (void)emulation.GetRow(1);
    for (int r = 0; r < emulation.Rows(); r += 97) (void)emulation.RowText(r);
    if (emulation.CursorRow() < 0 || emulation.CursorRow() >= emulation.Rows()) std::abort();
    if (emulation.CursorCol() < 0 || emulation.CursorCol() >= baseemulation::kColumns) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    MyVTSettings settings;
    settings.leadSpaceStripping = data[0] & 3;
    settings.tabSize = 1 + (data[0] >> 4) % 15;
    dumbemul teletype(data[0] & 0x80 ? 1000 : 100, settings);
    vt100emul screen(settings);
    const TimeBudget budget(size, "fuzz_myvt");
    for (std::size_t i = 1; i < size; ++i) {
        teletype.Put(data[i]);
        screen.Put(data[i]);
    }
    budget.Check();
    Read(teletype);
    Read(screen);
    return 0;
}
