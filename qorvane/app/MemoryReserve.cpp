/*
 * Keeps one heap block behind an atomic pointer and frees it from the new-handler, so that
 * operator new's retry can find room; Allocate has to succeed before that, or the first failure
 * already throws.
 */
#include "app/MemoryReserve.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace memory_reserve {
namespace {

std::atomic<void*> reserve{nullptr};
std::atomic<void (*)()> notifyLow{nullptr};

void OutOfMemory() {
    // The exchange hands the block to one thread only, so two allocations failing together cannot
    // free it twice.
    void* block = reserve.exchange(nullptr);
    if (block == nullptr) {
        // The reserve is spent: this failure is the caller's.
        std::set_new_handler(nullptr);
        throw std::bad_alloc();
    }
    std::free(block);
    if (void (*notify)() = notifyLow.load()) notify();
}

}  // namespace

bool Allocate() {
    if (reserve.load() != nullptr) return true;
    void* block = std::calloc(1, kReserveBytes);
    if (block == nullptr) return false;
    reserve.store(block);
    return true;
}

bool Held() { return reserve.load() != nullptr; }

void InstallHandler(void (*notify)()) {
    notifyLow.store(notify);
    std::set_new_handler(&OutOfMemory);
}

}  // namespace memory_reserve
