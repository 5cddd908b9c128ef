/*
 * Implements both stacks over storage allocated once, with an index marking the top. A value push
 * goes through push, which checks for room and marks the kind, then stores the value, then calls
 * afterpush to raise the depth. Reads branch on the slot's kind, and offset entries are followed
 * into the area given to setdatabase, which must be set before they are read. Refusals go through
 * fail, which latches failed_ for the engine to test, since the calls themselves go on with empty
 * values.
 */
#include "zelstack.h"

#include "LittleEndian.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t StringHeader = int32_t(sizeof(int32_t));

}  // namespace

ZELstack::ZELstack(ZELdebugsink* owner, int32_t capacity)
    : owner_(owner), capacity_(capacity < 0 ? 0 : capacity) {
    if (capacity_ > MaxCapacity) {
        capacity_ = MaxCapacity;
        char text[64];
        std::snprintf(text, sizeof text, "ZEL stack reduced to %" PRId32, MaxCapacity);
        if (owner_ != nullptr) owner_->Debug(0, ZELstring(text), true);
    }
    // Neither vector is resized after this, so the pointers handed out by slots(), strings() and
    // peekptr keep pointing at valid storage.
    slots_.resize(size_t(capacity_));
    strings_.resize(size_t(capacity_));
}

void ZELstack::report(const char* text) {
    if (owner_ != nullptr) owner_->Debug(0, ZELstring(text), true);
}

void ZELstack::fail(const char* text) {
    failed_ = true;
    report(text);
}

// Marks the slot at depth_ but leaves the depth alone: the caller must still write the value at
// that same position and then call afterpush.
bool ZELstack::push(Kind kind, const char* overflowText) {
    if (depth_ >= capacity_) {
        fail(overflowText);
        return false;
    }
    slots_[size_t(depth_)].kind = kind;
    return true;
}

void ZELstack::afterpush() {
    ++depth_;
    if (!nearFull_) return;
    char text[32];
    std::snprintf(text, sizeof text, "stack level %" PRId32, depth_);
    report(text);
}

void ZELstack::pushvalue(const ZELstring& value) {
    if (!push(Kind::String, "ZELstack::pushvalue 2 - Stack overflow")) return;
    strings_[size_t(depth_)].SetBytes(value.Data(), value.Length());
    afterpush();
}

void ZELstack::pushvalue(int32_t value) {
    if (!push(Kind::Integer, "ZELstack::pushvalue 3 - Stack overflow")) return;
    slots_[size_t(depth_)].word = value;
    // With a capacity of 300, the push made at depth 290 gives 291 > 290, so the flag goes up and
    // afterpush already reports level 291. Below depth 290 nothing is reported, which is the bound
    // quietlimit() gives.
    if (depth_ + 1 > capacity_ - NearFullMargin) nearFull_ = true;
    afterpush();
}

void ZELstack::pushoffset(int32_t offset) {
    if (!push(Kind::Offset, "ZELstack::pushoffset - Stack overflow")) return;
    slots_[size_t(depth_)].word = offset;
    afterpush();
}

void ZELstack::setdatabase(char* base, int32_t size) {
    dataBase_ = base;
    dataSize_ = base == nullptr || size < 0 ? 0 : size;
}

char* ZELstack::dataitem(int32_t offset, int32_t extent) const {
    if (dataBase_ == nullptr || offset < 0 || offset % 4 != 0) return nullptr;
    // Added in 64 bits so that a large offset cannot wrap round. In an area of 100 bytes, offset
    // 96 with extent 4 just fits; extent 5 does not.
    if (int64_t(offset) + extent > dataSize_) return nullptr;
    return dataBase_ + offset;
}

// A string in the data area is a length word, the characters and a NUL; a
// literal is stored no longer than that, a variable in the full 260 bytes.
char* ZELstack::stringitem(int32_t offset) const {
    // The length word must lie inside the area before it is read, and only then is the whole
    // string checked. A length of 5 needs 4 + 5 + 1 = 10 bytes, so in an area of 100 bytes offset
    // 88 passes and offset 92 is refused.
    char* item = dataitem(offset, StringHeader);
    if (item == nullptr) return nullptr;
    const int32_t length = platform::ReadInt32LE(item);
    if (length < 0 || length > ZELstring::MaxLength) return nullptr;
    return dataitem(offset, StringHeader + length + 1);
}

ZELstring* ZELstack::scratch() {
    // One scratch string serves all refused peeks, so the next refusal clears whatever was written
    // through an earlier pointer.
    scratch_.Clear();
    return &scratch_;
}

bool ZELstack::popvalue(int32_t& out) {
    out = 0;
    if (depth_ <= 0) {
        fail("ZELstack::popvalue 2 - Stack underflow");
        return false;
    }
    // The entry is off the stack before its kind is looked at, so a bad data offset fails with the
    // entry already gone.
    --depth_;
    const Slot& slot = slots_[size_t(depth_)];
    switch (slot.kind) {
    case Kind::Integer: out = slot.word; return true;
    case Kind::String: out = strings_[size_t(depth_)].Length(); return true;
    case Kind::Offset: break;
    }
    const char* item = dataitem(slot.word, int32_t(sizeof(int32_t)));
    if (item == nullptr) {
        fail("ZELstack::popvalue - Bad data offset");
        return false;
    }
    out = platform::ReadInt32LE(item);
    return true;
}

ZELstring* ZELstack::peekptr(int32_t n) {
    if (n < 0 || n >= depth_) {
        fail("ZELstack::peekptr - Stack underflow");
        return scratch();
    }
    const size_t at = size_t(depth_ - 1 - n);
    Slot& slot = slots_[at];
    switch (slot.kind) {
    case Kind::String: return &strings_[at];
    case Kind::Integer:
        // An integer read as a string: its word as the length word and no
        // stale characters. Only a word that can be a length is one; any
        // other means the code is damaged.
        if (slot.word < 0 || slot.word > ZELstring::MaxLength) {
            fail("ZELstack::peekptr - Integer read as a string");
            return scratch();
        }
        // The slot turns into a string for good. A word of 5 becomes length 5 over cleared
        // characters, and a later popvalue still answers 5 through Length(). Writing the word at
        // the object's address relies on ZELstring starting with its length word.
        strings_[at].Clear();
        platform::WriteInt32LE(&strings_[at], slot.word);
        slot.kind = Kind::String;
        return &strings_[at];
    case Kind::Offset: break;
    }
    char* item = stringitem(slot.word);
    if (item == nullptr) {
        fail("ZELstack::peekptr - Bad data offset");
        return scratch();
    }
    // The data area is used as a ZELstring in place, so a write through this pointer changes the
    // image's own data. The string may occupy less than a full ZELstring, so its room can end
    // right after its NUL.
    return reinterpret_cast<ZELstring*>(item);
}

int32_t ZELstack::peekinteger(int32_t n) {
    if (n < 0 || n >= depth_) {
        fail("ZELstack::peekinteger - Stack underflow");
        return 0;
    }
    const size_t at = size_t(depth_ - 1 - n);
    const Slot& slot = slots_[at];
    switch (slot.kind) {
    case Kind::Integer: return slot.word;
    case Kind::String: return strings_[at].Length();
    case Kind::Offset: break;
    }
    const char* item = dataitem(slot.word, int32_t(sizeof(int32_t)));
    if (item == nullptr) {
        fail("ZELstack::peekinteger - Bad data offset");
        return 0;
    }
    return platform::ReadInt32LE(item);
}

void ZELstack::discard(int32_t n) {
    if (n < 0 || n > depth_) {
        fail("ZELstack::discard - Stack underflow");
        return;
    }
    // Only the depth moves; the strings keep their contents until a later push overwrites them.
    depth_ -= n;
}

void ZELstack::reset() {
    depth_ = 0;
    failed_ = false;
}

bytestack::bytestack(int32_t capacity) : buffer_(size_t(capacity < 0 ? 0 : capacity)) {}

bool bytestack::push(const void* bytes, int32_t n) {
    if (n < 0 || n > freebytes() || (bytes == nullptr && n > 0)) return false;
    // memcpy must not be given a null pointer even for 0 bytes, hence the test. An empty block
    // still counts as one.
    if (n > 0) std::memcpy(buffer_.data() + top_, bytes, size_t(n));
    top_ += n;
    ++blocks_;
    return true;
}

bool bytestack::pop(void* destination, int32_t n) {
    if (n < 0 || n > top_ || (destination == nullptr && n > 0)) return false;
    // Blocks come back in reverse order: after pushes of 8 and then 4 bytes, pop 4 first and then
    // 8.
    top_ -= n;
    if (n > 0) std::memcpy(destination, buffer_.data() + top_, size_t(n));
    // One block popped in two parts would count down twice; the test stops the count at 0.
    if (blocks_ > 0) --blocks_;
    return true;
}

void bytestack::clear() {
    std::fill(buffer_.begin(), buffer_.end(), 0);
    top_ = 0;
    blocks_ = 0;
}
