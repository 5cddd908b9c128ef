// ZELarray: the storage of a script array variable.
//
// An array is stored as a 92-byte head followed directly by its elements, the
// same in the data of a compiled image and in the virtual machine's data
// segment: the dimension count (1 to 10), the element size, the total size of
// the elements in bytes, then ten (lower, upper) bound pairs, every field a
// 32-bit little-endian integer. Elements follow with the first index varying
// fastest: 4-byte integers for integer and boolean arrays, whole 260-byte
// ZELstring records for string arrays.
//
// A ZELarray is a view on such bytes, never their owner: it is given where the
// head starts and how many bytes from there belong to the array. It checks the
// head against that size once and keeps a copy of it, so no later operation can
// reach outside those bytes, whatever the bytes come to hold. A view whose head
// is damaged or does not fit is invalid: it has no elements and no text.
//
// String arrays double as a text buffer: one text spread over consecutive
// elements, 255 characters per element, along one dimension (the buffer
// dimension). Every element but the last used one holds exactly 255
// characters; the text ends at the first empty element or at the end of the
// buffer. The buffer's elements are those with index values 1, 2, ... along
// the buffer dimension, as far as these lie within its bounds and its extent;
// every other dimension is held at index 0, or at its lower bound when 0 lies
// outside its bounds. A buffer dimension whose bounds do not hold index 1 has
// no buffer: its text is empty and stores nothing.
#pragma once

#include "Zelcomon_string.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The stored head, field for field; ZELarray reads and writes it byte by byte
// in little-endian order, so this struct is the in-memory copy.
struct ZELarrayHead {
    static constexpr int32_t MaxDimensions = 10;

    int32_t dimensions;
    int32_t elementSize;
    int32_t totalSize;
    int32_t bounds[2 * MaxDimensions];  // lower, upper of dimension k at 2k, 2k + 1; unused pairs 0
};

static_assert(sizeof(ZELarrayHead) == 92, "an array head is 92 bytes in every stored layout");
static_assert(offsetof(ZELarrayHead, totalSize) == 8 && offsetof(ZELarrayHead, bounds) == 12,
              "array head fields lie at their stored offsets");

class ZELarray {
public:
    static constexpr int32_t MaxDimensions = ZELarrayHead::MaxDimensions;
    static constexpr int32_t HeadSize = int32_t(sizeof(ZELarrayHead));
    static constexpr int32_t IntegerElementSize = 4;
    static constexpr int32_t StringElementSize = int32_t(sizeof(ZELstring));
    static constexpr int32_t CharsPerElement = ZELstring::MaxLength;

    // A view of the array whose head starts at `bytes`; `size` bytes from there
    // belong to it. Invalid when the head is damaged or the array does not fit.
    ZELarray(void* bytes, size_t size);
    // A view that writes a new head first, as Init does.
    ZELarray(void* bytes, size_t size, int32_t dimensions, int32_t elementSize,
             std::span<const int32_t> bounds);

    // Bytes that a head with these dimensions takes together with its
    // elements, or -1 when the shape is refused: a dimension count outside
    // 1..10, an element size other than 4 or 260, not exactly one (lower,
    // upper) pair per dimension, an upper bound below its lower bound, or a
    // size beyond the 32-bit range.
    static int32_t StorageSize(int32_t dimensions, int32_t elementSize,
                               std::span<const int32_t> bounds);

    // Writes the head: count, element size, the (lower, upper) pairs, zeroed
    // pairs for the unused dimensions, and the total size. Refused (false, the
    // bytes and the view unchanged) when StorageSize refuses the shape or the
    // array would not fit in the view's bytes. The elements are left as they are.
    bool Init(int32_t dimensions, int32_t elementSize, std::span<const int32_t> bounds);

    bool IsValid() const { return valid_; }
    bool IsStringArray() const { return IsValid() && head_.elementSize == StringElementSize; }
    int32_t Dimensions() const { return IsValid() ? head_.dimensions : 0; }
    int32_t ElementSize() const { return IsValid() ? head_.elementSize : 0; }
    int32_t TotalSize() const { return IsValid() ? head_.totalSize : 0; }
    int32_t LowerBound(int32_t dimension) const;
    int32_t UpperBound(int32_t dimension) const;
    // The extent upper - lower + 1 of a dimension (0-based); 0 for no such dimension.
    int32_t DimSize(int32_t dimension) const;

    // Zeroes every element: empty strings, integers 0.
    void Clear();
    // The element's first byte, or null when the number of indices differs
    // from the dimension count or any index lies outside its bounds.
    char* ElementAt(std::span<const int32_t> indices) const;

    // Text buffer of a string array along dimension d; on any other array, or
    // for a dimension the array does not have, the text is empty and nothing
    // is stored.

    // Clears the whole array, then stores the n bytes 255 per element; bytes
    // beyond the buffer's room are dropped. elementCount receives the number of
    // elements written, lastLength the length of the last one (only when at
    // least one was written).
    void SetText(const void* bytes, int32_t n, int32_t* elementCount = nullptr,
                 int32_t* lastLength = nullptr, int32_t d = 0);
    // Copies the text, up to max bytes (cut to TextLength), stopping at the
    // first empty element; no terminating NUL. Returns the bytes copied.
    int32_t GetText(void* buffer, int32_t max, int32_t d = 0) const;
    // The lengths of all buffer elements summed, elements behind an empty one included.
    int32_t TextLength(int32_t d = 0) const;
    // The characters the buffer can hold: 255 per buffer element.
    int32_t TextCapacity(int32_t d = 0) const;
    // Appends n bytes to the text (gathered, extended, stored again with SetText).
    void AppendText(const void* bytes, int32_t n, int32_t* elementCount = nullptr,
                    int32_t* lastLength = nullptr, int32_t d = 0);
    // Appends the characters of the other array's buffer elements, filling
    // this array's first element that is not full and then the following ones;
    // what does not fit is dropped. A missing other changes nothing.
    void AppendArray(const ZELarray* other, int32_t d = 0);
    ZELarray& operator+=(const ZELarray& other);
    // Moves the first n characters of the text into the destination (along its
    // first dimension), whose text they replace; this array keeps the rest.
    // Returns the count moved; nothing moves when n <= 0 or the destination is
    // missing or holds no text buffer.
    int32_t MoveText(ZELarray* destination, int32_t n, int32_t d = 0);
    // Replaces the destination's text with count characters from the 1-based
    // position start (cut at the end of the text) and returns the
    // destination's new text length. Refused (0, destination unchanged) when
    // the destination is missing, count < 0, d < 0, or start lies outside
    // 1..text length.
    int32_t SubText(ZELarray* destination, int32_t start, int32_t count, int32_t d = 0) const;
    // Remove from both ends, the start or the end of the first dimension's
    // text every character found by strchr in the C string set (so a NUL byte
    // always counts as a member). The array is stored again only when the
    // length changed; a null set changes nothing.
    void Trim(const char* set);
    void TrimLeft(const char* set);
    void TrimRight(const char* set);
    // Keeps the first n characters of the first dimension's text; n <= 0
    // clears the whole array.
    void Truncate(int32_t n);

private:
    void WriteHead();
    // Number of the buffer elements along d (0 when there is no buffer).
    int32_t BufferElementCount(int32_t d) const;
    // The k-th (1-based) buffer element along d; null when it does not exist.
    char* BufferElement(int32_t d, int32_t k) const;
    // The text as GetText reads it, whole.
    std::vector<char> GatherText(int32_t d) const;
    // Removes set members from the ends of the first dimension's text.
    void TrimEnds(const char* set, bool fromStart, bool fromEnd);

    unsigned char* bytes_;
    size_t size_;
    bool valid_ = false;
    ZELarrayHead head_{};  // the checked copy of the stored head
};
