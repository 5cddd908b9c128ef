// ZELstack: the value stack of the engines. bytestack: a stack of raw byte
// blocks on which an engine saves whole execution states.
//
// The value stack holds small slots: integers inline, strings in storage
// kept per stack position, references as data offsets.
//
// Both stacks have a fixed capacity and refuse what does not fit: a push beyond
// the capacity, a pop or peek below the bottom is reported and changes
// nothing, and a refused read yields an empty value (integer 0, empty string),
// never stale bytes.
#pragma once

#include "Zelcomon_string.h"
#include "zel_debugsink.h"

#include <cstdint>
#include <vector>

class ZELstack {
public:
    static constexpr int32_t MaxCapacity = 500;
    // Beyond capacity - NearFullMargin entries an integer push sets the
    // near-full flag, after which every push reports the depth.
    static constexpr int32_t NearFullMargin = 10;

    // What a slot holds: an integer in its word; a string in the string
    // storage that belongs to the slot's position; or, in its word, the offset
    // of a value in the data area of the running image.
    enum class Kind : int32_t { Integer, String, Offset };
    struct Slot {
        int32_t word;
        Kind kind;
    };

    // A capacity above MaxCapacity is cut to it and the cut reported to the owner.
    ZELstack(ZELdebugsink* owner, int32_t capacity);
    ~ZELstack() = default;
    ZELstack(const ZELstack&) = delete;
    ZELstack& operator=(const ZELstack&) = delete;

    // The string is copied by its length.
    void pushvalue(const ZELstring& value);
    // An integer shares its bytes with a string's length word: read as a
    // string (peekptr) it is a string of that length word with no characters
    // set; read it back with popvalue.
    void pushvalue(int32_t value);
    void pushoffset(int32_t offset);
    // The top entry's integer (an offset entry reads the word at its data
    // offset, a string entry answers its length word); false, with out 0,
    // when nothing could be read.
    bool popvalue(int32_t& out);
    // The value of the n-th entry below the top (0 = top) read as a string
    // without popping, writable in place. A refused peek answers a cleared
    // scratch value; so does an integer entry whose word cannot be a length.
    ZELstring* peekptr(int32_t n);
    // The integer of the n-th entry below the top without popping, read as
    // popvalue reads it; 0 when refused.
    int32_t peekinteger(int32_t n);
    void discard(int32_t n);
    // Empties the stack and clears failed(); the near-full flag stays.
    void reset();
    int32_t depth() const { return depth_; }
    int32_t capacity() const { return capacity_; }
    bool nearfull() const { return nearFull_; }
    // Set by every refused operation until reset(): the engine ends the run
    // with an error rather than go on with a value that was never there.
    bool failed() const { return failed_; }

    // The data area of the image that the engine runs: offsets are relative
    // to base and must lie inside its size bytes.
    void setdatabase(char* base, int32_t size);

    // The execute loop works on the slots directly: it keeps the depth in a
    // local while it runs instructions that cannot fail, and pushes only
    // while the depth is below quietlimit(), where a push neither overflows
    // nor reports.
    Slot* slots() { return slots_.data(); }
    ZELstring* strings() { return strings_.data(); }
    void setdepth(int32_t depth) { depth_ = depth; }
    int32_t quietlimit() const { return nearFull_ ? 0 : capacity_ - NearFullMargin; }

private:
    bool push(Kind kind, const char* overflowText);
    void afterpush();
    void report(const char* text);
    void fail(const char* text);
    // The address of a value in the data area, or null when offset does not
    // name an aligned item of at least `extent` bytes inside it.
    char* dataitem(int32_t offset, int32_t extent) const;
    char* stringitem(int32_t offset) const;
    ZELstring* scratch();

    ZELdebugsink* owner_;
    int32_t capacity_;
    int32_t depth_ = 0;
    bool nearFull_ = false;
    bool failed_ = false;
    std::vector<Slot> slots_;
    // strings_[i] holds the string of slot i; the storage is reused.
    std::vector<ZELstring> strings_;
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
