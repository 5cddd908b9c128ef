/*
 * Checks the helpers that store integers in little-endian order and pointers in raw byte cells.
 * Each value is written into a guarded buffer at an odd address, compared byte by byte where the
 * layout is fixed, and read back. The guard bytes on both sides show whether a helper wrote more
 * than its field.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "LittleEndian.h"
#include "PointerCell.h"

using namespace platform;

namespace {

// Eight bytes of guard around the field, so a write past it shows.
constexpr uint8_t kGuard = 0xA5;

// Filled with the guard value on creation, so a test takes a fresh buffer for each write it
// checks.
struct Buffer {
    uint8_t bytes[16];
    Buffer() { std::memset(bytes, kGuard, sizeof bytes); }
    // An odd offset: the helpers must not need alignment.
    uint8_t* Field() { return bytes + 5; }
    // For a four-byte field, bytes 0 to 4 and 9 to 15 must still hold the guard value.
    bool GuardIntactOutside(size_t fieldSize) const {
        for (size_t i = 0; i < sizeof bytes; ++i) {
            if ((i < 5 || i >= 5 + fieldSize) && bytes[i] != kGuard) return false;
        }
        return true;
    }
};

std::vector<uint8_t> BytesOf(const uint8_t* at, size_t count) { return {at, at + count}; }

}  // namespace

// The low byte comes first: 0x1234 is stored as 34 12. The signed and unsigned helpers must agree
// on the bytes, so 0xFFFE also reads back as -2.
TEST(LittleEndian, SixteenBitFields) {
    const struct {
        uint16_t value;
        std::vector<uint8_t> bytes;
    } cases[] = {{0x0000, {0x00, 0x00}}, {0x1234, {0x34, 0x12}}, {0xFFFE, {0xFE, 0xFF}}, {0x8000, {0x00, 0x80}}};
    for (const auto& test : cases) {
        Buffer buffer;
        WriteUInt16LE(buffer.Field(), test.value);
        EXPECT_EQ(BytesOf(buffer.Field(), 2), test.bytes);
        EXPECT_TRUE(buffer.GuardIntactOutside(2));
        EXPECT_EQ(ReadUInt16LE(buffer.Field()), test.value);
        EXPECT_EQ(ReadInt16LE(buffer.Field()), static_cast<int16_t>(test.value));
        Buffer signedBuffer;
        WriteInt16LE(signedBuffer.Field(), static_cast<int16_t>(test.value));
        EXPECT_EQ(BytesOf(signedBuffer.Field(), 2), test.bytes);
    }
    // Bytes written by hand test the reader without depending on the writer.
    uint8_t minusTwo[] = {0xFE, 0xFF};
    EXPECT_EQ(ReadInt16LE(minusTwo), -2);
}

// Covers both ends of the range as well as plain values; 898 is 0x382 and is stored as 82 03 00
// 00.
TEST(LittleEndian, ThirtyTwoBitFields) {
    const struct {
        int32_t value;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {0, {0x00, 0x00, 0x00, 0x00}},
        {898, {0x82, 0x03, 0x00, 0x00}},
        {-1, {0xFF, 0xFF, 0xFF, 0xFF}},
        {INT32_MIN, {0x00, 0x00, 0x00, 0x80}},
        {INT32_MAX, {0xFF, 0xFF, 0xFF, 0x7F}},
        {static_cast<int32_t>(0xDEADBEEFu), {0xEF, 0xBE, 0xAD, 0xDE}},
    };
    for (const auto& test : cases) {
        Buffer buffer;
        WriteInt32LE(buffer.Field(), test.value);
        EXPECT_EQ(BytesOf(buffer.Field(), 4), test.bytes) << test.value;
        EXPECT_TRUE(buffer.GuardIntactOutside(4));
        EXPECT_EQ(ReadInt32LE(buffer.Field()), test.value);
        EXPECT_EQ(ReadUInt32LE(buffer.Field()), static_cast<uint32_t>(test.value));
        Buffer unsignedBuffer;
        WriteUInt32LE(unsignedBuffer.Field(), static_cast<uint32_t>(test.value));
        EXPECT_EQ(BytesOf(unsignedBuffer.Field(), 4), test.bytes);
    }
}

TEST(PointerCell, RoundTripInAnUnalignedCell) {
    int table[3] = {};
    // An inner element, null and the array itself, so null has to survive the trip like other
    // addresses.
    const void* pointers[] = {&table[1], nullptr, &table};
    for (const void* pointer : pointers) {
        Buffer buffer;
        WritePointerCell(buffer.Field(), pointer);
        EXPECT_TRUE(buffer.GuardIntactOutside(kPointerCellSize));
        EXPECT_EQ(ReadPointerCell(buffer.Field()), pointer);
    }
    static_assert(kPointerCellSize == sizeof(void*));
}
