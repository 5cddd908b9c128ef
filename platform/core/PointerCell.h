// A pointer carried in a register or message cell (the field table of a
// FORM or DIALOG) occupies sizeof(void*) bytes of the cell, in host order:
// it never leaves the process. Both sides use these two functions.
#pragma once

#include <cstddef>
#include <cstring>

namespace platform {

constexpr size_t kPointerCellSize = sizeof(void*);

// Writes pointer into the first kPointerCellSize bytes at cell.
inline void WritePointerCell(void* cell, const void* pointer) {
    std::memcpy(cell, &pointer, kPointerCellSize);
}

// The pointer that WritePointerCell put at cell.
inline void* ReadPointerCell(const void* cell) {
    void* pointer;
    std::memcpy(&pointer, cell, kPointerCellSize);
    return pointer;
}

}  // namespace platform
