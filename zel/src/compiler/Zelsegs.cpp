/*
 * Builds the two growing byte blocks of a compilation, code and data, as little-endian 32-bit
 * words. Code is written by emit into nested segments that are later appended to their parents, so
 * each segment carries a base that turns its own byte positions into final code offsets. Data
 * items are added at the end and padded to whole words, and their offset is stored in the token
 * that declares them. In both, readword and writeword reach words already written and refuse
 * offsets outside the block.
 */
#include "Zelsegs.h"

#include "LittleEndian.h"
#include "Zelbuild.h"
#include "Zelcomon_array.h"
#include "Zeltoks_token.h"

#include <cstring>
#include <span>

namespace {

constexpr int32_t WordSize = 4;

// Message codes of the segments.
constexpr int32_t ErrorGeneral = 0;
constexpr int32_t ErrorArrayDimensions = 3;
constexpr int32_t ErrorArrayBounds = 4;
constexpr int32_t ErrorBadArrayId = 7;
constexpr int32_t ErrorBadVariableId = 8;
constexpr int32_t ErrorInvalidCodeOffset = 66;

// True when the word at `offset` of a block of `size` bytes lies wholly inside it.
bool WordInside(int64_t offset, int32_t size) { return offset >= 0 && offset + WordSize <= size; }

void ReportFull(ZELc& owner, const char* segment) {
    owner.ReportError(0, 0, ErrorGeneral, " - the %s segment cannot grow", segment);
}

}  // namespace

// ---- code segment ----

ZELcodesegment::ZELcodesegment(ZELc& owner)
    : owner_(&owner), topLevel_(true), offsetsFinal_(true), base_(0) {}

// A nested segment holds one body, most often a few dozen words: it grows in
// small steps, so that opening one costs no more than its code.
ZELcodesegment::ZELcodesegment(ZELcodesegment& parent, int32_t extraOffset, bool offsetsFinal)
    : memblock(MinimumQuantum),
      inBlock(parent.inBlock),
      inRoutine(parent.inRoutine),
      inTrap(parent.inTrap),
      exitLabel(parent.exitLabel),
      nextLabel(parent.nextLabel),
      owner_(parent.owner_),
      topLevel_(false),
      offsetsFinal_(parent.offsetsFinal_ && offsetsFinal),
      base_(0) {
    // A parent without final offsets has no location to start from; the
    // nested segment then hands out -1 for every offset anyway.
    if (offsetsFinal_) base_ = extraOffset + parent.mark();
}

// The code offset of the next word, or -1 when the segment's place is not settled. With a base of
// 108 and 12 bytes written it is 120.
int32_t ZELcodesegment::mark() const { return offsetsFinal_ ? base_ + size() : -1; }

// For callers that will store the offset or jump to it: unlike mark, it reports an error when
// there is no final offset to give.
int32_t ZELcodesegment::location() {
    if (!offsetsFinal_) {
        owner_->ReportError(0, 0, ErrorInvalidCodeOffset);
        return -1;
    }
    return mark();
}

// The offset is taken before writing, so callers get the position of the opcode and can derive
// that of an operand from it. With `write` false nothing is stored. The buffer holds three words,
// so `count` must not exceed 3.
int32_t ZELcodesegment::appendwords(bool write, const int32_t* words, int32_t count) {
    int32_t at = mark();
    if (!write) return at;
    unsigned char bytes[3 * WordSize];
    for (int32_t i = 0; i < count; ++i) platform::WriteInt32LE(bytes + i * WordSize, words[i]);
    seek(0, 2);
    if (this->write(bytes, count * WordSize) != count * WordSize) ReportFull(*owner_, "code");
    return at;
}

int32_t ZELcodesegment::emit(bool write, int32_t opcode) { return appendwords(write, &opcode, 1); }

int32_t ZELcodesegment::emit(bool write, int32_t opcode, int32_t operand) {
    const int32_t words[] = {opcode, operand};
    return appendwords(write, words, 2);
}

int32_t ZELcodesegment::emit(bool write, int32_t opcode, int32_t operand1, int32_t operand2) {
    const int32_t words[] = {opcode, operand1, operand2};
    return appendwords(write, words, 3);
}

// Copies the bytes unchanged: nothing is relocated, so `other` must have been opened for exactly
// the place where it lands. Returns the new size of this segment, not a code offset.
int32_t ZELcodesegment::append(bool write, ZELcodesegment* other) {
    if (write && other != nullptr && other->size() > 0) {
        seek(0, 2);
        if (this->write(other->data(), other->size()) != other->size()) ReportFull(*owner_, "code");
    }
    return size();
}

bool ZELcodesegment::readword(int32_t codeOffset, int32_t& value) const {
    // Widened to 64 bits so the subtraction cannot overflow. An offset before the base turns
    // negative and is refused, and `value` is then left as it was.
    int64_t at = int64_t(codeOffset) - base_;
    if (!WordInside(at, size())) return false;
    value = platform::ReadInt32LE(data() + at);
    return true;
}

bool ZELcodesegment::writeword(int32_t codeOffset, int32_t value) {
    int64_t at = int64_t(codeOffset) - base_;
    if (!WordInside(at, size())) return false;
    platform::WriteInt32LE(data() + at, value);
    return true;
}

// ---- data segment ----

ZELdatasegment::ZELdatasegment(ZELc& owner) : owner_(&owner) {}

// Every item goes through here and is padded to a multiple of four, which keeps the next one
// aligned. A null `bytes` reserves space instead of copying. The start offset is returned even
// when the segment could not grow, so the result alone does not show a failure.
int32_t ZELdatasegment::appenditem(bool write, const void* bytes, int32_t n) {
    int32_t at = size();
    if (!write || n < 0) return at;
    // The outer remainder turns a padding of 4 into 0: 9 bytes get 3 more, 8 bytes get none.
    int32_t padding = (WordSize - n % WordSize) % WordSize;
    seek(0, 2);
    bool complete = (bytes == nullptr ? fill(n) : this->write(bytes, n)) == n;
    if (complete && padding > 0) complete = fill(padding) == padding;
    if (!complete) {
        // Never leave half an item: the next item must start where it is expected.
        seek(at, 0);
        fill(0);
        ReportFull(*owner_, "data");
    }
    return at;
}

int32_t ZELdatasegment::reserve(bool write, int32_t n) { return appenditem(write, nullptr, n); }

int32_t ZELdatasegment::addbytes(bool write, const void* bytes, int32_t n) {
    return appenditem(write, bytes, n);
}

// Takes only the room the text needs: "abc" uses 4 + 3 + 1 = 8 bytes, while "abcd" uses 9 and is
// padded to 12.
int32_t ZELdatasegment::addstring(bool write, const ZELstring& s) {
    // Length, the characters and their NUL; appenditem pads to the word.
    unsigned char stored[WordSize + ZELstring::MaxLength + 1] = {};
    int32_t length = s.Length();
    platform::WriteInt32LE(stored, length);
    std::memcpy(stored + WordSize, s.Data(), size_t(length));
    return appenditem(write, stored, WordSize + length + 1);
}

// Reserves storage by the kind of token and records its place in t.dataOffset, which becomes -1
// for an id that has none. String variables get a fixed full-size slot whatever their first text
// is; string constants are stored at their own length.
int32_t ZELdatasegment::addvar(token& t) {
    switch (t.id) {
    case tokenid::StringFunction:
    case tokenid::StringVariable: {
        // A whole ZELstring; the bytes behind the text are zero so images
        // built from the same source are identical.
        unsigned char stored[StringVariableSize] = {};
        int32_t length = t.secondText.Length();
        platform::WriteInt32LE(stored, length);
        std::memcpy(stored + WordSize, t.secondText.Data(), size_t(length));
        t.dataOffset = appenditem(true, stored, StringVariableSize);
        break;
    }
    case tokenid::StringConstant:
        t.dataOffset = addstring(true, t.secondText);
        break;
    // One word each, starting as t.value. Strings and arrays by reference belong here too, because
    // their contents are not stored in this item.
    case tokenid::LabelReference:
    case tokenid::SubroutineReference:
    case tokenid::IntegerFunction:
    case tokenid::BooleanFunction:
    case tokenid::IntegerVariable:
    case tokenid::BooleanVariable:
    case tokenid::IntegerByReference:
    case tokenid::BooleanByReference:
    case tokenid::StringByReference:
    case tokenid::IntegerConstant:
    case tokenid::BooleanConstant:
    case tokenid::IntegerArrayByReference:
    case tokenid::BooleanArrayByReference:
    case tokenid::StringArrayByReference: {
        unsigned char word[WordSize];
        platform::WriteInt32LE(word, t.value);
        t.dataOffset = appenditem(true, word, WordSize);
        break;
    }
    default:
        owner_->ReportError(t.file, t.line, ErrorBadVariableId);
        t.dataOffset = -1;
        break;
    }
    return t.dataOffset;
}

// `bounds` holds a lower and an upper bound for each dimension in turn. Every check runs before
// anything is reserved, so a refused shape leaves the segment unchanged and the token with offset
// -1.
int32_t ZELdatasegment::addarray(token& t, int32_t dimensions, const int32_t bounds[]) {
    int32_t elementSize;
    switch (t.id) {
    case tokenid::IntegerArray:
    case tokenid::BooleanArray:
        elementSize = ZELarray::IntegerElementSize;
        break;
    case tokenid::StringArray:
        elementSize = ZELarray::StringElementSize;
        break;
    default:
        owner_->ReportError(t.file, t.line, ErrorBadArrayId);
        return t.dataOffset = -1;
    }

    // The declaration parser checks the shape; refuse anything the array
    // head cannot describe rather than write a head that would mislead the
    // virtual machine.
    if (dimensions < 1 || dimensions > ZELarray::MaxDimensions || bounds == nullptr) {
        owner_->ReportError(t.file, t.line, ErrorArrayDimensions, "(%d)", ZELarray::MaxDimensions);
        return t.dataOffset = -1;
    }
    std::span<const int32_t> pairs(bounds, size_t(2 * dimensions));
    for (int32_t k = 0; k < dimensions; ++k) {
        // Equal bounds are allowed and give a single element, as in 5 to 5.
        if (pairs[2 * k + 1] < pairs[2 * k]) {
            owner_->ReportError(t.file, t.line, ErrorArrayBounds);
            return t.dataOffset = -1;
        }
    }
    int32_t storage = ZELarray::StorageSize(dimensions, elementSize, pairs);
    if (storage < 0) {
        owner_->ReportError(t.file, t.line, ErrorGeneral, " - array '%s' is too large",
                        t.text.c_str());
        return t.dataOffset = -1;
    }

    int32_t at = reserve(true, storage);
    // reserve returns an offset even when it fails, so the growth of the segment is what shows
    // whether the storage is there.
    if (size() - at < storage) return t.dataOffset = -1;  // reported by reserve
    // data() has to be read after reserve, which may have grown the block.
    ZELarray head(data() + at, size_t(storage), dimensions, elementSize, pairs);
    return t.dataOffset = head.IsValid() ? at : -1;
}

// Data offsets count from the start of the segment, so no base is subtracted. In a block of 12
// bytes offset 8 is the last accepted, since 9 + 4 would pass the end.
bool ZELdatasegment::readword(int32_t dataOffset, int32_t& value) const {
    if (!WordInside(dataOffset, size())) return false;
    value = platform::ReadInt32LE(data() + dataOffset);
    return true;
}

bool ZELdatasegment::writeword(int32_t dataOffset, int32_t value) {
    if (!WordInside(dataOffset, size())) return false;
    platform::WriteInt32LE(data() + dataOffset, value);
    return true;
}
