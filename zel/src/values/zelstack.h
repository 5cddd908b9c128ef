// ZELstack: the value stack of the engines. bytestack: a stack of raw byte
// blocks on which an engine saves whole execution states.
//
// Both stacks have a fixed capacity and refuse what does not fit: a push beyond
// the capacity, a pop or peek below the bottom is reported and changes
// nothing, and a refused read yields an empty value (integer 0, empty string),
// never stale bytes.
#pragma once

#include "Zelcomon_string.h"

#include <cstdint>
#include <vector>

class ZEL;

class ZELstack {
public:
    static constexpr int32_t MaxCapacity = 500;
    // Entry tags: the value is held in the entry, or the entry holds the offset
    // of a value in the data area of the running image.
    static constexpr int32_t TagValue = 1;
    static constexpr int32_t TagOffset = 2;

    // A capacity above MaxCapacity is cut to it and the cut reported to the owner.
    ZELstack(ZEL* owner, int32_t capacity);
    ~ZELstack() = default;
    ZELstack(const ZELstack&) = delete;
    ZELstack& operator=(const ZELstack&) = delete;

    void pushvalue(const ZELstring& value);
    // An integer lies in the first four bytes of the entry's value area, as an
    // integer variable lies in the data area: read it back with popvalue, never
    // as a string.
    void pushvalue(int32_t value);
    void pushoffset(int32_t offset);
    // The top entry's integer (a tag 2 entry reads the word at its data
    // offset); false, with out 0, when nothing could be read.
    bool popvalue(int32_t& out);
    // The value of the n-th entry below the top (0 = top) without popping,
    // writable in place. A refused peek answers a cleared scratch value.
    ZELstring* peekptr(int32_t n);
    void discard(int32_t n);
    // Empties the stack and clears failed(); the near-full flag stays.
    void reset();
    int32_t depth() const { return depth_; }
    int32_t capacity() const { return capacity_; }
    bool nearfull() const { return nearFull_; }
    // Set by every refused operation until reset(): the engine ends the run
    // with an error rather than go on with a value that was never there.
    bool failed() const { return failed_; }

    // The data area of the image that the engine runs: tag 2 offsets are
    // relative to base and must lie inside its size bytes.
    void setdatabase(char* base, int32_t size);

private:
    struct Entry {
        int32_t tag;
        // Only the first four bytes of value are written by an integer or
        // offset push; the characters are zeroed when the entry is first read
        // as a string, so no push pays for clearing 256 bytes.
        bool wordOnly;
        ZELstring value;
    };

    bool push(int32_t tag, const char* overflowText);
    void afterpush();
    void report(const char* text);
    void fail(const char* text);
    // The address of a value in the data area, or null when offset does not
    // name an aligned item of at least `extent` bytes inside it.
    char* dataitem(int32_t offset, int32_t extent) const;
    char* stringitem(int32_t offset) const;
    ZELstring* scratch();

    ZEL* owner_;
    int32_t capacity_;
    int32_t depth_ = 0;
    bool nearFull_ = false;
    bool failed_ = false;
    std::vector<Entry> entries_;
    char* dataBase_ = nullptr;
    int32_t dataSize_ = 0;
    ZELstring scratch_;
};

// Blocks are pushed and popped by the caller's size; the stack keeps no block
// lengths, only the number of blocks pushed.
class bytestack {
public:
    explicit bytestack(int32_t capacity);
    ~bytestack() = default;
    bytestack(const bytestack&) = delete;
    bytestack& operator=(const bytestack&) = delete;

    // False, with nothing pushed, when n is negative or exceeds the free bytes.
    bool push(const void* bytes, int32_t n);
    // The n bytes below the top; false, with nothing popped, when fewer are stored.
    bool pop(void* destination, int32_t n);
    void clear();

    int32_t count() const { return blocks_; }
    int32_t used() const { return top_; }
    int32_t freebytes() const { return int32_t(buffer_.size()) - top_; }

private:
    std::vector<unsigned char> buffer_;
    int32_t top_ = 0;
    int32_t blocks_ = 0;
};
