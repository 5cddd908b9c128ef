/*
 * Checks and lays out arrays in bytes that the caller owns, and treats a string array as one long
 * text cut into element-sized pieces. A constructor or Init fills head_ and sets valid_; from then
 * on bounds and element addresses come from that copy, not from the stored head. Text calls find
 * their elements through BufferElementCount and BufferElement, which ends in ElementAt. Most text
 * changes gather the whole text into a vector and store it again with SetText, which clears the
 * array first; AppendArray fills elements in place instead.
 */
#include "Zelcomon_array.h"

#include "LittleEndian.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr int32_t StringCharsOffset = 4;  // a ZELstring record: length, then its bytes
// This is 260 - 4 = 256 bytes, one more than the 255 characters allowed, so even a full element
// ends in a zero byte.
constexpr int32_t StringCharBytes = ZELarray::StringElementSize - StringCharsOffset;

using platform::ReadInt32LE;
using platform::WriteInt32LE;

// A string element read as a ZELstring; a damaged length is cut to 0..255, so
// the read never leaves the element.
ZELstring LoadString(const char* element) {
    int32_t length = ReadInt32LE(element);
    ZELstring value;
    // A stored length of -5 reads as an empty string and one of 1000 as 255 characters; the
    // element itself is not repaired.
    value.SetBytes(element + StringCharsOffset, std::clamp(length, 0, ZELstring::MaxLength));
    return value;
}

// Stores n (0..255) characters as a string element; the bytes behind them are zeroed.
void StoreString(char* element, const char* chars, int32_t n) {
    WriteInt32LE(element, n);
    char* text = element + StringCharsOffset;
    if (n > 0) std::memmove(text, chars, size_t(n));
    std::memset(text + n, 0, size_t(StringCharBytes - n));
}

bool InSet(const char* set, char c) { return std::strchr(set, c) != nullptr; }

}  // namespace

// Every early return leaves valid_ false and head_ zeroed, so a refused head reads as an array
// without dimensions.
ZELarray::ZELarray(void* bytes, size_t size)
    : bytes_(static_cast<unsigned char*>(bytes)), size_(size) {
    if (bytes_ == nullptr || size_ < size_t(HeadSize)) return;
    ZELarrayHead head{};
    head.dimensions = ReadInt32LE(bytes_);
    head.elementSize = ReadInt32LE(bytes_ + 4);
    head.totalSize = ReadInt32LE(bytes_ + 8);
    for (int32_t i = 0; i < 2 * MaxDimensions; ++i) head.bounds[i] = ReadInt32LE(bytes_ + 12 + 4 * i);
    if (head.dimensions < 1 || head.dimensions > MaxDimensions) return;
    int32_t storage = StorageSize(head.dimensions, head.elementSize,
                                  std::span<const int32_t>(head.bounds, size_t(2 * head.dimensions)));
    // The stored total must agree with the shape, not merely fit. An integer array with bounds
    // 1..10 needs 40 bytes of elements, so totalSize must be 40 and the view must have at least
    // 132 bytes.
    if (storage < 0 || head.totalSize != storage - HeadSize || size_t(storage) > size_) return;
    head_ = head;
    valid_ = true;
}

ZELarray::ZELarray(void* bytes, size_t size, int32_t dimensions, int32_t elementSize,
                   std::span<const int32_t> bounds)
    : bytes_(static_cast<unsigned char*>(bytes)), size_(size) {
    Init(dimensions, elementSize, bounds);
}

int32_t ZELarray::StorageSize(int32_t dimensions, int32_t elementSize,
                              std::span<const int32_t> bounds) {
    if (dimensions < 1 || dimensions > MaxDimensions) return -1;
    if (elementSize != IntegerElementSize && elementSize != StringElementSize) return -1;
    if (bounds.size() != size_t(2 * dimensions)) return -1;
    // Room for the head is taken off beforehand, so that adding HeadSize at the end still fits 32
    // bits.
    const int64_t limit = INT32_MAX - HeadSize;
    int64_t total = elementSize;
    for (int32_t k = 0; k < dimensions; ++k) {
        int64_t lower = bounds[size_t(2 * k)];
        int64_t upper = bounds[size_t(2 * k + 1)];
        if (upper < lower) return -1;
        int64_t extent = upper - lower + 1;
        // Dividing before multiplying keeps the total under the limit without overflow. For
        // strings the limit 2147483555 / 260 allows 8259552 elements; total is at least 4 here, so
        // the division never meets zero.
        if (extent > limit / total) return -1;
        total *= extent;
    }
    return int32_t(total + HeadSize);
}

bool ZELarray::Init(int32_t dimensions, int32_t elementSize, std::span<const int32_t> bounds) {
    int32_t storage = StorageSize(dimensions, elementSize, bounds);
    if (storage < 0 || bytes_ == nullptr || size_t(storage) > size_) return false;
    ZELarrayHead head{};
    head.dimensions = dimensions;
    head.elementSize = elementSize;
    head.totalSize = storage - HeadSize;
    std::copy(bounds.begin(), bounds.end(), head.bounds);
    // The copy must be in place before WriteHead runs, because WriteHead takes its values from
    // head_.
    head_ = head;
    valid_ = true;
    WriteHead();
    return true;
}

// Does no checking of its own: Init must have made sure that bytes_ is set and has room for the 92
// bytes. The last bound goes to offset 12 + 4 * 19 = 88.
void ZELarray::WriteHead() {
    WriteInt32LE(bytes_, head_.dimensions);
    WriteInt32LE(bytes_ + 4, head_.elementSize);
    WriteInt32LE(bytes_ + 8, head_.totalSize);
    for (int32_t i = 0; i < 2 * MaxDimensions; ++i) WriteInt32LE(bytes_ + 12 + 4 * i, head_.bounds[i]);
}

// A result of 0 may be a real bound or stand for a missing dimension, so it can't serve as an
// error test.
int32_t ZELarray::LowerBound(int32_t dimension) const {
    return (dimension >= 0 && dimension < Dimensions()) ? head_.bounds[2 * dimension] : 0;
}

int32_t ZELarray::UpperBound(int32_t dimension) const {
    return (dimension >= 0 && dimension < Dimensions()) ? head_.bounds[2 * dimension + 1] : 0;
}

int32_t ZELarray::DimSize(int32_t dimension) const {
    if (dimension < 0 || dimension >= Dimensions()) return 0;
    // A checked head keeps every extent within the 32-bit total.
    return int32_t(int64_t(head_.bounds[2 * dimension + 1]) - head_.bounds[2 * dimension] + 1);
}

void ZELarray::Clear() {
    if (valid_) std::memset(bytes_ + HeadSize, 0, size_t(head_.totalSize));
}

// Adds up the element number with the first index moving fastest. With bounds 1..3 and 0..1,
// indices (2, 1) give 1 + 3 * 1 = 4, which in an integer array is byte 92 + 16 = 108.
char* ZELarray::ElementAt(std::span<const int32_t> indices) const {
    if (!valid_ || indices.size() != size_t(head_.dimensions)) return nullptr;
    int64_t number = 0;
    int64_t multiplier = 1;
    for (int32_t k = 0; k < head_.dimensions; ++k) {
        const int32_t lower = head_.bounds[2 * k];
        const int32_t upper = head_.bounds[2 * k + 1];
        const int32_t index = indices[size_t(k)];
        if (index < lower || index > upper) return nullptr;
        number += multiplier * (int64_t(index) - lower);
        multiplier *= int64_t(upper) - lower + 1;
    }
    return reinterpret_cast<char*>(bytes_) + HeadSize + number * head_.elementSize;
}

int32_t ZELarray::BufferElementCount(int32_t d) const {
    if (!IsStringArray() || d < 0 || d >= head_.dimensions) return 0;
    const int32_t lower = head_.bounds[2 * d];
    const int32_t upper = head_.bounds[2 * d + 1];
    if (lower > 1 || upper < 1) return 0;
    // Index values below 1 do not count: bounds -2..5 have 8 elements, but the buffer is the 5
    // with indices 1 to 5.
    return std::min(DimSize(d), upper);
}

char* ZELarray::BufferElement(int32_t d, int32_t k) const {
    if (k < 1 || k > BufferElementCount(d)) return nullptr;
    int32_t indices[MaxDimensions];
    for (int32_t i = 0; i < head_.dimensions; ++i) {
        const int32_t lower = head_.bounds[2 * i];
        const int32_t upper = head_.bounds[2 * i + 1];
        // With d = 0, k = 2 and a second dimension of 5..9 the indices are (2, 5); were it 0..9
        // they would be (2, 0).
        indices[i] = (i == d) ? k : (lower <= 0 && upper >= 0) ? 0 : lower;
    }
    return ElementAt(std::span<const int32_t>(indices, size_t(head_.dimensions)));
}

// The product fits 32 bits because each element already takes 260 bytes of a total that does.
int32_t ZELarray::TextCapacity(int32_t d) const { return BufferElementCount(d) * CharsPerElement; }

int32_t ZELarray::TextLength(int32_t d) const {
    int32_t length = 0;
    const int32_t count = BufferElementCount(d);
    // LoadString cuts damaged lengths, so the sum stays between 0 and TextCapacity; GatherText
    // sizes its vector by it.
    for (int32_t k = 1; k <= count; ++k) length += LoadString(BufferElement(d, k)).Length();
    return length;
}

void ZELarray::SetText(const void* bytes, int32_t n, int32_t* elementCount, int32_t* lastLength,
                       int32_t d) {
    if (bytes == nullptr || n < 0) n = 0;
    n = std::min(n, TextCapacity(d));
    // The bytes may lie in this very array, which is cleared before they are stored.
    const char* source = static_cast<const char*>(bytes);
    const std::vector<char> text(source, source + n);
    Clear();
    int32_t written = 0;
    // 600 bytes become elements of 255, 255 and 90 characters, reported as elementCount 3 and
    // lastLength 90. The cut to TextCapacity above guarantees that BufferElement finds an element
    // for each piece.
    for (int32_t pos = 0; pos < n; pos += CharsPerElement) {
        const int32_t length = std::min(CharsPerElement, n - pos);
        StoreString(BufferElement(d, ++written), text.data() + pos, length);
        if (lastLength != nullptr) *lastLength = length;
    }
    if (elementCount != nullptr) *elementCount = written;
}

int32_t ZELarray::GetText(void* buffer, int32_t max, int32_t d) const {
    if (buffer == nullptr || max <= 0) return 0;
    max = std::min(max, TextLength(d));
    char* out = static_cast<char*>(buffer);
    int32_t copied = 0;
    for (int32_t k = 1; copied < max; ++k) {
        const char* element = BufferElement(d, k);
        if (element == nullptr) break;
        const ZELstring value = LoadString(element);
        // With element lengths 255, 0 and 10, TextLength is 265 but the copy ends here after 255
        // characters.
        if (value.IsEmpty()) break;
        const int32_t n = std::min(value.Length(), max - copied);
        std::memcpy(out + copied, value.Data(), size_t(n));
        copied += n;
    }
    return copied;
}

std::vector<char> ZELarray::GatherText(int32_t d) const {
    std::vector<char> text(size_t(TextLength(d)));
    // TextLength is only an upper limit, so the vector shrinks to what GetText really copied.
    text.resize(size_t(GetText(text.data(), int32_t(text.size()), d)));
    return text;
}

void ZELarray::AppendText(const void* bytes, int32_t n, int32_t* elementCount,
                          int32_t* lastLength, int32_t d) {
    std::vector<char> text = GatherText(d);
    if (bytes == nullptr || n < 0) n = 0;
    // What lies beyond the buffer's room would be dropped anyway.
    n = std::min<int64_t>(n, std::max<int64_t>(0, int64_t(TextCapacity(d)) - int64_t(text.size())));
    const char* source = static_cast<const char*>(bytes);
    // Storing the joined text again also closes gaps: elements of 100 and 20 characters become one
    // element of 120 before the new bytes follow.
    text.insert(text.end(), source, source + n);
    SetText(text.data(), int32_t(text.size()), elementCount, lastLength, d);
}

void ZELarray::AppendArray(const ZELarray* other, int32_t d) {
    if (other == nullptr || !IsStringArray()) return;
    // Taken whole first: the other array may be this one.
    std::vector<char> source;
    const int32_t sourceCount = other->BufferElementCount(d);
    for (int32_t k = 1; k <= sourceCount; ++k) {
        // Unlike GatherText, this passes over empty elements and takes the characters behind them
        // too.
        const ZELstring value = LoadString(other->BufferElement(d, k));
        source.insert(source.end(), value.Data(), value.Data() + value.Length());
    }
    const int32_t targetCount = BufferElementCount(d);
    size_t copied = 0;
    // A text of 600 characters continues in element 3, which holds 90; one of 510 also starts at
    // element 3, the first after two full ones.
    for (int32_t k = TextLength(d) / CharsPerElement + 1; k <= targetCount && copied < source.size(); ++k) {
        char* element = BufferElement(d, k);
        const ZELstring held = LoadString(element);
        // An element holding 90 characters takes at most 165 more, so the held and added parts
        // together never exceed the 255 bytes of chars.
        const int32_t n = int32_t(std::min<size_t>(size_t(CharsPerElement - held.Length()),
                                                   source.size() - copied));
        char chars[ZELstring::MaxLength];
        std::memcpy(chars, held.Data(), size_t(held.Length()));
        std::memcpy(chars + held.Length(), source.data() + copied, size_t(n));
        StoreString(element, chars, held.Length() + n);
        copied += size_t(n);
    }
}

ZELarray& ZELarray::operator+=(const ZELarray& other) {
    AppendArray(&other, 0);
    return *this;
}

int32_t ZELarray::MoveText(ZELarray* destination, int32_t n, int32_t d) {
    if (n <= 0 || destination == nullptr || !destination->IsStringArray()) return 0;
    const std::vector<char> text = GatherText(d);
    const int32_t moved = std::min(n, int32_t(text.size()));
    // Both stores draw on the gathered copy, so clearing this array does not lose the moved
    // characters. With 10 characters and n = 4, the last 6 stay here.
    SetText(text.data() + moved, int32_t(text.size()) - moved, nullptr, nullptr, d);
    destination->SetText(text.data(), moved, nullptr, nullptr, 0);
    return moved;
}

int32_t ZELarray::SubText(ZELarray* destination, int32_t start, int32_t count, int32_t d) const {
    if (destination == nullptr || count < 0 || d < 0) return 0;
    const std::vector<char> text = GatherText(d);
    const int64_t length = int64_t(text.size());
    if (start < 1 || start > length) return 0;
    // With 10 characters, start 8 and count 5, three are taken. A count of 0 at a valid start
    // empties the destination.
    const int64_t taken = std::min<int64_t>(count, length - start + 1);
    destination->SetText(text.data() + (start - 1), int32_t(taken), nullptr, nullptr, 0);
    return destination->TextLength(0);
}

void ZELarray::TrimEnds(const char* set, bool fromStart, bool fromEnd) {
    if (set == nullptr) return;
    const std::vector<char> text = GatherText(0);
    size_t begin = 0;
    size_t end = text.size();
    if (fromStart) {
        while (begin < end && InSet(set, text[begin])) ++begin;
    }
    if (fromEnd) {
        while (end > begin && InSet(set, text[end - 1])) --end;
    }
    if (end - begin == text.size()) return;
    // Dropping leading characters shifts all that follow across element borders, hence the full
    // store.
    SetText(text.data() + begin, int32_t(end - begin), nullptr, nullptr, 0);
}

void ZELarray::Trim(const char* set) { TrimEnds(set, true, true); }
void ZELarray::TrimLeft(const char* set) { TrimEnds(set, true, false); }
void ZELarray::TrimRight(const char* set) { TrimEnds(set, false, true); }

void ZELarray::Truncate(int32_t n) {
    // This must come first, since a negative n would turn into a huge size_t in the comparison
    // below.
    if (n <= 0) {
        Clear();
        return;
    }
    const std::vector<char> text = GatherText(0);
    if (size_t(n) < text.size()) SetText(text.data(), n, nullptr, nullptr, 0);
}
