// sharedmem: the key/value table that the program's instances share, in
// the named block the keeper program holds (64 items of key, value and
// value2), or a private table of this instance when there is no block.
//
// Item n lies at byte n x 780: three strings in their stored form (a 32-bit
// little-endian length, then 256 bytes, NUL after the last character) for
// key, value and value2. A key of length 0 marks a free item. Other
// processes write the block, so its lengths are checked on every read: an
// item with a length outside 0..255 is neither free nor found.
#pragma once

#include "SharedTableName.h"
#include "Zelcomon_string.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {
class SharedBlock;
}

class sharedmem {
public:
    static constexpr int32_t kItemCount = 64;
    static constexpr int32_t kItemSize = 780;
    static constexpr int32_t kFieldSize = 260;
    static constexpr int32_t kLockTimeoutMs = 5000;
    // The name of the keeper's block.
    static constexpr const char* kBlockName = kSharedTableName;

    // How the table reports while it opens: a debug line, and a box once
    // all tries have failed.
    struct Reporter {
        std::function<void(const std::string& line)> debug;
        std::function<void(const std::string& text, const std::string& caption)> box;
    };

    // Opens the keeper's block, trying `tries` times `retryMs` apart; the
    // private table when none can be had.
    explicit sharedmem(Reporter reporter, int32_t tries = 10, int32_t retryMs = 500,
                       const std::string& blockName = kBlockName);
    ~sharedmem();
    sharedmem(const sharedmem&) = delete;
    sharedmem& operator=(const sharedmem&) = delete;

    // Stores the three values in the item of the key, or in the first free
    // item before it; false when the table is full or the lock was not had.
    bool Set(const ZELstring& key, const ZELstring& value, const ZELstring& value2);
    // The values of the key; false when it is not there, its item is
    // damaged or the lock was not had.
    bool Get(const ZELstring& key, ZELstring& value, ZELstring& value2);

    bool IsShared() const { return block_ != nullptr; }

private:
    bool Lock();
    void Unlock();
    unsigned char* Item(int32_t n) { return table_ + size_t(n) * kItemSize; }

    Reporter reporter_;
    std::unique_ptr<platform::SharedBlock> block_;
    std::unique_ptr<std::array<unsigned char, size_t(kItemCount) * kItemSize>> private_;
    unsigned char* table_ = nullptr;
};
