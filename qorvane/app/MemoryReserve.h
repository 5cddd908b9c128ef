// The memory reserve: a block held from start-up so that the first failed
// allocation can be given room to succeed. The out-of-memory handler frees
// the reserve once, tells the program (which shows its box later, on the GUI
// thread) and lets the allocation try again; a failure after that throws
// std::bad_alloc as usual.
#pragma once

#include <cstddef>

namespace memory_reserve {

constexpr size_t kReserveBytes = 209715;

// Allocates the zeroed reserve; false when it cannot be had.
bool Allocate();
bool Held();
// Installs the handler as the global new-handler. notify runs on the thread
// whose allocation failed, once; it must not show anything itself.
void InstallHandler(void (*notify)());

}  // namespace memory_reserve
