// The two segments the compiler emits into.
//
// ZELcodesegment holds 32-bit little-endian instruction words. Bodies that are
// compiled somewhere other than where they finally stand (loop conditions,
// routine bodies) go into nested segments that know the code offset at which
// they will be spliced into their parent, so every code offset they hand out
// is already final. A segment also carries the block context the statement
// parser consults.
//
// ZELdatasegment holds every variable, constant, string literal and array of
// the program. Every item takes a multiple of 4 bytes, so every item starts
// on a 4-byte boundary.
//
// Placeholders that are patched later (forward references) are written
// through writeword, which refuses an offset whose word does not lie wholly
// inside the segment.
#pragma once

#include "Memblock.h"
#include "Zelcomon_string.h"

#include <cstdint>

class ZELc;
class token;

class ZELcodesegment : public memblock {
public:
    // The top-level segment: its bytes become the image's code.
    explicit ZELcodesegment(ZELc& owner);
    // A nested segment whose first byte will stand `extraOffset` bytes behind
    // the parent's current location. Its offsets are final only when the
    // parent's are and `offsetsFinal` is true.
    ZELcodesegment(ZELcodesegment& parent, int32_t extraOffset, bool offsetsFinal);

    // base + size; error 66 and -1 when offsets are not final.
    int32_t location();
    // The location, or -1 without a message when offsets are not final.
    int32_t mark() const;
    // Each returns the location before the instruction (see mark) and appends
    // the words only when `write` is true.
    int32_t emit(bool write, int32_t opcode);
    int32_t emit(bool write, int32_t opcode, int32_t operand);
    int32_t emit(bool write, int32_t opcode, int32_t operand1, int32_t operand2);
    // Appends the other segment's bytes when `write` is true and it is given;
    // returns the size afterwards.
    int32_t append(bool write, ZELcodesegment* other);

    // The word at a code offset of this segment; false when its four bytes do
    // not all lie inside the segment.
    bool readword(int32_t codeOffset, int32_t& value) const;
    bool writeword(int32_t codeOffset, int32_t value);

    ZELc& owner() const { return *owner_; }
    bool toplevel() const { return topLevel_; }
    bool offsetsfinal() const { return offsetsFinal_; }
    int32_t base() const { return base_; }

    bool inBlock = false;    // a begin ... end block is open
    bool inRoutine = false;  // a return is allowed
    bool inTrap = false;     // a return leaves a trap
    ZELstring exitLabel;     // ends the innermost loop (endloop)
    ZELstring nextLabel;     // starts its next pass (nextloop)

private:
    int32_t appendwords(bool write, const int32_t* words, int32_t count);

    ZELc* owner_;
    bool topLevel_;
    bool offsetsFinal_;
    int32_t base_;
};

class ZELdatasegment : public memblock {
public:
    explicit ZELdatasegment(ZELc& owner);

    // Each returns the data offset at which the item starts (the size before
    // it); with `write` false nothing is appended. Lengths are rounded up to
    // a multiple of 4 with zero bytes; a negative length appends nothing.
    int32_t reserve(bool write, int32_t n);
    int32_t addbytes(bool write, const void* bytes, int32_t n);
    // Length, characters, NUL and zero bytes up to a multiple of 4.
    int32_t addstring(bool write, const ZELstring& s);
    // Space for a declared symbol chosen by its token id, also stored as the
    // token's data offset; error 8 and -1 for an id that has no storage.
    int32_t addvar(token& t);
    // An array head for `dimensions` (lower, upper) pairs in `bounds`,
    // followed by its zeroed elements; the head's offset is also stored as the
    // token's data offset. Error 7 and -1 for an id that is no array; a shape
    // the array head refuses is an error as well.
    int32_t addarray(token& t, int32_t dimensions, const int32_t bounds[]);

    // The word at a data offset; false when it does not lie inside the segment.
    bool readword(int32_t dataOffset, int32_t& value) const;
    bool writeword(int32_t dataOffset, int32_t value);

    ZELc& owner() const { return *owner_; }

    // The stored size of a string variable: a whole ZELstring.
    static constexpr int32_t StringVariableSize = int32_t(sizeof(ZELstring));

private:
    // Appends n bytes (zeros when bytes is null) and the padding to a multiple
    // of 4; reports when the segment cannot grow.
    int32_t appenditem(bool write, const void* bytes, int32_t n);

    ZELc* owner_;
};
