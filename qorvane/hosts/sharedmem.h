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

    // Where the table reports when it cannot open the keeper's block.
    struct Reporter {
        std::function<void(const std::string& line)> debug;
        std::function<void(const std::string& text, const std::string& caption)> box;
    };

    // How the block is opened: `tries` tries `retryMs` apart, without a word
    // while they last (a keeper just started may not have made it yet). When
    // none succeeds, one debug line gives the reason and, with `box`, one box
    // tells the operator what is missing and what to do (`missing`).
    struct Opening {
        int32_t tries = 10;
        int32_t retryMs = 500;
        std::string missing = kKeeperNotRunning;
        bool box = true;
    };
    static constexpr const char* kPrivateValues = "Values kept with SETSHARED stay private to this program.";
    static constexpr const char* kKeeperNotRunning =
        "The shared-memory keeper qorshare is not running.\n\nValues kept with SETSHARED stay private to this "
        "program.";

    // How to open the block, and what to tell when it is not there, given
    // what is known of the keeper (its program belongs at keeperPath).
    static Opening OpeningFor(SharedKeeper keeper, const std::string& keeperPath);

    // Opens the keeper's block as `opening` says; the private table when
    // none can be had.
    sharedmem(Reporter reporter, const Opening& opening, const std::string& blockName = kBlockName);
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
