// Byte-exact little-endian fields in images, arrays and message cells. The
// value is assembled byte by byte, so the result does not depend on the
// host's byte order, and the pointer need not be aligned.
#pragma once

#include <cstdint>
#include <cstring>

namespace platform {

inline uint16_t ReadUInt16LE(const void* at) {
    uint8_t b[2];
    std::memcpy(b, at, sizeof b);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

inline uint32_t ReadUInt32LE(const void* at) {
    uint8_t b[4];
    std::memcpy(b, at, sizeof b);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

// Two's complement: the conversion from unsigned keeps the bit pattern.
inline int16_t ReadInt16LE(const void* at) { return static_cast<int16_t>(ReadUInt16LE(at)); }
inline int32_t ReadInt32LE(const void* at) { return static_cast<int32_t>(ReadUInt32LE(at)); }

inline void WriteUInt16LE(void* at, uint16_t value) {
    const uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    std::memcpy(at, b, sizeof b);
}

inline void WriteUInt32LE(void* at, uint32_t value) {
    const uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    std::memcpy(at, b, sizeof b);
}

inline void WriteInt16LE(void* at, int16_t value) { WriteUInt16LE(at, static_cast<uint16_t>(value)); }
inline void WriteInt32LE(void* at, int32_t value) { WriteUInt32LE(at, static_cast<uint32_t>(value)); }

}  // namespace platform
